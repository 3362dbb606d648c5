#include "analysis/sample_density.h"

#include "analysis/grid_footprint.h"
#include "warp/exact_rounding.h"
#include "warp/fast_sample_lattice.h"

#include <algorithm>
#include <bit>
#include <new>

namespace qorwarp {
namespace {

// Under "Nearest" a pixel takes samples while it holds fewer than five.
constexpr std::uint64_t kNearestSampleLimit = 5;

struct GridLine {
    float x;
    float y;
};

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
            for (std::uint32_t j = segment.first; j < segment.end; ++j) {
                const float x = spanX * rows.ty[j] + top.x;
                const float y = spanY * rows.ty[j] + top.y;
                const float scaledX = x * scaleX;
                const float scaledY = y * scaleY;
                // Dropped as the warp drops them: beyond the PGU, or not a number.
                if (!(scaledX <= widthF) || !(scaledY <= heightF)) {
                    continue;
                }
                const std::int64_t ox = qor::RoundHalfAwayFromZero(scaledX);
                const std::int64_t oy = qor::RoundHalfAwayFromZero(scaledY);
                if (ox >= width || oy >= height) {
                    continue;
                }
                // Vertical positions count from the warped image's last row upwards.
                ++samples[(std::size_t{height} - 1u - static_cast<std::size_t>(oy)) * width +
                          static_cast<std::size_t>(ox)];
            }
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
    if (algorithm == 0) {
        for (std::uint64_t& count : density.samples) {
            count = std::min(count, kNearestSampleLimit);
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
