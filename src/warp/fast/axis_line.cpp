#include "warp/fast/axis_line.h"

namespace qor {
namespace {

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

} // namespace

std::uint32_t SearchBoundary(const AxisLine& line, const float* ty, std::uint32_t first,
                             std::uint32_t end, float target, std::uint32_t guess) {
    if (line.rising) {
        return FirstHolding(first, end, guess,
                            [&](std::uint32_t k) { return line.At(ty[k]) >= target; });
    }
    return FirstHolding(first, end, guess,
                        [&](std::uint32_t k) { return line.At(ty[k]) < target; });
}

} // namespace qor
