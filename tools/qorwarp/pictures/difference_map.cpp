/*
 * Colours each pixel by its error as a share of the largest error and hands the map to
 * AddHeatLegend.
 */
#include "pictures/difference_map.h"

#include "pictures/heat_legend.h"

#include <algorithm>
#include <string>

namespace qorwarp {

Image DrawDifferenceMap(const ImageDifference& difference) {
    Image map{difference.width, difference.height, 3, {}};
    map.pixels.resize(difference.pixelErrors.size() * 3);
    // For identical images the largest error is 0; using at least 1 avoids dividing by zero, and
    // the legend's upper label applies the same minimum.
    const double top = std::max<double>(difference.largestError, 1.0);
    for (std::size_t i = 0; i < difference.pixelErrors.size(); ++i) {
        const Colour colour = HeatColour(difference.pixelErrors[i] / top);
        map.pixels[3 * i] = colour.red;
        map.pixels[3 * i + 1] = colour.green;
        map.pixels[3 * i + 2] = colour.blue;
    }
    return AddHeatLegend(
        map,
        {"LARGEST BYTE ERROR", "0", std::to_string(std::max<int>(difference.largestError, 1)), {}});
}

} // namespace qorwarp
