/*
 * Draws shapes, text and images into one RGB buffer, three bytes to a pixel, row after row from
 * the top. Once the constructor has filled the background, every change goes through SetPixel,
 * which drops what lies outside. The larger shapes build on the smaller: circles are made of
 * lines, while lines and text are made of filled rectangles.
 */
#include "pictures/canvas.h"

#include "pictures/bitmap_font.h"

#include <algorithm>
#include <cmath>

namespace qorwarp {

Canvas::Canvas(std::uint32_t width, std::uint32_t height, Colour background) {
    image_ = Image{width, height, 3, {}};
    image_.pixels.resize(std::size_t{width} * height * 3);
    for (std::size_t i = 0; i < image_.pixels.size(); i += 3) {
        image_.pixels[i] = background.red;
        image_.pixels[i + 1] = background.green;
        image_.pixels[i + 2] = background.blue;
    }
}

// The sizes are cast to int so that negative coordinates compare correctly. In an image 100 wide,
// pixel (5, 2) starts at byte (2 * 100 + 5) * 3 = 615.
void Canvas::SetPixel(int x, int y, Colour colour) {
    if (x < 0 || y < 0 || x >= static_cast<int>(image_.width) ||
        y >= static_cast<int>(image_.height)) {
        return;
    }
    const std::size_t at =
        (static_cast<std::size_t>(y) * image_.width + static_cast<std::size_t>(x)) * 3;
    image_.pixels[at] = colour.red;
    image_.pixels[at + 1] = colour.green;
    image_.pixels[at + 2] = colour.blue;
}

void Canvas::FillRectangle(int x, int y, int width, int height, Colour colour) {
    // Clipping before the loops means that a huge rectangle costs no more than its visible part.
    // With x = -3 and width = 10, columns 0 to 6 are filled; a rectangle wholly outside leaves an
    // empty range.
    const int left = std::max(x, 0);
    const int top = std::max(y, 0);
    const int right = std::min(x + width, static_cast<int>(image_.width));
    const int bottom = std::min(y + height, static_cast<int>(image_.height));
    for (int row = top; row < bottom; ++row) {
        for (int column = left; column < right; ++column) {
            SetPixel(column, row, colour);
        }
    }
}

void Canvas::DrawLine(double x0, double y0, double x1, double y1, Colour colour, int width) {
    // Lines far outside the picture (grid points at huge positions) are cut to a bounded length.
    const double limit = 4.0 * std::max(image_.width, image_.height) + 16.0;
    const double length = std::hypot(x1 - x0, y1 - y0);
    // The extra step keeps the divisor above zero for a line of no length, and the stamps less
    // than a pixel apart up to the cap: a length of 10 gives 11 steps and 12 stamps.
    const int steps = static_cast<int>(std::ceil(std::min(length, 2.0 * limit))) + 1;
    for (int step = 0; step <= steps; ++step) {
        const double t = static_cast<double>(step) / steps;
        const double x = x0 + (x1 - x0) * t;
        const double y = y0 + (y1 - y0) * t;
        // Skipping far points also keeps huge coordinates away from the casts to int below, which
        // could not hold them.
        if (std::abs(x) > limit || std::abs(y) > limit) {
            continue;
        }
        // Centres the brush for odd widths: width 3 starts one pixel before the point. Width 2
        // starts on the point and reaches right and down.
        const int left = static_cast<int>(std::floor(x)) - (width - 1) / 2;
        const int top = static_cast<int>(std::floor(y)) - (width - 1) / 2;
        FillRectangle(left, top, width, width, colour);
    }
}

void Canvas::FillDisc(double centreX, double centreY, double radius, Colour colour) {
    const int left = static_cast<int>(std::floor(centreX - radius));
    const int right = static_cast<int>(std::ceil(centreX + radius));
    const int top = static_cast<int>(std::floor(centreY - radius));
    const int bottom = static_cast<int>(std::ceil(centreY + radius));
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            // Measures from the pixel's centre, so a disc of radius 0.5 at (2.5, 2.5) covers just
            // pixel (2, 2).
            if (std::hypot(x + 0.5 - centreX, y + 0.5 - centreY) <= radius) {
                SetPixel(x, y, colour);
            }
        }
    }
}

void Canvas::DrawCircle(double centreX, double centreY, double radius, Colour colour, int width) {
    // Eight chords per pixel of radius keep each chord below one pixel: radius 10 gives 80 chords
    // of about 0.79. Small circles still get 16.
    const int steps = std::max(16, static_cast<int>(radius * 8.0));
    constexpr double kTurn = 6.283185307179586;
    for (int step = 0; step < steps; ++step) {
        const double a0 = kTurn * step / steps;
        const double a1 = kTurn * (step + 1) / steps;
        DrawLine(centreX + radius * std::cos(a0), centreY + radius * std::sin(a0),
                 centreX + radius * std::cos(a1), centreY + radius * std::sin(a1), colour, width);
    }
}

int Canvas::TextWidth(std::string_view text, int scale) {
    // Each glyph is followed by a gap of one font pixel, and the last gap is taken off: three
    // characters at scale 2 give 3 * 6 * 2 - 2 = 34. Empty text is handled apart, as it would come
    // out negative.
    return text.empty() ? 0 : static_cast<int>(text.size()) * (kGlyphWidth + 1) * scale - scale;
}

void Canvas::DrawText(int x, int y, std::string_view text, Colour colour, int scale) {
    for (const char character : text) {
        const auto& columns = GlyphColumns(character);
        for (int column = 0; column < kGlyphWidth; ++column) {
            for (int row = 0; row < kGlyphHeight; ++row) {
                if ((columns[static_cast<std::size_t>(column)] >> row & 1) != 0) {
                    FillRectangle(x + column * scale, y + row * scale, scale, scale, colour);
                }
            }
        }
        x += (kGlyphWidth + 1) * scale;
    }
}

// Expects three channels per pixel; parts beyond the canvas are dropped by SetPixel.
void Canvas::DrawImage(const Image& rgb, int x, int y) {
    for (std::uint32_t row = 0; row < rgb.height; ++row) {
        for (std::uint32_t column = 0; column < rgb.width; ++column) {
            const std::size_t at = (std::size_t{row} * rgb.width + column) * 3;
            SetPixel(x + static_cast<int>(column), y + static_cast<int>(row),
                     {rgb.pixels[at], rgb.pixels[at + 1], rgb.pixels[at + 2]});
        }
    }
}

} // namespace qorwarp
