#pragma once

#include "warp/warp_inputs.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace qor {

// What one column of samples shares: its grid-column neighbours, the weight between them and the
// input column it reads. A column is regular when c1 > c0; otherwise its weight is not a number
// and every one of its samples is dropped.
struct SampleColumn {
    std::uint32_t c0;
    std::uint32_t c1;
    std::uint32_t ix;
    float tx;
    bool regular;
};

SampleColumn MakeSampleColumn(const WarpInputs& inputs, float u, float pguWidthF);

// Consecutive samples of a column that share the grid rows r0 and r1; regular when r1 > r0.
struct RowSegment {
    std::uint32_t first;
    std::uint32_t end;
    std::uint32_t r0;
    std::uint32_t r1;
};

// Consecutive samples of a column that read the same input row iy, up to sample end - 1.
struct InputRowRun {
    std::uint32_t iy;
    std::uint32_t end;
};

// A sample's run of one input row and its place in that run, side by side: read together.
struct SampleRun {
    std::uint32_t run;
    std::uint32_t place;
};

// What depends on v alone, once for all columns: per sample of a column its weight ty across the
// grid rows and its input row iy, the samples grouped into row segments and into runs of one input
// row.
struct SampleRows {
    std::uint32_t count = 0;
    std::unique_ptr<float[]> ty;
    std::unique_ptr<std::uint32_t[]> iy;
    std::unique_ptr<RowSegment[]> segments;
    std::uint32_t segmentCount = 0;
    // Per sample (and one past the last): its run of one input row and its place in that run.
    std::unique_ptr<SampleRun[]> sampleRuns;
    std::unique_ptr<InputRowRun[]> inputRowRuns;
    std::uint32_t inputRowRunCount = 0;
    // Every run of one input row shorter than 2^15 samples: a run's length and a place in it fit a
    // 16-bit factor.
    bool shortRuns = false;
};

// The most runs of one input row a column of samples can have.
std::uint32_t InputRowRunCapacity(const WarpInputs& inputs);

// The most row segments a column of samples can have.
std::uint32_t RowSegmentCapacity(const WarpInputs& inputs);

// The bytes BuildSampleRows allocates.
std::uint64_t SampleRowsBytes(const WarpInputs& inputs);

// False when the memory cannot be had. The PGU height must not be 0.
bool BuildSampleRows(const WarpInputs& inputs, SampleRows& rows);

} // namespace qor
