/*
 * Lays pictures out as labelled tiles on a sheet with about as many columns as rows.
 * MakeContactSheet goes over the tiles twice: first to find the tallest scaled picture and the
 * longest label, which fix one cell size for the whole sheet, then to draw each frame, picture and
 * label. ShrinkImage does the scaling by averaging blocks of source pixels. Both work on RGB
 * images.
 */
#include "pictures/contact_sheet.h"

#include "pictures/bitmap_font.h"
#include "pictures/canvas.h"

#include <algorithm>
#include <cmath>

namespace qorwarp {
namespace {

constexpr Colour kBackground{24, 26, 30};
constexpr Colour kText{220, 220, 220};
constexpr Colour kTileFrame{90, 90, 90};
constexpr int kGap = 10;
// Leaves 4 pixels between text lines: 7 + 4 = 11.
constexpr int kLineHeight = kGlyphHeight + 4;

} // namespace

Image ShrinkImage(const Image& image, std::uint32_t width, std::uint32_t height) {
    Image small{width, height, 3, {}};
    small.pixels.resize(std::size_t{width} * height * 3);
    for (std::uint32_t y = 0; y < height; ++y) {
        // Target row y covers the source rows from y * H / height up to the start of the next
        // target row, so shrinking neither skips nor repeats a row. Shrinking 10 rows to 4 gives
        // 0-1, 2-4, 5-6 and 7-9. The products are 64-bit so that large sizes do not overflow.
        const std::uint32_t top =
            static_cast<std::uint32_t>(std::uint64_t{y} * image.height / height);
        // At least one source row is taken even when the target is larger than the source;
        // otherwise count would be zero in the division below.
        const std::uint32_t bottom = std::max(
            top + 1u, static_cast<std::uint32_t>(std::uint64_t{y + 1u} * image.height / height));
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint32_t left =
                static_cast<std::uint32_t>(std::uint64_t{x} * image.width / width);
            const std::uint32_t right = std::max(
                left + 1u, static_cast<std::uint32_t>(std::uint64_t{x + 1u} * image.width / width));
            std::uint64_t sums[3] = {0, 0, 0};
            for (std::uint32_t row = top; row < bottom; ++row) {
                for (std::uint32_t column = left; column < right; ++column) {
                    const std::size_t at = (std::size_t{row} * image.width + column) * 3;
                    for (std::size_t k = 0; k < 3; ++k) {
                        sums[k] += image.pixels[at + k];
                    }
                }
            }
            const std::uint64_t count = std::uint64_t{bottom - top} * (right - left);
            for (std::size_t k = 0; k < 3; ++k) {
                // Adding half the count rounds to the nearest value: a sum of 7 over 4 pixels
                // gives 9 / 4 = 2, not 1.
                small.pixels[(std::size_t{y} * width + x) * 3 + k] =
                    static_cast<std::uint8_t>((sums[k] + count / 2) / count);
            }
        }
    }
    return small;
}

Image MakeContactSheet(const std::vector<ContactTile>& tiles, std::uint32_t tileWidth) {
    // Without tiles the column count would be zero, and the row count divides by it.
    if (tiles.empty()) {
        return Canvas(1, 1, kBackground).Pixels();
    }
    std::uint32_t tileHeight = 1;
    std::size_t labelLines = 0;
    for (const ContactTile& tile : tiles) {
        // Keeps the proportions: 1920 x 1080 at tileWidth 320 becomes 180 high. The image width
        // must not be zero.
        const auto height = static_cast<std::uint32_t>(
            std::lround(static_cast<double>(tile.image.height) * tileWidth / tile.image.width));
        tileHeight = std::max({tileHeight, height, 1u});
        labelLines = std::max(labelLines, tile.label.size());
    }
    // Rounds up both ways so that every tile has a cell: 5 tiles give 3 columns and 2 rows, with
    // one cell left empty.
    const auto columns = static_cast<std::size_t>(std::ceil(std::sqrt(tiles.size())));
    const std::size_t rows = (tiles.size() + columns - 1) / columns;
    const int cellWidth = static_cast<int>(tileWidth) + kGap;
    const int cellHeight =
        static_cast<int>(tileHeight) + 4 + static_cast<int>(labelLines) * kLineHeight + kGap;
    // Each cell ends with its own gap, so one more gap at the left and top leaves an equal margin
    // all round.
    Canvas canvas(static_cast<std::uint32_t>(kGap + static_cast<int>(columns) * cellWidth),
                  static_cast<std::uint32_t>(kGap + static_cast<int>(rows) * cellHeight),
                  kBackground);
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        const ContactTile& tile = tiles[i];
        const int left = kGap + static_cast<int>(i % columns) * cellWidth;
        const int top = kGap + static_cast<int>(i / columns) * cellHeight;
        const auto height = std::max<std::uint32_t>(
            1, static_cast<std::uint32_t>(std::lround(static_cast<double>(tile.image.height) *
                                                      tileWidth / tile.image.width)));
        // The frame is a filled rectangle one pixel larger on each side. The picture must be drawn
        // after it, covering all but that edge.
        canvas.FillRectangle(left - 1, top - 1, static_cast<int>(tileWidth) + 2,
                             static_cast<int>(height) + 2, kTileFrame);
        canvas.DrawImage(ShrinkImage(tile.image, tileWidth, height), left, top);
        // Measured from the tallest tile rather than this one, so the labels of a row line up.
        int lineTop = top + static_cast<int>(tileHeight) + 4;
        for (const std::string& line : tile.label) {
            // Centres the line under the tile; a line wider than the tile starts at its left edge
            // and runs on to the right.
            const int textLeft =
                left + std::max(0, (static_cast<int>(tileWidth) - Canvas::TextWidth(line)) / 2);
            canvas.DrawText(textLeft, lineTop, line, kText);
            lineTop += kLineHeight;
        }
    }
    return canvas.Pixels();
}

} // namespace qorwarp
