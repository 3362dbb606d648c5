#pragma once

#include "warp/fast/pixel_sums.h"
#include "warp/inlining.h"

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qor {

// The bitmap of complete pixels read from any byte on, so that one unaligned load of a word gives
// the bits of up to kOneLoadTallies tallies from any tally on (a spare word follows the last).
inline constexpr unsigned kTalliesPerWord = 64;
inline constexpr unsigned kTalliesPerByte = 8;
inline constexpr unsigned kOneLoadTallies = kTalliesPerWord - (kTalliesPerByte - 1u);
static_assert(std::endian::native == std::endian::little, "tally t is bit t % 8 of byte t / 8");

// The tallies low to low + span (span below kOneLoadTallies) whose pixels still take samples,
// tally low + i in bit i.
QOR_IN_LINE std::uint64_t OpenTallies(const std::uint64_t* complete, std::size_t low,
                                      std::size_t span) {
    assert(span < kOneLoadTallies);
    std::uint64_t bits;
    std::memcpy(&bits, reinterpret_cast<const unsigned char*>(complete) + low / kTalliesPerByte,
                sizeof bits);
    return ~(bits >> (low % kTalliesPerByte)) &
           (~std::uint64_t{0} >> (kTalliesPerWord - 1u - span));
}

// The first tally from `from` on to `to` (inclusive), rising (kRising) or falling, whose pixel
// still takes samples, or kNoTally.
template <bool kRising>
QOR_IN_LINE std::size_t NextOpenTally(const std::uint64_t* complete, std::size_t from,
                                      std::size_t to) {
    const std::size_t span = kRising ? to - from : from - to;
    if (span >= kOneLoadTallies) {
        return kRising ? NextIncomplete(complete, from, to)
                       : PreviousIncomplete(complete, from, to);
    }
    const std::uint64_t open = OpenTallies(complete, kRising ? from : to, span);
    if (open == 0) {
        return kNoTally;
    }
    return kRising ? from + static_cast<std::size_t>(std::countr_zero(open))
                   : to + (kTalliesPerWord - 1u) - static_cast<std::size_t>(std::countl_zero(open));
}

} // namespace qor
