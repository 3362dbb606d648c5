#include "pictures/grid_picture.h"

#include "common/text_format.h"

#include <algorithm>
#include <cmath>

namespace qorwarp {
namespace {

constexpr Colour kBackground{24, 26, 30};
constexpr Colour kFrame{235, 235, 235};
constexpr Colour kGridLine{60, 200, 120};
constexpr Colour kFirstRow{255, 150, 40};
constexpr Colour kFirstColumn{230, 80, 230};
constexpr Colour kOutside{255, 60, 60};
constexpr Colour kText{220, 220, 220};
constexpr int kLineHeight = 12;

} // namespace

GridPicture MakeGridPicture(const qor::WarpingData& data, std::uint32_t section,
                            const Dimensions& pgu, std::optional<Image> warped) {
    const qor::WarpGrid& grid = data.Grids[section];
    const double scaleX = static_cast<double>(pgu.width) / (pgu.width + 1.0);
    const double scaleY = static_cast<double>(pgu.height) / (pgu.height + 1.0);
    // Output pixel centres, relative to the frame's top-left corner.
    const auto position = [&](std::uint32_t row, std::uint32_t column) {
        const std::size_t at = 2 * (std::size_t{row} * data.GridColumns + column);
        return PicturePoint{grid[at] * scaleX + 0.5, pgu.height - 0.5 - grid[at + 1] * scaleY};
    };

    // Room around the frame for points beyond it, within half the PGU size.
    double left = 0.0, right = pgu.width, top = 0.0, bottom = pgu.height;
    for (std::uint32_t row = 0; row < data.GridRows; ++row) {
        for (std::uint32_t column = 0; column < data.GridColumns; ++column) {
            const PicturePoint p = position(row, column);
            left = std::min(left, p.x);
            right = std::max(right, p.x);
            top = std::min(top, p.y);
            bottom = std::max(bottom, p.y);
        }
    }
    const double reach = std::max(pgu.width, pgu.height) / 2.0;
    const int marginLeft = 16 + static_cast<int>(std::min(reach, -left));
    const int marginRight = 16 + static_cast<int>(std::min(reach, right - pgu.width));
    const int marginTop = 16 + 2 * kLineHeight + static_cast<int>(std::min(reach, -top));
    const int marginBottom =
        16 + 2 * kLineHeight + static_cast<int>(std::min(reach, bottom - pgu.height));

    GridPicture picture;
    picture.background = kBackground;
    picture.frameColour = kFrame;
    picture.pgu = pgu;
    picture.frameLeft = marginLeft;
    picture.frameTop = marginTop;
    picture.width = pgu.width + static_cast<std::uint32_t>(marginLeft + marginRight);
    picture.height = pgu.height + static_cast<std::uint32_t>(marginTop + marginBottom);
    picture.warped = std::move(warped);

    const auto placed = [&](PicturePoint p) {
        return PicturePoint{p.x + marginLeft, p.y + marginTop};
    };
    for (std::uint32_t row = 0; row < data.GridRows; ++row) {
        PictureLine line{{}, row == 0 ? kFirstRow : kGridLine, row == 0 ? 2 : 1};
        for (std::uint32_t column = 0; column < data.GridColumns; ++column) {
            line.points.push_back(placed(position(row, column)));
        }
        picture.lines.push_back(std::move(line));
    }
    for (std::uint32_t column = 0; column < data.GridColumns; ++column) {
        PictureLine line{{}, column == 0 ? kFirstColumn : kGridLine, column == 0 ? 2 : 1};
        for (std::uint32_t row = 0; row < data.GridRows; ++row) {
            line.points.push_back(placed(position(row, column)));
        }
        picture.lines.push_back(std::move(line));
    }
    std::uint64_t outside = 0;
    for (std::size_t at = 0; at + 1 < grid.size(); at += 2) {
        if (grid[at] > pgu.width || grid[at + 1] > pgu.height) {
            ++outside;
            const std::uint32_t point = static_cast<std::uint32_t>(at / 2);
            picture.marks.push_back(
                {placed(position(point / data.GridColumns, point % data.GridColumns)), 3.5,
                 kOutside});
        }
    }
    picture.marks.push_back({placed(position(0, 0)), 3.5, kFirstRow});

    picture.labels.push_back({{8.0, 8.0},
                              "SECTION " + std::to_string(section) + " OF " +
                                  std::to_string(data.SectionCount) + ": ROTATION " +
                                  FormatFloat(data.MirrorRotations[section]) + " DEG, HEIGHT " +
                                  FormatFloat(data.DriverHeights[section]) + " MM",
                              kText});
    picture.labels.push_back({{8.0, 8.0 + kLineHeight},
                              "GRID " + std::to_string(data.GridColumns) + " X " +
                                  std::to_string(data.GridRows) + "   PGU " +
                                  std::to_string(pgu.width) + " X " + std::to_string(pgu.height) +
                                  "   " + std::to_string(outside) + " POINTS BEYOND THE PGU",
                              kText});
    const double legendTop = picture.height - 8.0 - 2 * kLineHeight + 4;
    picture.labels.push_back(
        {{8.0, legendTop}, "ORANGE: GRID ROW 0 (INPUT TOP), DOT AT COLUMN 0", kFirstRow});
    picture.labels.push_back({{8.0, legendTop + kLineHeight},
                              "MAGENTA: GRID COLUMN 0 (INPUT LEFT)   RED: BEYOND THE PGU",
                              kFirstColumn});
    return picture;
}

} // namespace qorwarp
