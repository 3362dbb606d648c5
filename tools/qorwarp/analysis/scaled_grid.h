#pragma once

#include <cstddef>
#include <cstdint>

namespace qorwarp {

// A PGU position in pixels, vertical positions counted from the PGU image's last row upwards as in
// the grid.
struct PguPosition {
    double x;
    double y;
};

// The scale factor the warp applies to a position on a PGU side of `size` pixels: size / (size +
// 1).
inline double WarpScaleOf(std::uint32_t size) {
    return size / (size + 1.0);
}

// A section's grid points where the warp places them (each value times its side's scale factor),
// in double precision: what the studies of a grid draw and measure, not the warp's arithmetic.
class ScaledGrid {
  public:
    ScaledGrid(const std::uint32_t* grid, std::uint32_t gridColumns, std::uint32_t pguWidth,
               std::uint32_t pguHeight)
        : grid_(grid), gridColumns_(gridColumns), scaleX_(WarpScaleOf(pguWidth)),
          scaleY_(WarpScaleOf(pguHeight)) {}

    PguPosition At(std::uint32_t row, std::uint32_t column) const {
        const std::size_t at = 2u * (std::size_t{row} * gridColumns_ + column);
        return {grid_[at] * scaleX_, grid_[at + 1] * scaleY_};
    }

  private:
    const std::uint32_t* grid_;
    std::uint32_t gridColumns_;
    double scaleX_;
    double scaleY_;
};

} // namespace qorwarp
