#pragma once

#include "images/image.h"
#include "pictures/canvas.h"

#include <string>
#include <vector>

namespace qorwarp {

// The colour of a value on the heat scale, 0 (dark blue) to 1 (yellow); values outside are clamped.
Colour HeatColour(double fraction);

// A colour that stands for a kind of pixel off the scale, such as holes.
struct LegendSwatch {
    Colour colour;
    std::string label;
};

// What the strip under a heat map explains: a title, the scale's bar from its lowest to its highest
// label, and swatches.
struct HeatLegend {
    std::string title;
    std::string lowLabel;
    std::string highLabel;
    std::vector<LegendSwatch> swatches;
};

// The map with the legend drawn in a strip below it; the picture is widened when the legend needs
// more room than the map.
Image AddHeatLegend(const Image& map, const HeatLegend& legend);

} // namespace qorwarp
