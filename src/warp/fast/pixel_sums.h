#pragma once

#include "warp/fast/destination_axes.h"
#include "warp/fast/vector/lanes.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace qor {

// Under "Bilinear" per PGU pixel 16 bytes, the pixel of engine column c and row r (see
// DestinationAxes) at tally ColumnStart(c) + r (columns of samples run down the engine's columns):
// the three channel sums and the sample count times 256, each in a 32-bit lane, so that a run of
// samples is added with one vector addition. The count's lane turns negative once a pixel holds
// 2^23 samples; before that no sum can pass 32 bits (2^24 x 255 < 2^32). Such a pixel is moved into
// a spill record with 64-bit sums and starts again from 0, so every average stays exact for any
// number of samples.
inline constexpr std::uint32_t kCountUnit = 256;
inline constexpr std::uint32_t kLongestRun = std::uint32_t{1} << 23;
// The count's lane, the last of four, in lanes::SignBits: set once that lane passes 2^31.
inline constexpr int kCountLaneSign = 1 << 3;

// Four 32-bit lanes in memory, loaded and stored as one vector.
struct alignas(16) LaneQuad {
    std::uint32_t lane[4];
};

inline lanes::Int4 LoadQuad(const LaneQuad* quad) {
    return lanes::LoadInts(quad->lane);
}

inline void StoreQuad(LaneQuad* quad, lanes::Int4 value) {
    lanes::StoreInts(quad->lane, value);
}

struct SpillRecord {
    std::uint64_t pixel;
    std::uint64_t sum[3];
    std::uint64_t count;
};

// Under "Nearest" a pixel takes at most five samples: per PGU pixel 8 bytes instead, at the same
// tally index, the three channel sums in bits 16k to 16k + 15 and the sample count in the top 16
// bits (5 x 255 fits in 16 bits).
using FiveTally = std::uint64_t;
inline constexpr unsigned kFiveCountShift = 48;

// The tallies are zeroed a few engine columns at a time, just before the warp first reaches them,
// so that they are still in the cache when it does rather than written back long before; the
// columns that no later sample reaches are averaged while their tallies still are. Columns are
// zeroed and averaged in warp order (DestinationAxes::InOrder): the k-th column in that order has
// place k. Only the columns in between are in flight: when few enough of them can be (a smooth
// grid), their tallies are a ring of ringColumns (a power of two) columns, place k on tallies
// (k mod ringColumns) x rows onwards, which stays in the cache; otherwise ringColumns is the column
// count and place k on tallies k x rows onwards.
struct PixelSums {
    std::unique_ptr<LaneQuad[]> tallies;      // under "Bilinear"
    std::unique_ptr<FiveTally[]> fiveTallies; // under "Nearest"
    DestinationAxes axes{0, 0, DestinationAxes::ColumnAxis::Horizontal, false};
    std::size_t columnTallies = 0; // tallies per engine column: its rows
    std::size_t ringColumns = 0;
    std::size_t columnMask = 0;      // ringColumns - 1 for a ring, else all ones
    std::size_t zeroedColumns = 0;   // places from averagedColumns to zeroedColumns - 1 are ready
    std::size_t averagedColumns = 0; // places 0 to averagedColumns - 1 are written out
    std::unique_ptr<SpillRecord[]> spills; // pixels by place x rows + row
    std::size_t spillCount = 0;
    std::size_t spillCapacity = 0;
    // Under "Nearest": one bit per tally, set once the pixel holds its five samples.
    std::unique_ptr<std::uint64_t[]> complete;
};

// The first tally of the column in place k.
inline std::size_t PlaceStart(const PixelSums& sums, std::size_t place) {
    return (place & sums.columnMask) * sums.columnTallies;
}

// The first tally of engine column c.
inline std::size_t ColumnStart(const PixelSums& sums, std::size_t column) {
    return PlaceStart(sums, sums.axes.InOrder(column));
}

inline constexpr std::size_t kNoTally = static_cast<std::size_t>(-1);

// Sets the tally's bit when `complete` holds, without a branch.
inline void MarkComplete(std::uint64_t* bits, std::size_t tally, bool complete = true) {
    bits[tally / 64] |= std::uint64_t{complete} << (tally % 64);
}

// NextIncomplete over more than 64 tallies.
std::size_t NextIncompleteFar(const std::uint64_t* bits, std::size_t from, std::size_t to);

// The first tally from `from` up to `to` (inclusive) that is not complete, or kNoTally. Up to 64
// tallies (nearly always) come from two words read without a branch; a spare word follows the last.
inline std::size_t NextIncomplete(const std::uint64_t* bits, std::size_t from, std::size_t to) {
    if (to - from >= 64) {
        return NextIncompleteFar(bits, from, to);
    }
    const std::size_t word = from / 64;
    const unsigned bit = from % 64;
    const std::uint64_t low = ~bits[word] >> bit;
    const std::uint64_t high = (~bits[word + 1] << 1) << (63u - bit);
    const std::uint64_t open = (low | high) & (~std::uint64_t{0} >> (63u - (to - from)));
    return open != 0 ? from + static_cast<std::size_t>(std::countr_zero(open)) : kNoTally;
}

// PreviousIncomplete over more than 64 tallies.
std::size_t PreviousIncompleteFar(const std::uint64_t* bits, std::size_t from, std::size_t to);

// The last tally from `from` down to `to` (inclusive) that is not complete, or kNoTally. Up to 64
// tallies (nearly always) come from two words read without a branch, tally from - i in bit 63 - i.
inline std::size_t PreviousIncomplete(const std::uint64_t* bits, std::size_t from, std::size_t to) {
    if (from - to >= 64) {
        return PreviousIncompleteFar(bits, from, to);
    }
    const std::size_t word = from / 64;
    const unsigned bit = from % 64;
    const std::uint64_t high = ~bits[word] << (63u - bit);
    // Below the first word the tally's own word is read again: those bits lie below `to` and are
    // masked out.
    const std::uint64_t low = (~bits[word - (word != 0 ? 1u : 0u)] >> 1) >> bit;
    const std::uint64_t open = (high | low) & (~std::uint64_t{0} << (63u - (from - to)));
    return open != 0 ? from - static_cast<std::size_t>(std::countl_zero(open)) : kNoTally;
}

// The bytes AllocatePixelSums takes for tallyCount tallies (ringColumns x H) and at most
// sampleCount samples; spills are only ever needed when a pixel can take more than five samples.
std::uint64_t PixelSumsBytes(std::uint64_t tallyCount, std::uint64_t sampleCount,
                             bool limitToFiveSamples);

// Tallies for ringColumns (the column count, or a power of two below it) engine columns of these
// axes, none of them ready yet. False when the memory cannot be had.
bool AllocatePixelSums(PixelSums& sums, const DestinationAxes& axes, std::uint32_t ringColumns,
                       std::uint64_t sampleCount, bool limitToFiveSamples);

// Makes the tallies of the places below placeEnd (at most the column count) ready.
void ZeroColumns(PixelSums& sums, std::size_t placeEnd) noexcept;

// Makes the tallies of engine columns lowest to highest ready (those from the column count on lie
// outside and have none), all 0 until the warp adds to them: where columns rise every column up to
// highest, where they fall every one down to lowest. Every tally must be made ready before it is
// read or added to, and, in a ring, no column may be made ready while the one ringColumns places
// before it is not yet averaged.
inline void PrepareColumns(PixelSums& sums, std::size_t lowest, std::size_t highest) noexcept {
    const std::size_t count = sums.axes.ColumnCount();
    const std::size_t placeEnd =
        sums.axes.ColumnsFall() ? count - std::min(lowest, count) : std::min(highest + 1u, count);
    if (placeEnd > sums.zeroedColumns) {
        ZeroColumns(sums, placeEnd);
    }
}

// Moves a tally whose count lane passed 2^31 (its total `tally`) into a spill record.
void SpillPixel(PixelSums& sums, std::size_t tallyIndex, lanes::Int4 tally);

// Adds a run of at most kLongestRun samples, given as the lane-wise sums of its input pixels with
// kCountUnit per sample in the last lane, to a tally (or the tally of a pixel).
inline void AddRunTo(PixelSums& sums, LaneQuad* tally, lanes::Int4 run) {
    const lanes::Int4 total = lanes::Add(LoadQuad(tally), run);
    if ((lanes::SignBits(total) & kCountLaneSign) != 0) {
        SpillPixel(sums, static_cast<std::size_t>(tally - sums.tallies.get()), total);
        return;
    }
    StoreQuad(tally, total);
}

inline void AddRun(PixelSums& sums, std::size_t pixel, lanes::Int4 run) {
    AddRunTo(sums, sums.tallies.get() + pixel, run);
}

// Writes the output bytes of the columns in places averagedColumns to placeEnd - 1 (at most the
// column count), which no sample reaches any more: each pixel's truncated averages over all it
// gathered, spills included (0 where no sample arrived), rows in reverse order.
void WriteAverages(PixelSums& sums, std::size_t placeEnd, std::uint8_t* output);

} // namespace qor
