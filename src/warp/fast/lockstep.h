#pragma once

#include "warp/fast/axis_line.h"
#include "warp/fast/column_prefix.h"
#include "warp/fast/pixel_sums.h"

#include <cstdint>

namespace qor {

// Neighbouring columns (up to kLockstepLanes) that read one input column, going through one grid
// cell together under "Bilinear". The lanes' Y lines all rise or all fall, and each changes row at
// least once.
struct LockstepGroup {
    const SegmentLines* lines;
    std::uint32_t count;
    std::uint32_t first;
    std::uint32_t end;
};

inline constexpr std::uint32_t kLockstepLanes = 12;

// What the lanes share: the weights across the grid rows per sample, the prefix sums of their
// input column, the pixel sums and the PGU size.
struct LockstepTarget {
    const float* ty;
    const ColumnPrefix* prefix;
    PixelSums* sums;
    std::uint32_t pguWidth;
    std::uint32_t pguHeight;
};

// Adds the group's samples of the segment to the pixel sums, exactly as the reference adds them.
// False (nothing added) when the lanes spread over more destination columns than it keeps slots
// for; the caller then follows each lane on its own.
bool AddLockstep(const LockstepGroup& group, const LockstepTarget& target);

} // namespace qor
