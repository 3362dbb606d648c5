#include "warp/fast_pixel_sums.h"

#include <algorithm>
#include <new>

namespace qor {
namespace {

std::uint64_t SpillCapacity(std::uint64_t sampleCount, bool limitToFiveSamples) {
    // Every spill moves at least kLongestRun samples out of a cell.
    return limitToFiveSamples ? 0 : sampleCount / kLongestRun + 1u;
}

struct Average {
    std::uint32_t value[3];
};

// The quotients of sums below 2^24 by counts of at most 2^16, through single-precision division:
// the quotient is at most 255 and, unless whole, at least 1 / count below the next integer, more
// than the division's rounding error, so its truncation is the integer quotient.
Average Divide(const std::uint64_t sum[3], std::uint64_t count) {
    Average average{};
    if (count <= 65536u) {
        const auto n = static_cast<float>(count);
        for (int k = 0; k < 3; ++k) {
            average.value[k] = static_cast<std::uint32_t>(static_cast<float>(sum[k]) / n);
        }
    } else {
        for (int k = 0; k < 3; ++k) {
            average.value[k] = static_cast<std::uint32_t>(sum[k] / count);
        }
    }
    return average;
}

void CellTotals(const LaneQuad& cell, std::uint64_t sum[3], std::uint64_t& count) {
    sum[0] = cell.lane[0];
    sum[1] = cell.lane[1];
    sum[2] = cell.lane[2];
    count = cell.lane[3] / kCountUnit;
}

void WritePixel(std::uint8_t* output, std::uint32_t width, std::uint32_t height, std::size_t pixel,
                const std::uint64_t sum[3], std::uint64_t count) {
    const std::size_t x = pixel / height;
    const std::size_t y = pixel % height;
    std::uint8_t* target = output + 3 * ((height - 1u - y) * width + x);
    if (count == 0) {
        target[0] = target[1] = target[2] = 0;
        return;
    }
    const Average average = Divide(sum, count);
    target[0] = static_cast<std::uint8_t>(average.value[0]);
    target[1] = static_cast<std::uint8_t>(average.value[1]);
    target[2] = static_cast<std::uint8_t>(average.value[2]);
}

} // namespace

std::uint64_t PixelSumsBytes(std::uint64_t pixelCount, std::uint64_t sampleCount,
                             bool limitToFiveSamples) {
    return pixelCount * sizeof(LaneQuad) +
           SpillCapacity(sampleCount, limitToFiveSamples) * sizeof(SpillRecord);
}

bool AllocatePixelSums(PixelSums& sums, std::uint64_t pixelCount, std::uint64_t sampleCount,
                       bool limitToFiveSamples) {
    sums.spillCapacity = SpillCapacity(sampleCount, limitToFiveSamples);
    sums.spillCount = 0;
    sums.cells.reset(new (std::nothrow) LaneQuad[pixelCount]());
    sums.spills.reset(new (std::nothrow) SpillRecord[sums.spillCapacity]);
    return sums.cells && sums.spills;
}

void SpillPixel(PixelSums& sums, std::size_t pixel, __m128i cell) {
    SpillRecord& record = sums.spills[sums.spillCount++];
    record.pixel = pixel;
    LaneQuad total;
    StoreQuad(&total, cell);
    CellTotals(total, record.sum, record.count);
    StoreQuad(sums.cells.get() + pixel, _mm_setzero_si128());
}

void WriteAverages(const PixelSums& sums, std::uint32_t width, std::uint32_t height,
                   std::uint8_t* output) {
    // Cells go down the PGU columns, the output along its rows: tile by tile, so that both stay in
    // the cache.
    constexpr std::uint32_t kTile = 64;
    for (std::uint32_t x0 = 0; x0 < width; x0 += kTile) {
        const std::uint32_t x1 = std::min(width, x0 + kTile);
        for (std::uint32_t y0 = 0; y0 < height; y0 += kTile) {
            const std::uint32_t y1 = std::min(height, y0 + kTile);
            for (std::uint32_t y = y0; y < y1; ++y) {
                for (std::uint32_t x = x0; x < x1; ++x) {
                    const std::size_t pixel = std::size_t{x} * height + y;
                    std::uint64_t sum[3];
                    std::uint64_t count = 0;
                    CellTotals(sums.cells[pixel], sum, count);
                    WritePixel(output, width, height, pixel, sum, count);
                }
            }
        }
    }

    // Spilled pixels: their records and what the cell gathered since, in 64 bits.
    SpillRecord* first = sums.spills.get();
    SpillRecord* last = first + sums.spillCount;
    std::sort(first, last,
              [](const SpillRecord& a, const SpillRecord& b) { return a.pixel < b.pixel; });
    while (first != last) {
        const std::size_t pixel = first->pixel;
        std::uint64_t sum[3];
        std::uint64_t count = 0;
        CellTotals(sums.cells[pixel], sum, count);
        for (; first != last && first->pixel == pixel; ++first) {
            for (int k = 0; k < 3; ++k) {
                sum[k] += first->sum[k];
            }
            count += first->count;
        }
        WritePixel(output, width, height, pixel, sum, count);
    }
}

} // namespace qor
