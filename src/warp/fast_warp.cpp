#include "warp/fast_warp.h"

#include "QORPlugin.h"
#include "warp/exact_rounding.h"
#include "warp/fast_pixel_sums.h"
#include "warp/fast_sample_lattice.h"
#include "warp/reference_warp.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <new>

namespace qor {
namespace {

constexpr std::uint64_t kReferenceBytesPerPixel = 32;

struct GridPoint {
    float x;
    float y;
};

// Sums of the input column's pixels over the first j samples of a column, lane-wise as in the pixel
// sums (counts in the last lane), modulo 2^32: a run of up to kLongestRun samples is the difference
// of two entries.
struct ColumnPrefix {
    std::unique_ptr<LaneQuad[]> sums;
    std::uint32_t ix = std::numeric_limits<std::uint32_t>::max();
};

std::uint64_t ColumnPrefixBytes(std::uint32_t rowSamples) {
    return (std::uint64_t{rowSamples} + 1u) * sizeof(LaneQuad);
}

void BuildColumnPrefix(ColumnPrefix& prefix, const SampleRows& rows, const WarpInputs& in,
                       std::uint32_t ix) {
    LaneQuad* sums = prefix.sums.get();
    __m128i total = _mm_setzero_si128();
    StoreQuad(sums, total);
    std::uint32_t j = 0;
    while (j < rows.count) {
        const std::uint32_t iy = rows.iy[j];
        const std::uint8_t* pixel = in.input + 3u * (iy * in.inputWidth + ix);
        const __m128i sample =
            _mm_setr_epi32(pixel[0], pixel[1], pixel[2], static_cast<int>(kCountUnit));
        do {
            total = _mm_add_epi32(total, sample);
            StoreQuad(sums + ++j, total);
        } while (j < rows.count && rows.iy[j] == iy);
    }
    prefix.ix = ix;
}

// One coordinate of the scaled position (X' or Y') of a column's samples within one grid cell, as
// a function of ty: (d x ty + l) x scale, monotone in ty and so in v. Its category is the
// destination column (row), or `outside` (W or H) from limit = W - 0.5 (H - 0.5) on, where samples
// are dropped. Between its first and last sample it passes `changes` category boundaries, one
// category at a time (an empty run where it jumps).
struct AxisLine {
    float d;
    float l;
    float scale;
    float limit;
    std::uint32_t outside;
    std::uint32_t firstCategory;
    std::uint32_t changes;
    bool rising;
    // The linear estimate of where a value is reached: first + (z - z0) x samplesPerUnit.
    double first;
    double z0;
    double samplesPerUnit;

    float At(float t) const { return (d * t + l) * scale; }

    std::uint32_t Category(float z) const {
        if (!(z < limit)) {
            return outside;
        }
        const auto truncated = static_cast<std::int32_t>(z);
        return static_cast<std::uint32_t>(truncated) +
               (z - static_cast<float>(truncated) >= 0.5f ? 1u : 0u);
    }

    // The category of the samples after the i-th boundary.
    std::uint32_t CategoryAfter(std::uint32_t i) const {
        return rising ? firstCategory + i : firstCategory - i;
    }
};

AxisLine MakeAxisLine(float top, float bottom, float scale, std::uint32_t outside, const float* ty,
                      std::uint32_t first, std::uint32_t end) {
    AxisLine line{bottom - top, top, scale, static_cast<float>(outside) - 0.5f,
                  outside,      0,   0,     false,
                  0.0,          0.0, 0.0};
    const float z0 = line.At(ty[first]);
    const float z1 = line.At(ty[end - 1u]);
    line.firstCategory = line.Category(z0);
    const std::uint32_t lastCategory = line.Category(z1);
    line.rising = lastCategory >= line.firstCategory;
    line.changes =
        line.rising ? lastCategory - line.firstCategory : line.firstCategory - lastCategory;
    line.first = first;
    line.z0 = z0;
    if (line.changes != 0) {
        line.samplesPerUnit = static_cast<double>(end - 1u - first) / (double{z1} - double{z0});
    }
    return line;
}

// The first index in (lo, hi) at which the monotone predicate holds, or hi; it does not hold at lo.
// Probes the guess and its neighbour first, then gallops away from the guess and halves.
template <typename Predicate>
std::uint32_t FirstHolding(std::uint32_t lo, std::uint32_t hi, std::uint32_t guess,
                           Predicate holds) {
    bool fromAbove = true;
    if (guess < hi) {
        if (holds(guess)) {
            hi = guess;
        } else {
            lo = guess;
            fromAbove = false;
        }
    }
    std::uint32_t step = 1;
    if (fromAbove) {
        while (hi - lo > step) {
            const std::uint32_t probe = hi - step;
            if (!holds(probe)) {
                lo = probe;
                break;
            }
            hi = probe;
            step *= 2;
        }
    } else {
        while (hi - lo > step) {
            const std::uint32_t probe = lo + step;
            if (holds(probe)) {
                hi = probe;
                break;
            }
            lo = probe;
            step *= 2;
        }
    }
    while (hi - lo > 1) {
        const std::uint32_t middle = lo + (hi - lo) / 2;
        if (holds(middle)) {
            hi = middle;
        } else {
            lo = middle;
        }
    }
    return hi;
}

// The first sample of the segment [first, end) past the i-th category boundary (i from 1 to
// changes). Each boundary is found on its own, from the linear estimate, so that consecutive
// searches do not wait for one another.
std::uint32_t Boundary(const AxisLine& line, const float* ty, std::uint32_t first,
                       std::uint32_t end, std::uint32_t i) {
    const std::uint32_t before = line.CategoryAfter(i - 1u);
    const float target = static_cast<float>(before) + (line.rising ? 0.5f : -0.5f);
    const double estimate = line.first + (double{target} - line.z0) * line.samplesPerUnit;
    std::uint32_t guess = first + 1u;
    if (estimate >= end) {
        guess = end;
    } else if (estimate > first) {
        guess = static_cast<std::uint32_t>(estimate) + 1u;
    }
    if (line.rising) {
        return FirstHolding(first, end, guess,
                            [&](std::uint32_t k) { return line.At(ty[k]) >= target; });
    }
    return FirstHolding(first, end, guess,
                        [&](std::uint32_t k) { return line.At(ty[k]) < target; });
}

struct FastWarp {
    const WarpInputs& in;
    bool limitToFiveSamples;
    float pguWidthF;
    float pguHeightF;
    float scaleX;
    float scaleY;
    const SampleRows& rows;
    ColumnPrefix& prefix;
    PixelSums& sums;

    GridPoint Point(std::uint32_t row, std::uint32_t column) const {
        const std::uint32_t index = 2u * (row * in.gridColumns + column);
        return {static_cast<float>(in.grid[index]), static_cast<float>(in.grid[index + 1])};
    }

    void Column(const SampleColumn& column) {
        if (column.regular && prefix.ix != column.ix) {
            BuildColumnPrefix(prefix, rows, in, column.ix);
        }
        for (std::uint32_t s = 0; s < rows.segmentCount; ++s) {
            const RowSegment& segment = rows.segments[s];
            if (column.regular && segment.r1 > segment.r0) {
                RegularSegment(column, segment);
            } else {
                SampleBySample(column, segment);
            }
        }
    }

    // Follows the column through one grid cell run by run: a run ends where the destination column
    // or row changes.
    void RegularSegment(const SampleColumn& column, const RowSegment& segment) {
        const float* ty = rows.ty.get();
        const GridPoint p00 = Point(segment.r0, column.c0);
        const GridPoint p01 = Point(segment.r0, column.c1);
        const GridPoint p10 = Point(segment.r1, column.c0);
        const GridPoint p11 = Point(segment.r1, column.c1);
        const float tx = column.tx;
        const float topX = (p01.x - p00.x) * tx + p00.x;
        const float topY = (p01.y - p00.y) * tx + p00.y;
        const float bottomX = (p11.x - p10.x) * tx + p10.x;
        const float bottomY = (p11.y - p10.y) * tx + p10.y;
        const std::uint32_t first = segment.first;
        const std::uint32_t end = segment.end;
        const AxisLine lineX = MakeAxisLine(topX, bottomX, scaleX, in.pguWidth, ty, first, end);
        const AxisLine lineY = MakeAxisLine(topY, bottomY, scaleY, in.pguHeight, ty, first, end);
        if ((lineX.changes == 0 && lineX.firstCategory == in.pguWidth) ||
            (lineY.changes == 0 && lineY.firstCategory == in.pguHeight)) {
            return; // the whole segment lies outside the PGU
        }
        if (lineX.changes + std::uint64_t{lineY.changes} >= end - first) {
            RunsSampleBySample(lineX, lineY, first, end);
            return;
        }

        std::uint32_t j = first;
        std::uint32_t passedX = 0;
        std::uint32_t passedY = 0;
        std::uint32_t ox = lineX.firstCategory;
        std::uint32_t oy = lineY.firstCategory;
        std::uint32_t changeX = lineX.changes != 0 ? Boundary(lineX, ty, first, end, 1) : end;
        std::uint32_t changeY = lineY.changes != 0 ? Boundary(lineY, ty, first, end, 1) : end;
        for (;;) {
            const std::uint32_t runEnd = std::min(changeX, changeY);
            if (runEnd > j && ox < in.pguWidth && oy < in.pguHeight) {
                AddSamples(j, runEnd, std::size_t{ox} * in.pguHeight + oy);
            }
            if (runEnd == end) {
                return;
            }
            j = runEnd;
            if (changeX == j) {
                ox = lineX.CategoryAfter(++passedX);
                changeX =
                    passedX < lineX.changes ? Boundary(lineX, ty, first, end, passedX + 1u) : end;
            }
            if (changeY == j) {
                oy = lineY.CategoryAfter(++passedY);
                changeY =
                    passedY < lineY.changes ? Boundary(lineY, ty, first, end, passedY + 1u) : end;
            }
        }
    }

    // A segment crossing more pixels than it has samples: each sample's destination on its own.
    void RunsSampleBySample(const AxisLine& lineX, const AxisLine& lineY, std::uint32_t first,
                            std::uint32_t end) {
        const float* ty = rows.ty.get();
        for (std::uint32_t j = first; j < end; ++j) {
            const std::uint32_t ox = lineX.Category(lineX.At(ty[j]));
            const std::uint32_t oy = lineY.Category(lineY.At(ty[j]));
            if (ox < in.pguWidth && oy < in.pguHeight) {
                AddSamples(j, j + 1u, std::size_t{ox} * in.pguHeight + oy);
            }
        }
    }

    // Samples first to end - 1 of the column, all on one pixel.
    void AddSamples(std::uint32_t first, std::uint32_t end, std::size_t pixel) {
        const LaneQuad* prefixSums = prefix.sums.get();
        if (limitToFiveSamples) {
            const std::uint32_t held = SampleCount(sums, pixel);
            if (held >= 5) {
                return;
            }
            end = std::min(end, first + (5u - held));
        }
        while (end - first > kLongestRun) {
            AddRun(sums, pixel,
                   _mm_sub_epi32(LoadQuad(prefixSums + first + kLongestRun),
                                 LoadQuad(prefixSums + first)));
            first += kLongestRun;
        }
        AddRun(sums, pixel,
               _mm_sub_epi32(LoadQuad(prefixSums + end), LoadQuad(prefixSums + first)));
    }

    // Every sample on its own, operation by operation: for columns and rows whose weight is not a
    // number or infinite (an upper neighbour that coincides with the lower one).
    void SampleBySample(const SampleColumn& column, const RowSegment& segment) {
        const GridPoint p00 = Point(segment.r0, column.c0);
        const GridPoint p01 = Point(segment.r0, column.c1);
        const GridPoint p10 = Point(segment.r1, column.c0);
        const GridPoint p11 = Point(segment.r1, column.c1);
        const float tx = column.tx;
        const float topX = (p01.x - p00.x) * tx + p00.x;
        const float topY = (p01.y - p00.y) * tx + p00.y;
        const float bottomX = (p11.x - p10.x) * tx + p10.x;
        const float bottomY = (p11.y - p10.y) * tx + p10.y;
        for (std::uint32_t j = segment.first; j < segment.end; ++j) {
            const float ty = rows.ty[j];
            const float scaledX = ((bottomX - topX) * ty + topX) * scaleX;
            const float scaledY = ((bottomY - topY) * ty + topY) * scaleY;
            // Beyond the PGU or not a number: dropped. An infinite weight can make a position
            // minus infinity, which has no pixel either.
            if (!(scaledX <= pguWidthF) || !(scaledY <= pguHeightF) || !(scaledX >= 0.0f) ||
                !(scaledY >= 0.0f)) {
                continue;
            }
            const std::int64_t ox = RoundHalfAwayFromZero(scaledX);
            const std::int64_t oy = RoundHalfAwayFromZero(scaledY);
            if (ox >= in.pguWidth || oy >= in.pguHeight) {
                continue;
            }
            const std::size_t pixel =
                static_cast<std::size_t>(ox) * in.pguHeight + static_cast<std::size_t>(oy);
            if (limitToFiveSamples && SampleCount(sums, pixel) >= 5) {
                continue;
            }
            const std::uint8_t* source = in.input + 3u * (rows.iy[j] * in.inputWidth + column.ix);
            AddRun(sums, pixel,
                   _mm_setr_epi32(source[0], source[1], source[2], static_cast<int>(kCountUnit)));
        }
    }
};

struct FastWarpSizes {
    std::uint32_t columnSamples;
    std::uint32_t rowSamples;
    std::uint64_t pixelCount;
    std::uint64_t fastBytes;
};

FastWarpSizes MeasureFastWarp(const WarpInputs& inputs, std::int32_t algorithm) {
    FastWarpSizes sizes{};
    sizes.columnSamples = SampleCountPerAxis(inputs.pguWidth);
    sizes.rowSamples = SampleCountPerAxis(inputs.pguHeight);
    sizes.pixelCount = std::uint64_t{inputs.pguWidth} * inputs.pguHeight;
    sizes.fastBytes =
        SampleRowsBytes(inputs) + ColumnPrefixBytes(sizes.rowSamples) +
        PixelSumsBytes(sizes.pixelCount, std::uint64_t{sizes.columnSamples} * sizes.rowSamples,
                       algorithm == 0);
    return sizes;
}

bool FitsWorkingMemory(const FastWarpSizes& sizes) {
    return sizes.fastBytes <= kReferenceBytesPerPixel * sizes.pixelCount;
}

} // namespace

std::uint64_t FastWarpWorkingBytes(const WarpInputs& inputs, std::int32_t algorithm) {
    const FastWarpSizes sizes = MeasureFastWarp(inputs, algorithm);
    if (sizes.pixelCount == 0) {
        return 0;
    }
    return FitsWorkingMemory(sizes) ? sizes.fastBytes : kReferenceBytesPerPixel * sizes.pixelCount;
}

std::uint32_t WarpImageFast(const WarpInputs& inputs, std::int32_t algorithm,
                            std::uint8_t* output) {
    const FastWarpSizes sizes = MeasureFastWarp(inputs, algorithm);
    if (sizes.pixelCount == 0) {
        return 0;
    }
    if (!FitsWorkingMemory(sizes)) {
        // A PGU only a few pixels wide: the tables of a column would outweigh the pixels.
        return WarpImageReference(inputs, algorithm, output);
    }
    return WarpImageByRuns(inputs, algorithm, output);
}

std::uint32_t WarpImageByRuns(const WarpInputs& inputs, std::int32_t algorithm,
                              std::uint8_t* output) {
    const FastWarpSizes sizes = MeasureFastWarp(inputs, algorithm);
    if (sizes.pixelCount == 0) {
        return 0;
    }

    SampleRows rows;
    ColumnPrefix prefix;
    PixelSums sums;
    prefix.sums.reset(new (std::nothrow) LaneQuad[sizes.rowSamples + std::size_t{1}]);
    if (!prefix.sums || !BuildSampleRows(inputs, rows) ||
        !AllocatePixelSums(sums, sizes.pixelCount,
                           std::uint64_t{sizes.columnSamples} * sizes.rowSamples, algorithm == 0)) {
        return QOR_STATUS_WARP_ALLOCATION_ERROR;
    }

    const auto pguWidthF = static_cast<float>(inputs.pguWidth);
    const auto pguHeightF = static_cast<float>(inputs.pguHeight);
    FastWarp warp{inputs,
                  algorithm == 0,
                  pguWidthF,
                  pguHeightF,
                  pguWidthF / static_cast<float>(inputs.pguWidth + 1u),
                  pguHeightF / static_cast<float>(inputs.pguHeight + 1u),
                  rows,
                  prefix,
                  sums};
    const float step = std::bit_cast<float>(kSampleStepBits);
    float u = 0.0f;
    do {
        warp.Column(MakeSampleColumn(inputs, u, pguWidthF));
        u = u + step;
    } while (pguWidthF > u);

    WriteAverages(sums, inputs.pguWidth, inputs.pguHeight, output);
    return 0;
}

} // namespace qor
