/*
 * Draws a test card whose parts all derive from one cell size, itself taken from the shorter side
 * of the picture. MakeTestCard paints in layers: checkerboard with cell names, grid lines, corner
 * blocks, circle and cross, title and caption bands, then the border. Later layers cover earlier
 * ones, so moving a step changes what remains readable. ColumnName and DrawCentred supply the cell
 * names and the centred text.
 */
#include "pictures/test_card.h"

#include "pictures/canvas.h"

#include <algorithm>
#include <string>

namespace qorwarp {
namespace {

constexpr Colour kPaper{236, 236, 228};
constexpr Colour kShade{212, 214, 220};
constexpr Colour kInk{30, 30, 30};
constexpr Colour kWhite{255, 255, 255};

// Counts in letters without a zero digit, which is why 1 is subtracted before both the remainder
// and the division. Column 0 gives A, 25 gives Z, and 26 starts with n = 27, yields A, continues
// with n = 1 and ends as AA.
std::string ColumnName(int column) {
    std::string name;
    for (int n = column + 1; n > 0; n = (n - 1) / 26) {
        name.insert(name.begin(), static_cast<char>('A' + (n - 1) % 26));
    }
    return name;
}

void DrawCentred(Canvas& canvas, int centreX, int centreY, const std::string& text, Colour colour,
                 int scale) {
    canvas.DrawText(centreX - Canvas::TextWidth(text, scale) / 2, centreY - 7 * scale / 2, text,
                    colour, scale);
}

} // namespace

Image MakeTestCard(const Dimensions& size) {
    const int width = static_cast<int>(size.width);
    const int height = static_cast<int>(size.height);
    Canvas canvas(size.width, size.height, kPaper);
    // An 800 x 480 card gets cells of 40 pixels, hence 20 columns and 12 rows. The minimum of 8
    // also keeps the divisions below away from zero on tiny cards.
    const int cell = std::max(8, std::min(width, height) / 12);
    // Rounding up covers a remainder with a partial cell: a width of 810 with cells of 40 needs 21
    // columns.
    const int columns = (width + cell - 1) / cell;
    const int rows = (height + cell - 1) / cell;

    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            if ((row + column) % 2 == 1) {
                canvas.FillRectangle(column * cell, row * cell, cell, cell, kShade);
            }
            // Smaller cells stay without a name; double-size text starts at cell 48, which means a
            // shorter side of 576 pixels.
            if (cell >= 20) {
                DrawCentred(canvas, column * cell + cell / 2, row * cell + cell / 2,
                            ColumnName(column) + std::to_string(row + 1), kInk, cell >= 48 ? 2 : 1);
            }
        }
    }
    for (int x = 0; x < width; x += cell) {
        canvas.FillRectangle(x, 0, 1, height, kInk);
    }
    for (int y = 0; y < height; y += cell) {
        canvas.FillRectangle(0, y, width, 1, kInk);
    }

    // The right and bottom blocks are placed from the picture's edge, not from the cell grid, so
    // they sit flush in their corners even when the size is no multiple of the cell.
    const int block = 2 * cell;
    const int labelScale = std::max(1, cell / 12);
    const struct {
        int x, y;
        Colour colour;
        const char* label;
    } corners[] = {
        {0, 0, {200, 30, 30}, "TL"},
        {width - block, 0, {20, 150, 40}, "TR"},
        {0, height - block, {30, 60, 200}, "BL"},
        {width - block, height - block, {230, 160, 0}, "BR"},
    };
    for (const auto& corner : corners) {
        canvas.FillRectangle(corner.x, corner.y, block, block, corner.colour);
        DrawCentred(canvas, corner.x + block / 2, corner.y + block / 2, corner.label, kWhite,
                    labelScale);
    }

    const int centreX = width / 2;
    const int centreY = height / 2;
    const int ring = std::max(2, cell / 10);
    canvas.DrawCircle(centreX, centreY, std::min(width, height) / 3.0, {170, 0, 170}, ring);
    // The two bars differ in colour, red across and blue down, so exchanged axes can be told
    // apart.
    canvas.FillRectangle(centreX - cell, centreY - ring / 2, 2 * cell, ring, {200, 30, 30});
    canvas.FillRectangle(centreX - ring / 2, centreY - cell, ring, 2 * cell, {30, 60, 200});

    const int titleScale = std::max(1, cell / 10);
    const std::string top = "TOP";
    const int bandWidth = Canvas::TextWidth(top, titleScale) + 4 * titleScale;
    // The band is 9 units high for text 7 units high, which leaves about one unit above and below;
    // the width adds two units on each side.
    canvas.FillRectangle(centreX - bandWidth / 2, cell / 4, bandWidth, 9 * titleScale, kInk);
    DrawCentred(canvas, centreX, cell / 4 + 9 * titleScale / 2, top, kWhite, titleScale);
    const std::string caption =
        "TEST CARD " + std::to_string(width) + " X " + std::to_string(height);
    const int captionScale = std::max(1, cell / 16);
    const int captionWidth = Canvas::TextWidth(caption, captionScale) + 4 * captionScale;
    canvas.FillRectangle(centreX - captionWidth / 2, height - cell - 9 * captionScale, captionWidth,
                         9 * captionScale, kWhite);
    DrawCentred(canvas, centreX, height - cell - 9 * captionScale / 2, caption, kInk, captionScale);

    // Drawn last so that the border stays unbroken over the corner blocks and grid lines.
    const int border = std::max(2, cell / 8);
    canvas.FillRectangle(0, 0, width, border, kInk);
    canvas.FillRectangle(0, height - border, width, border, kInk);
    canvas.FillRectangle(0, 0, border, height, kInk);
    canvas.FillRectangle(width - border, 0, border, height, kInk);
    return canvas.Pixels();
}

} // namespace qorwarp
