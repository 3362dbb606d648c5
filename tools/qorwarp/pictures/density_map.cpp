#include "pictures/density_map.h"

#include "pictures/heat_legend.h"

#include <algorithm>

namespace qorwarp {
namespace {

constexpr Colour kHole{255, 40, 40};
constexpr Colour kUnreached{0, 0, 0};

} // namespace

Image DrawDensityMap(const SampleDensity& density, const DensityFigures& figures,
                     const std::string& algorithmName) {
    // A few pixels where a grid folds can take thousands of samples; the scale ends where the
    // usual counts end, and the rest take its last colour.
    const std::uint64_t top = std::max<std::uint64_t>(
        2, std::min(figures.mostSamples, std::max<std::uint64_t>(figures.medianSamples, 1) * 10));
    Image map{density.width, density.height, 3, {}};
    map.pixels.resize(density.samples.size() * 3);
    for (std::size_t i = 0; i < density.samples.size(); ++i) {
        const std::uint64_t samples = density.samples[i];
        Colour colour = kUnreached;
        if (samples != 0) {
            colour = HeatColour(static_cast<double>(samples - 1) / static_cast<double>(top - 1));
        } else if (!density.footprint.empty() && density.footprint[i] != 0) {
            colour = kHole;
        }
        map.pixels[3 * i] = colour.red;
        map.pixels[3 * i + 1] = colour.green;
        map.pixels[3 * i + 2] = colour.blue;
    }
    const bool clipped = figures.mostSamples > top;
    return AddHeatLegend(map, {"SAMPLES PER PIXEL (" + algorithmName + ")",
                               "1",
                               std::to_string(top) + (clipped ? "+" : ""),
                               {{kHole, "HOLE"}, {kUnreached, "NO SAMPLE, OUTSIDE THE GRID"}}});
}

} // namespace qorwarp
