#pragma once

// Where two images (or any two runs of bytes) first differ, for tests that hold an output byte for
// byte to another: `EXPECT_EQ(std::nullopt, FirstDifference(expected, actual))` names the byte.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace qor::test {

// The index of the first byte at which a and b differ, the shorter's size where one is a prefix of
// the other, or nothing where they are the same.
inline std::optional<std::size_t> FirstDifference(std::span<const std::uint8_t> a,
                                                  std::span<const std::uint8_t> b) {
    const auto [inA, inB] = std::ranges::mismatch(a, b);
    if (inA == a.end() && inB == b.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(inA - a.begin());
}

} // namespace qor::test
