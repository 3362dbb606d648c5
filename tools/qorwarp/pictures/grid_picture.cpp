/*
 * Describes one section's warping grid over the PGU frame as lines, marks and labels in picture
 * coordinates; the only pixels produced here are those of the optional warped image, scaled to the
 * frame. Each grid point is first placed relative to the frame's top-left corner, then multiplied
 * by the scale and shifted by the frame's position. The extent of all points has to be known
 * before that, because the automatic scale, the text size and the frame's position all follow from
 * it.
 */
#include "pictures/grid_picture.h"

#include "analysis/scaled_grid.h"

#include "common/text_format.h"
#include "common/tool_error.h"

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
constexpr int kLineHeight = 12; // text rows at text size 1
// Margin around the drawing in picture pixels; it does not grow with the text size.
constexpr int kBorder = 16;
constexpr std::uint32_t kLargestPictureSide = 16384;

// The bounds of the PGU frame and of every grid point, in PGU pixels from the frame's corner.
struct Extent {
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;
};

// The image scaled to the frame by the nearest pixel.
Image ScaledToFrame(const Image& image, const Dimensions& frame) {
    if (image.width == frame.width && image.height == frame.height) {
        return image;
    }
    Image scaled{frame.width, frame.height, 3, {}};
    scaled.pixels.resize(std::size_t{frame.width} * frame.height * 3);
    for (std::uint32_t y = 0; y < frame.height; ++y) {
        // Rounding down keeps the source row inside the image, since y is below frame.height.
        // Going from 3 rows to 6 uses each source row twice.
        const std::size_t fromY = std::size_t{y} * image.height / frame.height;
        for (std::uint32_t x = 0; x < frame.width; ++x) {
            const std::size_t fromX = std::size_t{x} * image.width / frame.width;
            const std::uint8_t* from = &image.pixels[(fromY * image.width + fromX) * 3];
            std::copy(from, from + 3, &scaled.pixels[(std::size_t{y} * frame.width + x) * 3]);
        }
    }
    return scaled;
}

} // namespace

// Brings the longer side towards a range of 400 to 2000 pixels: 4000 gives 0.5, 1000 stays at 1
// and 100 gives 4. Enlargement stops at 16, so a side of 10 becomes 160, and the inner minimum of
// 1 prevents a division by zero.
double AutomaticPictureScale(double width, double height) {
    const double side = std::max(width, height);
    if (side > 2000.0) {
        return 2000.0 / side;
    }
    if (side < 400.0) {
        return std::min(16.0, 400.0 / std::max(side, 1.0));
    }
    return 1.0;
}

GridPicture MakeGridPicture(const qor::WarpingData& data, std::uint32_t section,
                            const Dimensions& pgu, std::optional<Image> warped, double scale) {
    // The section must be a valid index here and in the rotations and heights used for the title.
    const qor::WarpGrid& grid = data.Grids[section];
    const ScaledGrid scaled(grid.data(), data.GridColumns, pgu.width, pgu.height);
    // Output pixel centres in PGU pixels, relative to the frame's top-left corner.
    const auto position = [&](std::uint32_t row, std::uint32_t column) {
        const PguPosition p = scaled.At(row, column);
        // PGU y counts upwards, picture y downwards. At a height of 480, y = 0 lands at 479.5, the
        // centre of the bottom row, and y = 479 at 0.5.
        return PicturePoint{p.x + 0.5, pgu.height - 0.5 - p.y};
    };
    // Starting from the frame itself keeps it in the picture even when the grid covers only part
    // of it, and means that left and top never rise above zero.
    Extent extent{0.0, 0.0, static_cast<double>(pgu.width), static_cast<double>(pgu.height)};
    for (std::uint32_t row = 0; row < data.GridRows; ++row) {
        for (std::uint32_t column = 0; column < data.GridColumns; ++column) {
            const PicturePoint p = position(row, column);
            extent.left = std::min(extent.left, p.x);
            extent.right = std::max(extent.right, p.x);
            extent.top = std::min(extent.top, p.y);
            extent.bottom = std::max(extent.bottom, p.y);
        }
    }
    // Zero or a negative scale asks for the automatic one.
    if (scale <= 0.0) {
        scale = AutomaticPictureScale(extent.right - extent.left, extent.bottom - extent.top);
    }
    const double spanWidth = (extent.right - extent.left) * scale;
    // Text, lines and marks grow with large pictures so that they stay readable.
    const int size = std::max(1, static_cast<int>(spanWidth / 1200.0));
    const int lineHeight = kLineHeight * size;

    GridPicture picture;
    picture.background = kBackground;
    picture.frameColour = kFrame;
    // A side is never rounded down to zero, because ScaledToFrame divides by both.
    picture.frame = {
        std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::lround(pgu.width * scale))),
        std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::lround(pgu.height * scale)))};
    // Moves the frame right by however far the grid sticks out, so the leftmost point stays clear
    // of the border. With left = -10.5 and scale 2, the frame starts at 16 + 21 = 37.
    picture.frameLeft = kBorder + static_cast<int>(std::ceil(-extent.left * scale));
    // Also leaves room for the two lines of text at the top.
    picture.frameTop = kBorder + 2 * lineHeight + static_cast<int>(std::ceil(-extent.top * scale));
    const double contentRight = picture.frameLeft + extent.right * scale;
    const double contentBottom = picture.frameTop + extent.bottom * scale;

    const std::string title = "SECTION " + std::to_string(section) + " OF " +
                              std::to_string(data.SectionCount) + ": ROTATION " +
                              FormatFloat(data.MirrorRotations[section]) + " DEG, HEIGHT " +
                              FormatFloat(data.DriverHeights[section]) + " MM";
    const auto placed = [&](PicturePoint p) {
        return PicturePoint{p.x * scale + picture.frameLeft, p.y * scale + picture.frameTop};
    };
    for (std::uint32_t row = 0; row < data.GridRows; ++row) {
        // The first row is set apart by colour and double width, which makes a flipped or turned
        // grid easy to recognise.
        PictureLine line{{}, row == 0 ? kFirstRow : kGridLine, (row == 0 ? 2 : 1) * size};
        for (std::uint32_t column = 0; column < data.GridColumns; ++column) {
            line.points.push_back(placed(position(row, column)));
        }
        picture.lines.push_back(std::move(line));
    }
    // The same points are joined a second time, now down the columns.
    for (std::uint32_t column = 0; column < data.GridColumns; ++column) {
        PictureLine line{{}, column == 0 ? kFirstColumn : kGridLine, (column == 0 ? 2 : 1) * size};
        for (std::uint32_t row = 0; row < data.GridRows; ++row) {
            line.points.push_back(placed(position(row, column)));
        }
        picture.lines.push_back(std::move(line));
    }
    const double markRadius = 3.5 * size;
    std::uint64_t outside = 0;
    // The grid holds x and y alternately, and the values are compared as stored, before any
    // scaling. A value equal to the PGU's width or height does not count as beyond it.
    for (std::size_t at = 0; at + 1 < grid.size(); at += 2) {
        if (grid[at] > pgu.width || grid[at + 1] > pgu.height) {
            ++outside;
            // Two values make a point, and points run along the rows: with 5 columns, at = 14 is
            // point 7, which is row 1, column 2.
            const std::uint32_t point = static_cast<std::uint32_t>(at / 2);
            picture.marks.push_back(
                {placed(position(point / data.GridColumns, point % data.GridColumns)), markRadius,
                 kOutside});
        }
    }
    // Marks the grid's first point, so that the direction of row 0 can be read from the picture.
    picture.marks.push_back({placed(position(0, 0)), markRadius, kFirstRow});

    const std::string counts = "GRID " + std::to_string(data.GridColumns) + " X " +
                               std::to_string(data.GridRows) + "   PGU " +
                               std::to_string(pgu.width) + " X " + std::to_string(pgu.height) +
                               "   " + std::to_string(outside) + " POINTS BEYOND THE PGU";
    const std::string firstRow = "ORANGE: GRID ROW 0 (INPUT TOP), DOT AT COLUMN 0";
    const std::string firstColumn = "MAGENTA: GRID COLUMN 0 (INPUT LEFT)   RED: BEYOND THE PGU";
    int textWidth = 0;
    // The widest of the four lines sets the least width of the picture, so a small grid does not
    // cut off its text.
    for (const std::string* text : {&title, &counts, &firstRow, &firstColumn}) {
        textWidth = std::max(textWidth, Canvas::TextWidth(*text, size));
    }
    // The mark radius is added because a mark may sit on the outermost point. The text needs a
    // margin of 8 pixels on each side.
    picture.width = static_cast<std::uint32_t>(
        std::max<double>(std::ceil(contentRight + markRadius) + kBorder, textWidth + 2 * 8));
    // The room for the two title lines is already part of frameTop; these two line heights are for
    // the legend at the bottom.
    picture.height = static_cast<std::uint32_t>(std::ceil(contentBottom + markRadius) + kBorder +
                                                2 * lineHeight);
    // Checked before the warped image is scaled, so that a picture too large to make does not
    // first cost a large copy.
    if (picture.width > kLargestPictureSide || picture.height > kLargestPictureSide) {
        throw ToolError("the picture would be " + std::to_string(picture.width) + " x " +
                        std::to_string(picture.height) + " pixels, more than " +
                        std::to_string(kLargestPictureSide) +
                        " a side; give a smaller --scale, or leave it out.");
    }
    if (warped) {
        picture.warped = ScaledToFrame(*warped, picture.frame);
    }
    picture.labels.push_back({{8.0, 8.0}, title, kText, size});
    picture.labels.push_back({{8.0, 8.0 + lineHeight}, counts, kText, size});
    // Places the legend upwards from the bottom edge: at a height of 500 and text size 1, its
    // lines start at 472 and 484.
    const double legendTop = picture.height - 8.0 - 2 * lineHeight + 4;
    picture.labels.push_back({{8.0, legendTop}, firstRow, kFirstRow, size});
    picture.labels.push_back({{8.0, legendTop + lineHeight}, firstColumn, kFirstColumn, size});
    return picture;
}

} // namespace qorwarp
