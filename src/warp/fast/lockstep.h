#pragma once

#include "warp/fast/axis_line.h"
#include "warp/fast/column_prefix.h"
#include "warp/fast/pixel_sums.h"

#include <cstdint>

namespace qor {

// The input columns a lockstep group's members read: one, or two neighbouring ones.
inline constexpr std::uint32_t kInputColumns = 2;

// Neighbouring sample columns (the group's members, up to kLockstepMembers) that read one input
// column or two neighbouring ones, going through one grid cell together under "Bilinear". The
// members' Y lines all rise or all fall, and each changes row at least once over the segment
// [first, end).
struct LockstepGroup {
    const SegmentLines* lines;
    std::uint32_t count;
    std::uint32_t first;
    std::uint32_t end;
    std::uint32_t second; // the members reading the second input column, bit by bit
};

inline constexpr std::uint32_t kLockstepMembers = 12;

// What the members share: the weights across the grid rows per sample, the prefix sums of their
// input columns (the first column's again where the group reads one), the pixel sums and the PGU
// size.
struct LockstepTarget {
    const float* ty;
    PrefixTables columns[kInputColumns];
    bool shortRuns; // as in ColumnPrefix
    PixelSums* sums;
    std::uint32_t pguWidth;
    std::uint32_t pguHeight;
};

// Adds the group's samples of the segment to the pixel sums, exactly as the reference adds them: in
// stretches of the segment where its members spread over more destination columns than a group
// keeps slots for. False (nothing added) when they spread that far within a few samples, as where
// neighbouring columns land several destination columns apart; the caller then follows each
// member on its own.
bool AddLockstep(const LockstepGroup& group, const LockstepTarget& target);

} // namespace qor
