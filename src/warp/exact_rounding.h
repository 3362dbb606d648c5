#pragma once

#include <cstdint>

namespace qor {

// Floor, truncation and rounding of floats to integers, written out exactly so that no runtime
// library's approximation (some round 0.49999997 up to 1) can change a destination pixel. Valid for
// magnitudes below 2^62; the warp's values stay below 2^32.

inline std::int64_t TruncateToInteger(float z) {
    return static_cast<std::int64_t>(z);
}

inline std::int64_t FloorToInteger(float z) {
    const std::int64_t truncated = static_cast<std::int64_t>(z);
    return static_cast<float>(truncated) > z ? truncated - 1 : truncated;
}

// Halves go away from zero: 0.5 gives 1, 2.5 gives 3, -0.5 gives -1.
inline std::int64_t RoundHalfAwayFromZero(float z) {
    const std::int64_t truncated = static_cast<std::int64_t>(z);
    const float fraction = z - static_cast<float>(truncated); // exact
    if (fraction >= 0.5f) {
        return truncated + 1;
    }
    if (fraction <= -0.5f) {
        return truncated - 1;
    }
    return truncated;
}

} // namespace qor
