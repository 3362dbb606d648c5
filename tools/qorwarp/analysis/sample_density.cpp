#include "analysis/sample_density.h"

#include "analysis/grid_footprint.h"
#include "warp/fast/sample_lattice.h"

#include <algorithm>
#include <bit>
#include <new>

namespace qorwarp {
namespace {

// Under "Nearest" a pixel takes samples while it holds fewer than five.

struct GridLine {
    float x;
    float y;
};

// Where the samples of one row segment land: the arithmetic of the warp, its test of the
// destination and its rounding (half away from zero, written for the positive positions the grid
// gives), in a pass of its own before the runs are added.
struct Placement {
    float widthF;
    float heightF;
    float scaleX;
    float scaleY;
    std::uint32_t width;
    std::uint32_t height;
};

// A sample the warp drops.
constexpr std::uint32_t kDropped = 0xFFFFFFFFu;

std::uint32_t RoundPositive(float z) {
    const auto truncated = static_cast<std::int32_t>(z);
    return static_cast<std::uint32_t>(truncated) +
           (z - static_cast<float>(truncated) >= 0.5f ? 1u : 0u);
}

void PlaceSamples(float spanX, float spanY, GridLine top, const float* ty, std::uint32_t count,
                  const Placement& at, std::uint32_t* places) {
    for (std::uint32_t j = 0; j < count; ++j) {
        const float scaledX = (spanX * ty[j] + top.x) * at.scaleX;
        const float scaledY = (spanY * ty[j] + top.y) * at.scaleY;
        // Beyond the PGU, or not a number.
        const bool inside = scaledX <= at.widthF && scaledY <= at.heightF;
        const std::uint32_t ox = RoundPositive(inside ? scaledX : 0.0f);
        const std::uint32_t oy = RoundPositive(inside ? scaledY : 0.0f);
        // Vertical positions count from the warped image's last row upwards.
        const std::uint32_t place = (at.height - 1u - oy) * at.width + ox;
        places[j] = inside && ox < at.width && oy < at.height ? place : kDropped;
    }
}

// Consecutive samples mostly land on one pixel: each run is added at once.
void AddRuns(const std::uint32_t* places, std::uint32_t count,
             std::vector<std::uint64_t>& samples) {
    std::uint32_t j = 0;
    while (j < count) {
        const std::uint32_t place = places[j];
        std::uint32_t end = j + 1;
        while (end < count && places[end] == place) {
            ++end;
        }
        if (place != kDropped) {
            samples[place] += end - j;
        }
        j = end;
    }
}

// The lattice's samples counted where the warp sends them. What depends on v alone (each sample's
// weight across the grid rows, the rows it lies between) is the engine's table, made once; per
// column of samples each grid row's point at the column's weight is made once, so that a sample
// costs two products and two sums, as in the warp, and the test of its destination.
void CountLattice(const qor::WarpInputs& inputs, std::vector<std::uint64_t>& samples) {
    qor::SampleRows rows;
    if (!qor::BuildSampleRows(inputs, rows)) {
        throw std::bad_alloc();
    }
    const std::uint32_t width = inputs.pguWidth;
    const std::uint32_t height = inputs.pguHeight;
    const auto widthF = static_cast<float>(width);
    const auto heightF = static_cast<float>(height);
    const float scaleX = widthF / static_cast<float>(width + 1u);
    const float scaleY = heightF / static_cast<float>(height + 1u);
    std::vector<GridLine> lines(inputs.gridRows);
    const Placement placement{widthF, heightF, scaleX, scaleY, width, height};
    std::vector<std::uint32_t> places(rows.count);
    const float step = std::bit_cast<float>(qor::kSampleStepBits);
    float u = 0.0f;
    do {
        const qor::SampleColumn column = qor::MakeSampleColumn(inputs, u, widthF);
        for (std::uint32_t r = 0; r < inputs.gridRows; ++r) {
            const std::uint32_t left = 2u * (r * inputs.gridColumns + column.c0);
            const std::uint32_t right = 2u * (r * inputs.gridColumns + column.c1);
            const auto leftX = static_cast<float>(inputs.grid[left]);
            const auto leftY = static_cast<float>(inputs.grid[left + 1]);
            const auto rightX = static_cast<float>(inputs.grid[right]);
            const auto rightY = static_cast<float>(inputs.grid[right + 1]);
            lines[r] = {(rightX - leftX) * column.tx + leftX, (rightY - leftY) * column.tx + leftY};
        }
        for (std::uint32_t s = 0; s < rows.segmentCount; ++s) {
            const qor::RowSegment& segment = rows.segments[s];
            const GridLine top = lines[segment.r0];
            const GridLine bottom = lines[segment.r1];
            const float spanX = bottom.x - top.x;
            const float spanY = bottom.y - top.y;
            const std::uint32_t count = segment.end - segment.first;
            PlaceSamples(spanX, spanY, top, rows.ty.get() + segment.first, count, placement,
                         places.data());
            AddRuns(places.data(), count, samples);
        }
        u = u + step;
    } while (widthF > u);
}

} // namespace

SampleDensity CountSamples(const qor::WarpInputs& grid, std::int32_t algorithm) {
    SampleDensity density;
    density.width = grid.pguWidth;
    density.height = grid.pguHeight;
    const std::size_t pixels = std::size_t{grid.pguWidth} * grid.pguHeight;
    density.samples.assign(pixels, 0);
    if (pixels == 0) {
        return density;
    }
    // The lattice tables read an input row per sample; one row serves, since no pixel is read.
    qor::WarpInputs inputs = grid;
    inputs.inputWidth = 1;
    inputs.inputHeight = 1;
    inputs.input = nullptr;
    CountLattice(inputs, density.samples);
    if (qor::TakesFirstSamplesOnly(algorithm)) {
        for (std::uint64_t& count : density.samples) {
            count = std::min(count, std::uint64_t{qor::kNearestSampleLimit});
        }
    }
    density.footprint = GridFootprint(grid);
    return density;
}

DensityFigures SummariseDensity(const SampleDensity& density) {
    DensityFigures figures;
    std::vector<std::uint64_t> reached;
    reached.reserve(density.samples.size());
    for (std::size_t i = 0; i < density.samples.size(); ++i) {
        const bool inside = !density.footprint.empty() && density.footprint[i] != 0;
        figures.footprintPixels += inside ? 1u : 0u;
        if (density.samples[i] != 0) {
            reached.push_back(density.samples[i]);
        } else if (inside) {
            ++figures.holes;
        }
    }
    figures.reachedPixels = reached.size();
    if (reached.empty()) {
        return figures;
    }
    const auto [least, most] = std::minmax_element(reached.begin(), reached.end());
    figures.leastSamples = *least;
    figures.mostSamples = *most;
    const auto median = reached.begin() + static_cast<std::ptrdiff_t>((reached.size() - 1) / 2);
    std::nth_element(reached.begin(), median, reached.end());
    figures.medianSamples = *median;
    return figures;
}

} // namespace qorwarp
