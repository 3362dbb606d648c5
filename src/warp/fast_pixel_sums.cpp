#include "warp/fast_pixel_sums.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <type_traits>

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

void CellTotals(const FiveCell& cell, std::uint64_t sum[3], std::uint64_t& count) {
    for (unsigned k = 0; k < 3; ++k) {
        sum[k] = (cell >> (16u * k)) & 0xFFFFu;
    }
    count = cell >> kFiveCountShift;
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

std::uint64_t CompleteWords(std::uint64_t cellCount, bool limitToFiveSamples) {
    // One spare word: NextIncomplete reads the word after a cell's.
    return limitToFiveSamples ? (cellCount + 63u) / 64u + 1u : 0;
}

// Clears the bits of cells first to first + count - 1.
void ClearBits(std::uint64_t* bits, std::size_t first, std::size_t count) {
    if (count == 0) {
        return;
    }
    const std::size_t last = first + count - 1u;
    const std::uint64_t from = ~std::uint64_t{0} << (first % 64);
    const std::uint64_t upTo = ~std::uint64_t{0} >> (63u - last % 64);
    if (first / 64 == last / 64) {
        bits[first / 64] &= ~(from & upTo);
        return;
    }
    bits[first / 64] &= ~from;
    for (std::size_t word = first / 64 + 1u; word < last / 64; ++word) {
        bits[word] = 0;
    }
    bits[last / 64] &= ~upTo;
}

} // namespace

std::uint64_t PixelSumsBytes(std::uint64_t cellCount, std::uint64_t sampleCount,
                             bool limitToFiveSamples) {
    return cellCount * (limitToFiveSamples ? sizeof(FiveCell) : sizeof(LaneQuad)) +
           SpillCapacity(sampleCount, limitToFiveSamples) * sizeof(SpillRecord) +
           CompleteWords(cellCount, limitToFiveSamples) * sizeof(std::uint64_t);
}

std::size_t NextIncompleteFar(const std::uint64_t* bits, std::size_t from, std::size_t to) {
    std::size_t word = from / 64;
    std::uint64_t open = ~bits[word] & (~std::uint64_t{0} << (from % 64));
    for (;;) {
        if (open != 0) {
            const std::size_t cell = word * 64 + static_cast<std::size_t>(std::countr_zero(open));
            return cell <= to ? cell : kNoCell;
        }
        ++word;
        if (word * 64 > to) {
            return kNoCell;
        }
        open = ~bits[word];
    }
}

std::size_t PreviousIncompleteFar(const std::uint64_t* bits, std::size_t from, std::size_t to) {
    std::size_t word = from / 64;
    const std::size_t bit = from % 64;
    std::uint64_t open =
        ~bits[word] & (bit == 63 ? ~std::uint64_t{0} : (std::uint64_t{1} << (bit + 1)) - 1);
    for (;;) {
        if (open != 0) {
            const std::size_t cell =
                word * 64 + 63u - static_cast<std::size_t>(std::countl_zero(open));
            return cell >= to ? cell : kNoCell;
        }
        if (word == 0 || word * 64 - 1 < to) {
            return kNoCell;
        }
        --word;
        open = ~bits[word];
    }
}

bool AllocatePixelSums(PixelSums& sums, std::uint32_t width, std::uint32_t height,
                       std::uint32_t ringColumns, std::uint64_t sampleCount,
                       bool limitToFiveSamples) {
    const std::uint64_t cellCount = std::uint64_t{ringColumns} * height;
    sums.spillCapacity = SpillCapacity(sampleCount, limitToFiveSamples);
    sums.spillCount = 0;
    sums.columnCells = height;
    sums.columnCount = width;
    sums.ringColumns = ringColumns;
    sums.columnMask = ringColumns < width ? ringColumns - std::size_t{1} : ~std::size_t{0};
    sums.zeroedColumns = 0;
    sums.averagedColumns = 0;
    if (limitToFiveSamples) {
        sums.fiveCells.reset(new (std::nothrow) FiveCell[cellCount]);
    } else {
        sums.cells.reset(new (std::nothrow) LaneQuad[cellCount]);
    }
    sums.spills.reset(new (std::nothrow) SpillRecord[sums.spillCapacity]);
    const std::uint64_t words = CompleteWords(cellCount, limitToFiveSamples);
    sums.complete.reset(new (std::nothrow) std::uint64_t[words]());
    return (limitToFiveSamples ? sums.fiveCells != nullptr : sums.cells != nullptr) &&
           sums.spills && sums.complete;
}

void ZeroColumns(PixelSums& sums, std::size_t columnEnd) {
    // A few columns more than asked: the warp goes on to them next in a smooth grid. Columns
    // already averaged are done.
    constexpr std::size_t kColumnsAhead = 8;
    const std::size_t begin = std::max(sums.zeroedColumns, sums.averagedColumns);
    const std::size_t end = std::min(sums.columnCount, std::max(columnEnd, begin + kColumnsAhead));
    for (std::size_t x = begin; x < end;) {
        // Up to the end of the ring at most.
        const std::size_t slot = x & sums.columnMask;
        const std::size_t columns = std::min(end - x, sums.ringColumns - slot);
        const std::size_t first = slot * sums.columnCells;
        const std::size_t count = columns * sums.columnCells;
        if (sums.fiveCells) {
            std::memset(static_cast<void*>(sums.fiveCells.get() + first), 0,
                        count * sizeof(FiveCell));
            ClearBits(sums.complete.get(), first, count);
        } else {
            std::memset(static_cast<void*>(sums.cells.get() + first), 0, count * sizeof(LaneQuad));
        }
        x += columns;
    }
    sums.zeroedColumns = std::max(sums.zeroedColumns, end);
}

void SpillPixel(PixelSums& sums, std::size_t cellIndex, __m128i cell) {
    // The column in flight on the cell's place in the ring (in no ring, the cell's column).
    const std::size_t slot = cellIndex / sums.columnCells;
    const std::size_t x = sums.averagedColumns + ((slot - sums.averagedColumns) & sums.columnMask);
    SpillRecord& record = sums.spills[sums.spillCount++];
    record.pixel = x * sums.columnCells + cellIndex % sums.columnCells;
    LaneQuad total;
    StoreQuad(&total, cell);
    CellTotals(total, record.sum, record.count);
    StoreQuad(sums.cells.get() + cellIndex, _mm_setzero_si128());
}

namespace {

// The count lanes of four cells, in order.
__m128i CountLanes(__m128i c0, __m128i c1, __m128i c2, __m128i c3) {
    return _mm_unpackhi_epi64(_mm_unpackhi_epi32(c0, c1), _mm_unpackhi_epi32(c2, c3));
}

// Whether all four cells hold at most 2^16 samples, so that their averages come from
// single-precision division, as in Divide.
bool CountsBelowLimit(__m128i countLanes) {
    // Count lanes stay below 2^31 (a cell spills before), so signed comparisons order them.
    const __m128i limit = _mm_set1_epi32(static_cast<int>(65536u * kCountUnit));
    return _mm_movemask_epi8(_mm_cmpgt_epi32(countLanes, limit)) == 0;
}

// The truncated averages of three channels over their counts. Where the count is 0 the sums are 0
// too: 0 / 0 is not a number (all exceptions are masked), which converts to the integer 0x80000000
// and packs to the byte 0 (WriteFour packs with signed, then unsigned saturation).
__m128i Averages(__m128 sums, __m128 counts) {
    return _mm_cvttps_epi32(_mm_div_ps(sums, counts));
}

// Four pixels (their cells and count lanes, counts at most 2^16) to twelve output bytes.
void WriteFour(__m128i c0, __m128i c1, __m128i c2, __m128i c3, __m128i countLanes,
               std::uint8_t* target) {
    static_assert(kCountUnit == 256);
    const __m128 q0 = _mm_cvtepi32_ps(c0);
    const __m128 q1 = _mm_cvtepi32_ps(c1);
    const __m128 q2 = _mm_cvtepi32_ps(c2);
    const __m128 q3 = _mm_cvtepi32_ps(c3);
    const __m128 counts = _mm_cvtepi32_ps(_mm_srli_epi32(countLanes, 8));
    // r0 g0 b0 r1 | g1 b1 r2 g2 | b2 r3 g3 b3, each over its count.
    const __m128 b0c0r1 = _mm_shuffle_ps(q0, q1, _MM_SHUFFLE(0, 0, 3, 2));
    const __m128 first = _mm_shuffle_ps(q0, b0c0r1, _MM_SHUFFLE(2, 0, 1, 0));
    const __m128 second = _mm_shuffle_ps(q1, q2, _MM_SHUFFLE(1, 0, 2, 1));
    const __m128 b2r3 = _mm_shuffle_ps(q2, q3, _MM_SHUFFLE(0, 0, 2, 2));
    const __m128 third = _mm_shuffle_ps(b2r3, q3, _MM_SHUFFLE(2, 1, 2, 0));
    const __m128i a = Averages(first, _mm_shuffle_ps(counts, counts, _MM_SHUFFLE(1, 0, 0, 0)));
    const __m128i b = Averages(second, _mm_shuffle_ps(counts, counts, _MM_SHUFFLE(2, 2, 1, 1)));
    const __m128i c = Averages(third, _mm_shuffle_ps(counts, counts, _MM_SHUFFLE(3, 3, 3, 2)));
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, c));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(target), bytes);
    const auto last = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(bytes, 8)));
    std::memcpy(target + 8, &last, sizeof last);
}

// Under "Nearest", per count c (at most five) the factor ceil(2^15 / c) in the three channel lanes
// of a FiveCell: for a sum s of at most 5 x 255, (2s x ceil(2^15 / c)) / 2^16 exceeds s / c by less
// than 0.04, while s / c, unless whole, lies at least 1 / c below the next integer, so the
// product's high half is the integer quotient (and 0 for a count of 0).
constexpr std::uint64_t FiveFactor(std::uint64_t count) {
    const std::uint64_t factor = count == 0 ? 0 : (32768u + count - 1u) / count;
    return factor | factor << 16 | factor << 32;
}

constexpr std::uint64_t kFiveFactors[6] = {FiveFactor(0), FiveFactor(1), FiveFactor(2),
                                           FiveFactor(3), FiveFactor(4), FiveFactor(5)};

// Four pixels under "Nearest" to twelve output bytes, each channel's quotient one 16-bit product.
void WriteFourFew(FiveCell c0, FiveCell c1, FiveCell c2, FiveCell c3, std::uint8_t* target) {
    const auto pair = [](std::uint64_t low, std::uint64_t high) {
        return _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low));
    };
    const auto quotients = [&](std::uint64_t low, std::uint64_t high) {
        const __m128i sums = pair(low, high);
        const __m128i factors =
            pair(kFiveFactors[low >> kFiveCountShift], kFiveFactors[high >> kFiveCountShift]);
        return _mm_mulhi_epu16(_mm_add_epi16(sums, sums), factors);
    };
    // r g b 0 per pixel, four pixels.
    const __m128i bytes = _mm_packus_epi16(quotients(c0, c1), quotients(c2, c3));
    // In each half the second pixel's bytes moved down to the first's: six bytes, two zero.
    const __m128i halves =
        _mm_or_si128(_mm_and_si128(bytes, _mm_set1_epi64x(0xFFFFFF)),
                     _mm_and_si128(_mm_srli_epi64(bytes, 8), _mm_set1_epi64x(0xFFFFFF000000)));
    // The upper half's six bytes after the lower half's (the last four bytes are not written).
    const __m128i packed =
        _mm_or_si128(_mm_move_epi64(halves), _mm_slli_si128(_mm_unpackhi_epi64(halves, halves), 6));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(target), packed);
    const auto last = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(packed, 8)));
    std::memcpy(target + 8, &last, sizeof last);
}

// One pixel on its own, through the 64-bit totals.
template <typename Cell>
void WriteCell(const Cell& cell, std::uint32_t width, std::uint32_t height, std::size_t pixel,
               std::uint8_t* output) {
    std::uint64_t sum[3];
    std::uint64_t count = 0;
    CellTotals(cell, sum, count);
    WritePixel(output, width, height, pixel, sum, count);
}

// Rows y0 to y1 - 1 of four neighbouring columns from `x` on, twelve output bytes per row from the
// bottom row of the PGU up, `target` the first row's: under "Nearest" by 16-bit products,
// otherwise their twelve channels in three divisions.
template <typename Cell>
void WriteFourColumns(const Cell* const* four, std::uint32_t x, std::uint32_t y0, std::uint32_t y1,
                      std::uint32_t width, std::uint32_t height, std::uint8_t* target,
                      std::uint8_t* output) {
    const Cell* const p0 = four[0];
    const Cell* const p1 = four[1];
    const Cell* const p2 = four[2];
    const Cell* const p3 = four[3];
    const std::size_t rowBytes = std::size_t{3} * width;
    for (std::uint32_t y = y0; y < y1; ++y, target -= rowBytes) {
        if constexpr (std::is_same_v<Cell, FiveCell>) {
            const FiveCell c0 = p0[y];
            const FiveCell c1 = p1[y];
            const FiveCell c2 = p2[y];
            const FiveCell c3 = p3[y];
            WriteFourFew(c0, c1, c2, c3, target);
        } else {
            const __m128i c0 = LoadQuad(p0 + y);
            const __m128i c1 = LoadQuad(p1 + y);
            const __m128i c2 = LoadQuad(p2 + y);
            const __m128i c3 = LoadQuad(p3 + y);
            const __m128i countLanes = CountLanes(c0, c1, c2, c3);
            if (CountsBelowLimit(countLanes)) [[likely]] {
                WriteFour(c0, c1, c2, c3, countLanes, target);
                continue;
            }
            for (std::uint32_t k = 0; k < 4u; ++k) {
                WriteCell(four[k][y], width, height, std::size_t{x + k} * height + y, output);
            }
        }
    }
}

template <typename Cell>
void WriteAveragesOf(const PixelSums& sums, const Cell* cells, std::uint32_t width,
                     std::uint32_t height, std::uint32_t columnBegin, std::uint32_t columnEnd,
                     std::uint8_t* output) {
    // Cells go down the PGU columns, the output along its rows: tile by tile, so that both stay in
    // the cache, four columns at a time down the tile's rows.
    constexpr std::uint32_t kTile = 32;
    const std::size_t rowBytes = std::size_t{3} * width;
    for (std::uint32_t x0 = columnBegin; x0 < columnEnd; x0 += kTile) {
        const std::uint32_t x1 = std::min(columnEnd, x0 + kTile);
        // The tile's columns, each where the ring keeps it.
        const Cell* column[kTile];
        for (std::uint32_t x = x0; x < x1; ++x) {
            column[x - x0] = cells + ColumnStart(sums, x);
        }
        const std::size_t lastByte = std::size_t{3} * (x1 - x0) - 1u;
        for (std::uint32_t y0 = 0; y0 < height; y0 += kTile) {
            const std::uint32_t y1 = std::min(height, y0 + kTile);
            // The tile's part of each output row (up to three cache lines) of the next tile down
            // the columns is fetched while this one is written.
            for (std::uint32_t y = y1; y < std::min(height, y1 + kTile); ++y) {
                const std::uint8_t* ahead = output + (height - 1u - y) * rowBytes + 3u * x0;
                _mm_prefetch(reinterpret_cast<const char*>(ahead), _MM_HINT_T0);
                _mm_prefetch(reinterpret_cast<const char*>(ahead + lastByte / 2u), _MM_HINT_T0);
                _mm_prefetch(reinterpret_cast<const char*>(ahead + lastByte), _MM_HINT_T0);
            }
            std::uint8_t* const row = output + (height - 1u - y0) * rowBytes;
            std::uint32_t x = x0;
            for (; x + 4u <= x1; x += 4u) {
                WriteFourColumns(column + (x - x0), x, y0, y1, width, height,
                                 row + std::size_t{3} * x, output);
            }
            for (; x < x1; ++x) {
                for (std::uint32_t y = y0; y < y1; ++y) {
                    WriteCell(column[x - x0][y], width, height, std::size_t{x} * height + y,
                              output);
                }
            }
        }
    }
}

// Columns that no sample reached: black.
void WriteEmptyColumns(std::uint32_t width, std::uint32_t height, std::uint32_t columnBegin,
                       std::uint32_t columnEnd, std::uint8_t* output) {
    for (std::uint32_t y = 0; y < height; ++y) {
        std::memset(output + std::size_t{3} * (std::size_t{y} * width + columnBegin), 0,
                    std::size_t{3} * (columnEnd - columnBegin));
    }
}

// The pixels of columns columnBegin to columnEnd - 1 that spilled: their records and what their
// cells gathered since, in 64 bits.
void WriteSpilledAverages(PixelSums& sums, std::uint32_t width, std::uint32_t height,
                          std::uint32_t columnBegin, std::uint32_t columnEnd,
                          std::uint8_t* output) {
    SpillRecord* first = sums.spills.get();
    SpillRecord* last = first + sums.spillCount;
    const std::size_t lowest = std::size_t{columnBegin} * height;
    const std::size_t beyond = std::size_t{columnEnd} * height;
    // The records of these columns first, in the order of their pixels.
    SpillRecord* const ours = std::partition(first, last, [&](const SpillRecord& record) {
        return record.pixel < lowest || record.pixel >= beyond;
    });
    std::sort(ours, last,
              [](const SpillRecord& a, const SpillRecord& b) { return a.pixel < b.pixel; });
    for (SpillRecord* record = ours; record != last;) {
        const std::size_t pixel = record->pixel;
        std::uint64_t sum[3];
        std::uint64_t count = 0;
        CellTotals(sums.cells[ColumnStart(sums, pixel / height) + pixel % height], sum, count);
        for (; record != last && record->pixel == pixel; ++record) {
            for (int k = 0; k < 3; ++k) {
                sum[k] += record->sum[k];
            }
            count += record->count;
        }
        WritePixel(output, width, height, pixel, sum, count);
    }
    // Written out: no longer needed.
    sums.spillCount = static_cast<std::size_t>(ours - first);
}

} // namespace

void WriteAverages(PixelSums& sums, std::uint32_t width, std::uint32_t height,
                   std::uint32_t columnEnd, std::uint8_t* output) {
    const auto begin = static_cast<std::uint32_t>(sums.averagedColumns);
    if (columnEnd <= begin) {
        return;
    }
    // Columns from zeroedColumns on were never reached.
    const auto reached =
        static_cast<std::uint32_t>(std::clamp<std::size_t>(sums.zeroedColumns, begin, columnEnd));
    if (sums.fiveCells) {
        WriteAveragesOf(sums, sums.fiveCells.get(), width, height, begin, reached, output);
    } else {
        WriteAveragesOf(sums, sums.cells.get(), width, height, begin, reached, output);
        if (sums.spillCount != 0) {
            WriteSpilledAverages(sums, width, height, begin, reached, output);
        }
    }
    if (reached < columnEnd) {
        WriteEmptyColumns(width, height, reached, columnEnd, output);
    }
    sums.averagedColumns = columnEnd;
}

} // namespace qor
