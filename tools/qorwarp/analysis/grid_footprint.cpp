/*
 * Marks the pixels under the grid cell by cell: GridFootprint takes each cell's four scaled
 * corners from ScaledGrid, and FootprintRaster fills the cell one pixel row at a time into the
 * shared mask. Cells only ever write 1, so neighbours that share an edge or overlap need no
 * particular order.
 */
#include "analysis/grid_footprint.h"

#include "analysis/scaled_grid.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace qorwarp {
namespace {

using Corner = PguPosition;

// Writes into the caller's mask, which must hold width x height bytes and outlive the raster.
class FootprintRaster {
  public:
    FootprintRaster(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t>& mask)
        : width_(width), height_(height), mask_(mask) {}

    void FillCell(const std::array<Corner, 4>& corners) {
        double low = corners[0].y;
        double high = corners[0].y;
        for (const Corner& corner : corners) {
            low = std::min(low, corner.y);
            high = std::max(high, corner.y);
        }
        // Only whole rows between the lowest and highest corner count: 1.2 to 3.7 gives rows 2 and
        // 3. Clipping to the image keeps FillRow's index in range.
        const double firstRow = std::max(std::ceil(low), 0.0);
        const double lastRow = std::min(std::floor(high), static_cast<double>(height_) - 1.0);
        for (double row = firstRow; row <= lastRow; row += 1.0) {
            FillRow(corners, row);
        }
    }

  private:
    void FillRow(const std::array<Corner, 4>& corners, double row) {
        // Starts as an empty span, which the first edge touching the row replaces.
        double left = INFINITY;
        double right = -INFINITY;
        for (std::size_t i = 0; i < corners.size(); ++i) {
            const Corner& a = corners[i];
            const Corner& b = corners[(i + 1) % corners.size()];
            if (row < std::min(a.y, b.y) || row > std::max(a.y, b.y)) {
                continue;
            }
            // A level edge would divide by zero below, so both its ends widen the span instead.
            if (a.y == b.y) {
                left = std::min({left, a.x, b.x});
                right = std::max({right, a.x, b.x});
                continue;
            }
            // For an edge from (2, 0) to (6, 4), row 1 crosses at 2 + 1 * 4 / 4 = 3.
            const double x = a.x + (row - a.y) * (b.x - a.x) / (b.y - a.y);
            left = std::min(left, x);
            right = std::max(right, x);
        }
        const double firstColumn = std::max(std::ceil(left), 0.0);
        const double lastColumn = std::min(std::floor(right), static_cast<double>(width_) - 1.0);
        // A span may hold no pixel centre: 2.3 to 2.8 gives columns 3 to 2, and the length below
        // would be wrong.
        if (!(firstColumn <= lastColumn)) {
            return;
        }
        // Vertical positions count from the warped image's last row upwards.
        const std::size_t imageRow = height_ - 1u - static_cast<std::size_t>(row);
        std::uint8_t* pixels = mask_.data() + imageRow * width_;
        std::memset(pixels + static_cast<std::size_t>(firstColumn), 1,
                    static_cast<std::size_t>(lastColumn - firstColumn) + 1u);
    }

    std::uint32_t width_;
    std::uint32_t height_;
    std::vector<std::uint8_t>& mask_;
};

} // namespace

std::vector<std::uint8_t> GridFootprint(const qor::WarpInputs& grid) {
    std::vector<std::uint8_t> mask(std::size_t{grid.pguWidth} * grid.pguHeight, 0);
    if (mask.empty() || grid.gridColumns < 2 || grid.gridRows < 2) {
        return mask;
    }
    const ScaledGrid scaled(grid.grid, grid.gridColumns, grid.pguWidth, grid.pguHeight);
    const auto point = [&](std::uint32_t row, std::uint32_t column) {
        return scaled.At(row, column);
    };
    FootprintRaster raster(grid.pguWidth, grid.pguHeight, mask);
    for (std::uint32_t r = 0; r + 1 < grid.gridRows; ++r) {
        for (std::uint32_t c = 0; c + 1 < grid.gridColumns; ++c) {
            // The corners go round the cell, because FillRow joins each one to the next and the
            // last to the first.
            raster.FillCell({point(r, c), point(r, c + 1), point(r + 1, c + 1), point(r + 1, c)});
        }
    }
    return mask;
}

} // namespace qorwarp
