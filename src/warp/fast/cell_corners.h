#pragma once

namespace qor {

struct GridPoint {
    float x;
    float y;
};

// The four grid points around a cell: top left, top right, bottom left, bottom right.
struct CellCorners {
    GridPoint p00;
    GridPoint p01;
    GridPoint p10;
    GridPoint p11;
};

} // namespace qor
