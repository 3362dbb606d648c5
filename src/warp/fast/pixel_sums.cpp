#include "warp/fast/pixel_sums.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>
#include <new>
#include <type_traits>

namespace qor {
namespace {

std::uint64_t SpillCapacity(std::uint64_t sampleCount, bool limitToFiveSamples) {
    // Every spill moves at least kLongestRun samples out of a tally.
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
            assert(sum[k] < (std::uint64_t{1} << 24));
            average.value[k] = static_cast<std::uint32_t>(static_cast<float>(sum[k]) / n);
        }
    } else {
        for (int k = 0; k < 3; ++k) {
            average.value[k] = static_cast<std::uint32_t>(sum[k] / count);
        }
    }
    return average;
}

void TallyTotals(const LaneQuad& tally, std::uint64_t sum[3], std::uint64_t& count) {
    sum[0] = tally.lane[0];
    sum[1] = tally.lane[1];
    sum[2] = tally.lane[2];
    count = tally.lane[3] / kCountUnit;
}

void TallyTotals(const FiveTally& tally, std::uint64_t sum[3], std::uint64_t& count) {
    for (unsigned k = 0; k < 3; ++k) {
        sum[k] = (tally >> (16u * k)) & 0xFFFFu;
    }
    count = tally >> kFiveCountShift;
}

// A pixel's truncated averages to its three output bytes at `target`.
void WritePixel(std::uint8_t* target, const std::uint64_t sum[3], std::uint64_t count) {
    if (count == 0) {
        target[0] = target[1] = target[2] = 0;
        return;
    }
    const Average average = Divide(sum, count);
    target[0] = static_cast<std::uint8_t>(average.value[0]);
    target[1] = static_cast<std::uint8_t>(average.value[1]);
    target[2] = static_cast<std::uint8_t>(average.value[2]);
}

std::uint64_t CompleteWords(std::uint64_t tallyCount, bool limitToFiveSamples) {
    // One spare word: NextIncomplete reads the word after a tally's.
    return limitToFiveSamples ? (tallyCount + 63u) / 64u + 1u : 0;
}

// Clears the bits of tallies first to first + count - 1, at least one: ZeroColumns clears whole
// columns of at least one tally.
void ClearBits(std::uint64_t* bits, std::size_t first, std::size_t count) {
    assert(count != 0);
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

std::uint64_t PixelSumsBytes(std::uint64_t tallyCount, std::uint64_t sampleCount,
                             bool limitToFiveSamples) {
    return tallyCount * (limitToFiveSamples ? sizeof(FiveTally) : sizeof(LaneQuad)) +
           SpillCapacity(sampleCount, limitToFiveSamples) * sizeof(SpillRecord) +
           CompleteWords(tallyCount, limitToFiveSamples) * sizeof(std::uint64_t);
}

std::size_t NextIncompleteFar(const std::uint64_t* bits, std::size_t from, std::size_t to) {
    std::size_t word = from / 64;
    std::uint64_t open = ~bits[word] & (~std::uint64_t{0} << (from % 64));
    for (;;) {
        if (open != 0) {
            const std::size_t tally = word * 64 + static_cast<std::size_t>(std::countr_zero(open));
            return tally <= to ? tally : kNoTally;
        }
        ++word;
        if (word * 64 > to) {
            return kNoTally;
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
            const std::size_t tally =
                word * 64 + 63u - static_cast<std::size_t>(std::countl_zero(open));
            return tally >= to ? tally : kNoTally;
        }
        if (word == 0 || word * 64 - 1 < to) {
            return kNoTally;
        }
        --word;
        open = ~bits[word];
    }
}

bool AllocatePixelSums(PixelSums& sums, const DestinationAxes& axes, std::uint32_t ringColumns,
                       std::uint64_t sampleCount, bool limitToFiveSamples) {
    const std::uint64_t tallyCount = std::uint64_t{ringColumns} * axes.RowCount();
    sums.axes = axes;
    sums.spillCapacity = SpillCapacity(sampleCount, limitToFiveSamples);
    sums.spillCount = 0;
    sums.columnTallies = axes.RowCount();
    sums.ringColumns = ringColumns;
    sums.columnMask =
        ringColumns < axes.ColumnCount() ? ringColumns - std::size_t{1} : ~std::size_t{0};
    sums.zeroedColumns = 0;
    sums.averagedColumns = 0;
    if (limitToFiveSamples) {
        sums.fiveTallies.reset(new (std::nothrow) FiveTally[tallyCount]);
    } else {
        sums.tallies.reset(new (std::nothrow) LaneQuad[tallyCount]);
    }
    sums.spills.reset(new (std::nothrow) SpillRecord[sums.spillCapacity]);
    const std::uint64_t words = CompleteWords(tallyCount, limitToFiveSamples);
    sums.complete.reset(new (std::nothrow) std::uint64_t[words]());
    return (limitToFiveSamples ? sums.fiveTallies != nullptr : sums.tallies != nullptr) &&
           sums.spills && sums.complete;
}

void ZeroColumns(PixelSums& sums, std::size_t placeEnd) noexcept {
    // A few columns more than asked: the warp goes on to them next in a smooth grid. Columns
    // already averaged are done.
    constexpr std::size_t kColumnsAhead = 8;
    const std::size_t begin = std::max(sums.zeroedColumns, sums.averagedColumns);
    const std::size_t end =
        std::min<std::size_t>(sums.axes.ColumnCount(), std::max(placeEnd, begin + kColumnsAhead));
    for (std::size_t place = begin; place < end;) {
        // Up to the end of the ring at most.
        const std::size_t slot = place & sums.columnMask;
        const std::size_t columns = std::min(end - place, sums.ringColumns - slot);
        const std::size_t first = slot * sums.columnTallies;
        const std::size_t count = columns * sums.columnTallies;
        if (sums.fiveTallies) {
            std::memset(static_cast<void*>(sums.fiveTallies.get() + first), 0,
                        count * sizeof(FiveTally));
            ClearBits(sums.complete.get(), first, count);
        } else {
            std::memset(static_cast<void*>(sums.tallies.get() + first), 0,
                        count * sizeof(LaneQuad));
        }
        place += columns;
    }
    sums.zeroedColumns = std::max(sums.zeroedColumns, end);
}

void SpillPixel(PixelSums& sums, std::size_t tallyIndex, lanes::Int4 tally) {
    // The place in flight on the tally's slot in the ring (in no ring, the slot's place).
    const std::size_t slot = tallyIndex / sums.columnTallies;
    const std::size_t place =
        sums.averagedColumns + ((slot - sums.averagedColumns) & sums.columnMask);
    assert(sums.spillCount < sums.spillCapacity);
    SpillRecord& record = sums.spills[sums.spillCount++];
    record.pixel = place * sums.columnTallies + tallyIndex % sums.columnTallies;
    LaneQuad total;
    StoreQuad(&total, tally);
    TallyTotals(total, record.sum, record.count);
    StoreQuad(sums.tallies.get() + tallyIndex, lanes::Zero());
}

namespace {

// The count lanes of four tallies, in order.
lanes::Int4 CountLanes(lanes::Int4 c0, lanes::Int4 c1, lanes::Int4 c2, lanes::Int4 c3) {
    return lanes::LastLanes(c0, c1, c2, c3);
}

// Whether all four tallies hold at most 2^16 samples, so that their averages come from
// single-precision division, as in Divide.
bool CountsBelowLimit(lanes::Int4 countLanes) {
    // Count lanes stay below 2^31 (a tally spills before), so signed comparisons order them.
    return !lanes::AnyGreater(countLanes, lanes::SplatInt(65536u * kCountUnit));
}

// The truncated averages of three channels over their counts. Where the count is 0 the sums are 0
// too: 0 / 0 is not a number (all exceptions are masked), which converts to the integer 0x80000000
// and packs to the byte 0 (WriteFour packs with signed, then unsigned saturation).
lanes::Int4 Averages(lanes::Float4 sums, lanes::Float4 counts) {
    return lanes::Truncate(lanes::Divide(sums, counts));
}

// Four pixels (their tallies and count lanes, counts at most 2^16) to twelve output bytes.
void WriteFour(lanes::Int4 c0, lanes::Int4 c1, lanes::Int4 c2, lanes::Int4 c3,
               lanes::Int4 countLanes, std::uint8_t* target) {
    static_assert(kCountUnit == 256);
    const lanes::Float4 tallies[4] = {lanes::ToFloats(c0), lanes::ToFloats(c1), lanes::ToFloats(c2),
                                      lanes::ToFloats(c3)};
    const lanes::Float4 counts = lanes::ToFloats(lanes::ShiftRight<8>(countLanes));
    // r0 g0 b0 r1 | g1 b1 r2 g2 | b2 r3 g3 b3, each over its count.
    lanes::Float4 channels[3];
    lanes::Float4 channelCounts[3];
    lanes::ChannelsInOutputOrder(tallies, channels);
    lanes::CountsInOutputOrder(counts, channelCounts);
    lanes::StoreSaturatedBytes(target, Averages(channels[0], channelCounts[0]),
                               Averages(channels[1], channelCounts[1]),
                               Averages(channels[2], channelCounts[2]));
}

// Under "Nearest", per count c (at most five) the factor ceil(2^15 / c) in the three channel lanes
// of a FiveTally: for a sum s of at most 5 x 255, (2s x ceil(2^15 / c)) / 2^16 exceeds s / c by
// less than 0.04, while s / c, unless whole, lies at least 1 / c below the next integer, so the
// product's high half is the integer quotient (and 0 for a count of 0).
constexpr std::uint64_t FiveFactor(std::uint64_t count) {
    const std::uint64_t factor = count == 0 ? 0 : (32768u + count - 1u) / count;
    return factor | factor << 16 | factor << 32;
}

constexpr std::uint64_t kFiveFactors[6] = {FiveFactor(0), FiveFactor(1), FiveFactor(2),
                                           FiveFactor(3), FiveFactor(4), FiveFactor(5)};

// Four pixels under "Nearest" to twelve output bytes, each channel's quotient one 16-bit product.
void WriteFourFew(FiveTally c0, FiveTally c1, FiveTally c2, FiveTally c3, std::uint8_t* target) {
    const std::uint64_t tallies[4] = {c0, c1, c2, c3};
    const std::uint64_t factors[4] = {
        kFiveFactors[c0 >> kFiveCountShift], kFiveFactors[c1 >> kFiveCountShift],
        kFiveFactors[c2 >> kFiveCountShift], kFiveFactors[c3 >> kFiveCountShift]};
    lanes::StoreHalfwordQuotients(target, tallies, factors);
}

// One pixel on its own, through the 64-bit totals, to its three output bytes at `target`.
template <typename Tally> void WriteTally(const Tally& tally, std::uint8_t* target) {
    std::uint64_t sum[3];
    std::uint64_t count = 0;
    TallyTotals(tally, sum, count);
    WritePixel(target, sum, count);
}

// Four pixels whose output bytes lie side by side from `target`: under "Nearest" by 16-bit
// products, otherwise their twelve channels in three divisions.
template <typename Tally>
void WriteFourTallies(const Tally& t0, const Tally& t1, const Tally& t2, const Tally& t3,
                      std::uint8_t* target) {
    if constexpr (std::is_same_v<Tally, FiveTally>) {
        WriteFourFew(t0, t1, t2, t3, target);
    } else {
        const lanes::Int4 c0 = LoadQuad(&t0);
        const lanes::Int4 c1 = LoadQuad(&t1);
        const lanes::Int4 c2 = LoadQuad(&t2);
        const lanes::Int4 c3 = LoadQuad(&t3);
        const lanes::Int4 countLanes = CountLanes(c0, c1, c2, c3);
        if (CountsBelowLimit(countLanes)) [[likely]] {
            WriteFour(c0, c1, c2, c3, countLanes, target);
            return;
        }
        WriteTally(t0, target);
        WriteTally(t1, target + 3);
        WriteTally(t2, target + 6);
        WriteTally(t3, target + 9);
    }
}

// Rows y0 to y1 - 1 of four neighbouring columns, twelve output bytes per row from the bottom row
// of the PGU up, `target` the first row's.
template <typename Tally>
void WriteFourColumns(const Tally* const* four, std::uint32_t y0, std::uint32_t y1,
                      std::size_t rowBytes, std::uint8_t* target) {
    const Tally* const p0 = four[0];
    const Tally* const p1 = four[1];
    const Tally* const p2 = four[2];
    const Tally* const p3 = four[3];
    for (std::uint32_t y = y0; y < y1; ++y, target -= rowBytes) {
        WriteFourTallies(p0[y], p1[y], p2[y], p3[y], target);
    }
}

// Engine columns along the PGU's width, columnBegin to columnEnd - 1: their tallies go down the
// PGU columns, the output along its rows, so tile by tile, that both stay in the cache, four
// columns at a time down the tile's rows.
template <typename Tally>
void WriteColumnsAcross(const PixelSums& sums, const Tally* tallies, std::uint32_t columnBegin,
                        std::uint32_t columnEnd, std::uint8_t* output) {
    constexpr std::uint32_t kTile = 32;
    const std::uint32_t width = sums.axes.ColumnCount();
    const std::uint32_t height = sums.axes.RowCount();
    const std::size_t rowBytes = std::size_t{3} * width;
    for (std::uint32_t x0 = columnBegin; x0 < columnEnd; x0 += kTile) {
        const std::uint32_t x1 = std::min(columnEnd, x0 + kTile);
        // The tile's columns, each where the ring keeps it.
        const Tally* column[kTile];
        for (std::uint32_t x = x0; x < x1; ++x) {
            column[x - x0] = tallies + ColumnStart(sums, x);
        }
        const std::size_t lastByte = std::size_t{3} * (x1 - x0) - 1u;
        for (std::uint32_t y0 = 0; y0 < height; y0 += kTile) {
            const std::uint32_t y1 = std::min(height, y0 + kTile);
            // The tile's part of each output row (up to three cache lines) of the next tile down
            // the columns is fetched while this one is written.
            for (std::uint32_t y = y1; y < std::min(height, y1 + kTile); ++y) {
                const std::uint8_t* ahead = output + (height - 1u - y) * rowBytes + 3u * x0;
                lanes::Prefetch(ahead);
                lanes::Prefetch(ahead + lastByte / 2u);
                lanes::Prefetch(ahead + lastByte);
            }
            std::uint8_t* const row = output + (height - 1u - y0) * rowBytes;
            std::uint32_t x = x0;
            for (; x + 4u <= x1; x += 4u) {
                WriteFourColumns(column + (x - x0), y0, y1, rowBytes, row + std::size_t{3} * x);
            }
            for (; x < x1; ++x) {
                for (std::uint32_t y = y0; y < y1; ++y) {
                    WriteTally(column[x - x0][y], row + std::size_t{3} * x - (y - y0) * rowBytes);
                }
            }
        }
    }
}

// Engine columns along the PGU's height, columnBegin to columnEnd - 1: each column is one output
// row, its tallies in the order of the row's pixels.
template <typename Tally>
void WriteColumnsAsRows(const PixelSums& sums, const Tally* tallies, std::uint32_t columnBegin,
                        std::uint32_t columnEnd, std::uint8_t* output) {
    const std::uint32_t rows = sums.axes.RowCount();
    for (std::uint32_t c = columnBegin; c < columnEnd; ++c) {
        const Tally* const column = tallies + ColumnStart(sums, c);
        std::uint8_t* const target = output + std::size_t{3} * sums.axes.OutputPixel(c, 0);
        std::uint32_t r = 0;
        for (; r + 4u <= rows; r += 4u) {
            WriteFourTallies(column[r], column[r + 1u], column[r + 2u], column[r + 3u],
                             target + std::size_t{3} * r);
        }
        for (; r < rows; ++r) {
            WriteTally(column[r], target + std::size_t{3} * r);
        }
    }
}

template <typename Tally>
void WriteAveragesOf(const PixelSums& sums, const Tally* tallies, std::uint32_t columnBegin,
                     std::uint32_t columnEnd, std::uint8_t* output) {
    if (sums.axes.ColumnsAlongHeight()) {
        WriteColumnsAsRows(sums, tallies, columnBegin, columnEnd, output);
    } else {
        WriteColumnsAcross(sums, tallies, columnBegin, columnEnd, output);
    }
}

// Engine columns columnBegin to columnEnd - 1 that no sample reached: black.
void WriteEmptyColumns(const DestinationAxes& axes, std::uint32_t columnBegin,
                       std::uint32_t columnEnd, std::uint8_t* output) {
    if (axes.ColumnsAlongHeight()) {
        // Output rows, one after another from the last column's.
        std::memset(output + std::size_t{3} * axes.OutputPixel(columnEnd - 1u, 0), 0,
                    std::size_t{3} * axes.RowCount() * (columnEnd - columnBegin));
        return;
    }
    for (std::uint32_t y = 0; y < axes.RowCount(); ++y) {
        std::memset(output + std::size_t{3} * axes.OutputPixel(columnBegin, y), 0,
                    std::size_t{3} * (columnEnd - columnBegin));
    }
}

// The pixels of the places placeBegin to placeEnd - 1 that spilled: their records and what their
// tallies gathered since, in 64 bits.
void WriteSpilledAverages(PixelSums& sums, std::size_t placeBegin, std::size_t placeEnd,
                          std::uint8_t* output) {
    SpillRecord* first = sums.spills.get();
    SpillRecord* last = first + sums.spillCount;
    const std::size_t rows = sums.columnTallies;
    const std::size_t lowest = placeBegin * rows;
    const std::size_t beyond = placeEnd * rows;
    // The records of these places first, in the order of their pixels.
    SpillRecord* const ours = std::partition(first, last, [&](const SpillRecord& record) {
        return record.pixel < lowest || record.pixel >= beyond;
    });
    std::sort(ours, last,
              [](const SpillRecord& a, const SpillRecord& b) { return a.pixel < b.pixel; });
    for (SpillRecord* record = ours; record != last;) {
        const std::size_t pixel = record->pixel;
        const std::size_t place = pixel / rows;
        const auto row = static_cast<std::uint32_t>(pixel % rows);
        std::uint64_t sum[3];
        std::uint64_t count = 0;
        TallyTotals(sums.tallies[PlaceStart(sums, place) + row], sum, count);
        for (; record != last && record->pixel == pixel; ++record) {
            for (int k = 0; k < 3; ++k) {
                sum[k] += record->sum[k];
            }
            count += record->count;
        }
        const auto column = static_cast<std::uint32_t>(sums.axes.InOrder(place));
        WritePixel(output + std::size_t{3} * sums.axes.OutputPixel(column, row), sum, count);
    }
    // Written out: no longer needed.
    sums.spillCount = static_cast<std::size_t>(ours - first);
}

// The engine columns of places placeBegin to placeEnd - 1, from `begin` to `end` - 1.
struct ColumnRange {
    std::uint32_t begin;
    std::uint32_t end;
};

ColumnRange ColumnsOfPlaces(const DestinationAxes& axes, std::size_t placeBegin,
                            std::size_t placeEnd) {
    if (axes.ColumnsFall()) {
        return {static_cast<std::uint32_t>(axes.ColumnCount() - placeEnd),
                static_cast<std::uint32_t>(axes.ColumnCount() - placeBegin)};
    }
    return {static_cast<std::uint32_t>(placeBegin), static_cast<std::uint32_t>(placeEnd)};
}

} // namespace

void WriteAverages(PixelSums& sums, std::size_t placeEnd, std::uint8_t* output) {
    const std::size_t begin = sums.averagedColumns;
    if (placeEnd <= begin) {
        return;
    }
    assert(placeEnd <= sums.axes.ColumnCount());
    // Places from zeroedColumns on were never reached.
    const std::size_t reached = std::clamp(sums.zeroedColumns, begin, placeEnd);
    const ColumnRange written = ColumnsOfPlaces(sums.axes, begin, reached);
    if (sums.fiveTallies) {
        WriteAveragesOf(sums, sums.fiveTallies.get(), written.begin, written.end, output);
    } else {
        WriteAveragesOf(sums, sums.tallies.get(), written.begin, written.end, output);
        if (sums.spillCount != 0) {
            WriteSpilledAverages(sums, begin, reached, output);
        }
    }
    if (reached < placeEnd) {
        const ColumnRange empty = ColumnsOfPlaces(sums.axes, reached, placeEnd);
        WriteEmptyColumns(sums.axes, empty.begin, empty.end, output);
    }
    sums.averagedColumns = placeEnd;
}

} // namespace qor
