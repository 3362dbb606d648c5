/*
 * Builds the view by going backwards from each of its pixels: the pixel's centre becomes a pair of
 * fractions, GridMapping turns these into a PGU position, and SampleBilinear reads the colour
 * there. The mapping counts vertical positions from the last row up while image rows count from
 * the top, so ViewThroughGrid flips the position between the two steps. The view starts out
 * zero-filled, and a position outside the PGU image simply leaves its pixel black.
 */
#include "analysis/driver_view.h"

#include "analysis/scaled_grid.h"

#include <algorithm>
#include <cmath>

namespace qorwarp {
namespace {

struct Position {
    double x;
    double y;
};

// Holds a reference to the inputs, which must outlive it. The grid needs at least two columns and
// two rows, since At subtracts 2 from unsigned counts; ViewThroughGrid checks this first.
class GridMapping {
  public:
    explicit GridMapping(const qor::WarpInputs& grid)
        : grid_(grid), scaleX_(WarpScaleOf(grid.pguWidth)), scaleY_(WarpScaleOf(grid.pguHeight)) {}

    // The PGU position of the input position at fractions (a, b) of the input's width and height.
    Position At(double a, double b) const {
        const double gx = a * (grid_.gridColumns - 1u);
        const double gy = b * (grid_.gridRows - 1u);
        // The cap keeps c0 + 1 and r0 + 1 on the grid. With 5 columns, a = 0.3 gives gx = 1.2, so
        // c0 = 1 and tx = 0.2; a = 1 gives gx = 4, so c0 = 3 and tx = 1, which is exactly the last
        // column.
        const auto c0 = std::min(static_cast<std::uint32_t>(gx), grid_.gridColumns - 2u);
        const auto r0 = std::min(static_cast<std::uint32_t>(gy), grid_.gridRows - 2u);
        const double tx = gx - c0;
        const double ty = gy - r0;
        const Position p00 = Point(r0, c0);
        const Position p01 = Point(r0, c0 + 1);
        const Position p10 = Point(r0 + 1, c0);
        const Position p11 = Point(r0 + 1, c0 + 1);
        const Position top{p00.x + (p01.x - p00.x) * tx, p00.y + (p01.y - p00.y) * tx};
        const Position bottom{p10.x + (p11.x - p10.x) * tx, p10.y + (p11.y - p10.y) * tx};
        return {(top.x + (bottom.x - top.x) * ty) * scaleX_,
                (top.y + (bottom.y - top.y) * ty) * scaleY_};
    }

  private:
    Position Point(std::uint32_t row, std::uint32_t column) const {
        // Points lie row by row as x, y pairs: with 5 columns, row 1, column 2 starts at index 14.
        const std::size_t at = 2u * (std::size_t{row} * grid_.gridColumns + column);
        return {static_cast<double>(grid_.grid[at]), static_cast<double>(grid_.grid[at + 1])};
    }

    const qor::WarpInputs& grid_;
    double scaleX_;
    double scaleY_;
};

// Bilinear sampling of an RGB image at (x, y), pixel centres at whole positions; the edge pixels
// extend half a pixel outwards. False beyond that.
bool SampleBilinear(const Image& image, double x, double y, std::uint8_t* rgb) {
    const double lastX = image.width - 1.0;
    const double lastY = image.height - 1.0;
    // Written as a negated range test so that a NaN position is refused too; rgb is then left
    // untouched.
    if (!(x >= -0.5 && x <= lastX + 0.5 && y >= -0.5 && y <= lastY + 0.5)) {
        return false;
    }
    // Must come before the casts below, as a negative value does not convert to unsigned. In an
    // image 4 wide, x = 3.4 becomes 3, and x1 is capped to 3 as well.
    x = std::clamp(x, 0.0, lastX);
    y = std::clamp(y, 0.0, lastY);
    const auto x0 = static_cast<std::uint32_t>(x);
    const auto y0 = static_cast<std::uint32_t>(y);
    const std::uint32_t x1 = std::min(x0 + 1u, image.width - 1u);
    const std::uint32_t y1 = std::min(y0 + 1u, image.height - 1u);
    const double fx = x - x0;
    const double fy = y - y0;
    const auto at = [&](std::uint32_t column, std::uint32_t row, int k) {
        return static_cast<double>(
            image.pixels[(std::size_t{row} * image.width + column) * 3 + static_cast<unsigned>(k)]);
    };
    for (int k = 0; k < 3; ++k) {
        const double top = at(x0, y0, k) + (at(x1, y0, k) - at(x0, y0, k)) * fx;
        const double bottom = at(x0, y1, k) + (at(x1, y1, k) - at(x0, y1, k)) * fx;
        rgb[k] = static_cast<std::uint8_t>(std::lround(top + (bottom - top) * fy));
    }
    return true;
}

} // namespace

Image ViewThroughGrid(const Image& pguImage, const qor::WarpInputs& grid, std::uint32_t viewWidth,
                      std::uint32_t viewHeight) {
    Image view{viewWidth, viewHeight, 3, {}};
    view.pixels.assign(std::size_t{viewWidth} * viewHeight * 3, 0);
    if (pguImage.width == 0 || pguImage.height == 0 || grid.gridColumns < 2 || grid.gridRows < 2) {
        return view;
    }
    const GridMapping mapping(grid);
    const double pguLastRow = pguImage.height - 1.0;
    for (std::uint32_t y = 0; y < viewHeight; ++y) {
        // Centres never reach the ends: a view 4 high gives 0.125, 0.375, 0.625 and 0.875.
        const double b = (y + 0.5) / viewHeight;
        for (std::uint32_t x = 0; x < viewWidth; ++x) {
            const Position at = mapping.At((x + 0.5) / viewWidth, b);
            std::uint8_t* pixel = &view.pixels[(std::size_t{y} * viewWidth + x) * 3];
            SampleBilinear(pguImage, at.x, pguLastRow - at.y, pixel);
        }
    }
    return view;
}

} // namespace qorwarp
