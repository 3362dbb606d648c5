/*
 * Maps sample positions on the output to grid neighbours, interpolation weights and input pixels,
 * computed separately for the two axes. MakeSampleColumn handles one horizontal position at a
 * time, while BuildSampleRows walks the vertical positions once and stores the results as tables.
 * The capacity functions bound the grouped tables before anything is computed, and the byte count
 * and the allocations both rely on them, so these have to change together.
 */
#include "warp/fast/sample_lattice.h"

#include "warp/exact_rounding.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <new>

namespace qor {
namespace {

// The lower and upper grid neighbours of a grid position, both clamped to the last column (row).
void Neighbours(float g, std::uint32_t last, std::uint32_t& lower, std::uint32_t& upper) {
    // The neighbours can be two apart, because g + 1.0f rounds: g = 0.99999994 has floor 0, but
    // the sum rounds to 2.0, giving 0 and 2. Callers therefore divide by the actual difference
    // instead of assuming 1.
    lower = static_cast<std::uint32_t>(std::min<std::int64_t>(FloorToInteger(g), last));
    upper = static_cast<std::uint32_t>(std::min<std::int64_t>(FloorToInteger(g + 1.0f), last));
}

// Distinct (r0, r1) pairs: both grow with v, so there are at most 2 x rows of them.
std::uint32_t SegmentCapacity(std::uint32_t samples, std::uint32_t gridRows) {
    // Each new pair raises at least one neighbour, and each neighbour can rise at most gridRows -
    // 1 times: 3 rows give at most 1 + 2 + 2 = 5 pairs, within the 6 allowed. The product is
    // 64-bit so that doubling cannot wrap.
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(samples, std::uint64_t{2} * gridRows));
}

} // namespace

std::uint32_t RowSegmentCapacity(const WarpInputs& inputs) {
    return SegmentCapacity(SampleCountPerAxis(inputs.pguHeight), inputs.gridRows);
}

std::uint32_t InputRowRunCapacity(const WarpInputs& inputs) {
    // The input row grows with v: at most one run per input row.
    return std::min(SampleCountPerAxis(inputs.pguHeight), inputs.inputHeight);
}

SampleColumn MakeSampleColumn(const WarpInputs& inputs, float u, float pguWidthF) {
    SampleColumn column{};
    const float a = u / pguWidthF;
    const float gx = static_cast<float>(inputs.gridColumns - 1u) * a;
    Neighbours(gx, inputs.gridColumns - 1u, column.c0, column.c1);
    // At gx equal to the last grid column both neighbours coincide and this is 0 / 0, which is
    // what the regular flag reports.
    column.tx = (gx - static_cast<float>(column.c0)) / static_cast<float>(column.c1 - column.c0);
    const float px = static_cast<float>(inputs.inputWidth) * a;
    // At u = pguWidthF, px equals inputWidth, one past the last column, hence the clamp.
    column.ix = static_cast<std::uint32_t>(
        std::min<std::int64_t>(TruncateToInteger(px), inputs.inputWidth - 1u));
    column.regular = column.c1 > column.c0;
    return column;
}

// Mirrors the allocations in BuildSampleRows term by term, including the extra SampleRun.
std::uint64_t SampleRowsBytes(const WarpInputs& inputs) {
    const std::uint32_t samples = SampleCountPerAxis(inputs.pguHeight);
    return std::uint64_t{samples} * (sizeof(float) + sizeof(std::uint32_t)) +
           (std::uint64_t{samples} + 1u) * sizeof(SampleRun) +
           std::uint64_t{SegmentCapacity(samples, inputs.gridRows)} * sizeof(RowSegment) +
           std::uint64_t{InputRowRunCapacity(inputs)} * sizeof(InputRowRun);
}

bool BuildSampleRows(const WarpInputs& inputs, SampleRows& rows) {
    const std::uint32_t samples = SampleCountPerAxis(inputs.pguHeight);
    const std::uint32_t capacity = SegmentCapacity(samples, inputs.gridRows);
    rows.count = samples;
    rows.ty.reset(new (std::nothrow) float[samples]);
    rows.iy.reset(new (std::nothrow) std::uint32_t[samples]);
    rows.segments.reset(new (std::nothrow) RowSegment[capacity]);
    rows.sampleRuns.reset(new (std::nothrow) SampleRun[samples + std::size_t{1}]);
    rows.inputRowRuns.reset(new (std::nothrow) InputRowRun[InputRowRunCapacity(inputs)]);
    // After a failure some arrays may be allocated and others null; rows still owns them, but its
    // contents are not usable.
    if (!rows.ty || !rows.iy || !rows.segments || !rows.sampleRuns || !rows.inputRowRuns) {
        return false;
    }

    const auto pguHeightF = static_cast<float>(inputs.pguHeight);
    const auto inputHeightF = static_cast<float>(inputs.inputHeight);
    const auto rowSpan = static_cast<float>(inputs.gridRows - 1u);
    const float step = std::bit_cast<float>(kSampleStepBits);
    rows.segmentCount = 0;
    rows.inputRowRunCount = 0;
    std::uint32_t runStart = 0;
    std::uint32_t longestRun = 0;
    float v = 0.0f;
    for (std::uint32_t j = 0; j < samples; ++j) {
        const float b = v / pguHeightF;
        const float gy = rowSpan * b;
        std::uint32_t r0 = 0;
        std::uint32_t r1 = 0;
        Neighbours(gy, inputs.gridRows - 1u, r0, r1);
        rows.ty[j] = (gy - static_cast<float>(r0)) / static_cast<float>(r1 - r0);
        const float py = inputHeightF * b;
        rows.iy[j] = static_cast<std::uint32_t>(
            std::min<std::int64_t>(TruncateToInteger(py), inputs.inputHeight - 1u));
        RowSegment* last =
            rows.segmentCount == 0 ? nullptr : &rows.segments[rows.segmentCount - 1u];
        if (last != nullptr && last->r0 == r0 && last->r1 == r1) {
            last->end = j + 1u;
        } else {
            assert(rows.segmentCount < capacity);
            // Segments are half-open, first to end - 1, and adjoin without gaps.
            rows.segments[rows.segmentCount++] = RowSegment{j, j + 1u, r0, r1};
        }
        if (rows.inputRowRunCount != 0 &&
            rows.inputRowRuns[rows.inputRowRunCount - 1u].iy == rows.iy[j]) {
            rows.inputRowRuns[rows.inputRowRunCount - 1u].end = j + 1u;
        } else {
            assert(rows.inputRowRunCount < InputRowRunCapacity(inputs));
            rows.inputRowRuns[rows.inputRowRunCount++] = InputRowRun{rows.iy[j], j + 1u};
            runStart = j;
        }
        // Input rows 0, 0, 1 give the entries (0, 0), (0, 1), (1, 0), and the closing entry after
        // the loop is (1, 1).
        rows.sampleRuns[j] = {rows.inputRowRunCount - 1u, j - runStart};
        longestRun = std::max(longestRun, j - runStart + 1u);
        // v is a running sum rounded at every step; j x step could round differently and select
        // other rows.
        v = v + step;
    }
    // Past the last sample: the end of the last run.
    rows.sampleRuns[samples] = {rows.inputRowRunCount - 1u, samples - runStart};
    rows.shortRuns = longestRun < 32768u;
    return true;
}

} // namespace qor
