#pragma once

#include "common/size_option.h"
#include "images/image.h"
#include "pictures/canvas.h"
#include "warping/warping_data.h"

#include <optional>
#include <string>
#include <vector>

namespace qorwarp {

struct PicturePoint {
    double x = 0.0;
    double y = 0.0;
};

struct PictureLine {
    std::vector<PicturePoint> points;
    Colour colour;
    int width = 1;
};

struct PictureMark {
    PicturePoint centre;
    double radius = 3.0;
    Colour colour;
};

struct PictureLabel {
    PicturePoint at; // top-left corner
    std::string text;
    Colour colour;
    int size = 1; // glyph pixels per font pixel
};

// A picture of one section's grid over the PGU frame, in picture pixels: the frame, the grid rows
// and columns (row 0 and column 0, the input's top and left edges, in colours of their own), the
// points beyond the PGU marked, a title and a legend, and optionally the warped image in the
// frame. Drawn the same way as SVG and as PNG.
struct GridPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    Colour background;
    int frameLeft = 0;
    int frameTop = 0;
    Dimensions frame; // the PGU in picture pixels
    Colour frameColour;
    std::optional<Image> warped; // RGB, frame size, placed in the frame
    std::vector<PictureLine> lines;
    std::vector<PictureMark> marks;
    std::vector<PictureLabel> labels;
};

// Grid point positions follow the warp: horizontal value x lands on output column x * W / (W + 1),
// vertical value y on output row H - 1 - y * H / (H + 1), counted from the output's top row. The
// picture holds every grid point, also those beyond the PGU, at scale picture pixels per PGU pixel;
// a scale of 0 chooses one that makes the picture about 400 to 2000 pixels wide. Lines, marks and
// text keep a size that reads at that width.
GridPicture MakeGridPicture(const qor::WarpingData& data, std::uint32_t section,
                            const Dimensions& pgu, std::optional<Image> warped, double scale);

// The scale that scale 0 chooses for a grid whose points and PGU frame span width x height PGU
// pixels.
double AutomaticPictureScale(double width, double height);

} // namespace qorwarp
