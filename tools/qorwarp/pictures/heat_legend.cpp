/*
 * Maps a fraction to a colour and puts an explanatory strip under a finished map. HeatColour
 * interpolates between neighbouring stops of a fixed table, and AddHeatLegend calls it for each
 * column of its bar, so the bar matches a map coloured through the same function. AddHeatLegend
 * works in two passes: it adds up the widths of all parts to size the canvas, then draws them from
 * left to right with the same advances. A change to one pass needs the same change in the other.
 */
#include "pictures/heat_legend.h"

#include "pictures/bitmap_font.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace qorwarp {
namespace {

constexpr Colour kBackground{24, 26, 30};
constexpr Colour kText{220, 220, 220};

// Stops of a perceptually even scale from dark blue through teal and green to yellow.
constexpr std::array<Colour, 5> kHeatStops = {Colour{68, 1, 84}, Colour{59, 82, 139},
                                              Colour{33, 145, 140}, Colour{94, 201, 98},
                                              Colour{253, 231, 37}};

// The subtraction is done in int, so falling channels work too: 68 to 59 at t = 0.5 gives 63.5,
// stored as 64. With t in [0, 1] the result stays between both ends and fits a byte.
std::uint8_t Mix(std::uint8_t low, std::uint8_t high, double t) {
    return static_cast<std::uint8_t>(std::lround(low + (high - low) * t));
}

} // namespace

Colour HeatColour(double fraction) {
    // std::clamp would pass NaN through, and converting NaN to an index is undefined, so NaN
    // counts as 0.
    const double clamped = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
    const double position = clamped * (kHeatStops.size() - 1);
    // The cap keeps stop + 1 inside the table: fraction 1 gives position 4, stop 3 and t = 1, the
    // last colour. Fraction 0.6 gives position 2.4, stop 2 and t = 0.4.
    const auto stop = std::min(static_cast<std::size_t>(position), kHeatStops.size() - 2);
    const double t = position - static_cast<double>(stop);
    const Colour& low = kHeatStops[stop];
    const Colour& high = kHeatStops[stop + 1];
    return {Mix(low.red, high.red, t), Mix(low.green, high.green, t), Mix(low.blue, high.blue, t)};
}

Image AddHeatLegend(const Image& map, const HeatLegend& legend) {
    // Text stays readable on large maps.
    const int scale = map.width >= 1600 ? 2 : 1;
    const int gap = 8 * scale;
    const int textHeight = kGlyphHeight * scale;
    const int barWidth = 160 * scale;
    const int barHeight = 10 * scale;
    const int swatchSize = textHeight;

    int legendWidth = gap + Canvas::TextWidth(legend.title, scale) + gap;
    legendWidth += Canvas::TextWidth(legend.lowLabel, scale) + gap / 2 + barWidth + gap / 2 +
                   Canvas::TextWidth(legend.highLabel, scale) + gap;
    for (const LegendSwatch& swatch : legend.swatches) {
        legendWidth += swatchSize + gap / 2 + Canvas::TextWidth(swatch.label, scale) + gap;
    }
    const int stripHeight = barHeight + 2 * gap;
    // A narrow map stays at the left edge, and the added width to its right shows the background.
    const auto width = std::max(map.width, static_cast<std::uint32_t>(legendWidth));
    const std::uint32_t height = map.height + static_cast<std::uint32_t>(stripHeight);

    Canvas canvas(width, height, kBackground);
    canvas.DrawImage(map, 0, 0);
    const int top = static_cast<int>(map.height) + gap;
    const int textTop = top + (barHeight - textHeight) / 2;
    int x = gap;
    canvas.DrawText(x, textTop, legend.title, kText, scale);
    x += Canvas::TextWidth(legend.title, scale) + gap;
    canvas.DrawText(x, textTop, legend.lowLabel, kText, scale);
    x += Canvas::TextWidth(legend.lowLabel, scale) + gap / 2;
    for (int column = 0; column < barWidth; ++column) {
        // Dividing by barWidth - 1 lets the last column reach exactly 1, for example 159 / 159 at
        // scale 1.
        canvas.FillRectangle(x + column, top, 1, barHeight,
                             HeatColour(static_cast<double>(column) / (barWidth - 1)));
    }
    x += barWidth + gap / 2;
    canvas.DrawText(x, textTop, legend.highLabel, kText, scale);
    x += Canvas::TextWidth(legend.highLabel, scale) + gap;
    for (const LegendSwatch& swatch : legend.swatches) {
        // The larger square leaves a one-pixel outline, which keeps a swatch visible when its
        // colour is close to the background.
        canvas.FillRectangle(x, textTop, swatchSize, swatchSize, kText);
        canvas.FillRectangle(x + 1, textTop + 1, swatchSize - 2, swatchSize - 2, swatch.colour);
        x += swatchSize + gap / 2;
        canvas.DrawText(x, textTop, swatch.label, kText, scale);
        x += Canvas::TextWidth(swatch.label, scale) + gap;
    }
    return canvas.Pixels();
}

} // namespace qorwarp
