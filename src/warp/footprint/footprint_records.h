#pragma once

#include "warp/footprint/warp_footprint.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace qor {

// The head of a footprint record; the box's samples follow. A pixel no sample reaches has only its
// output pixel.
struct FootprintHeader {
    std::uint32_t output;   // the output pixel: (H - 1 - y) x W + x for PGU pixel (x, y)
    std::uint32_t origin;   // input pixel index (y x input width + x) of the box's top left
    std::uint16_t count;    // the samples the pixel averages
    std::uint8_t boxWidth;  // input columns of the box
    std::uint8_t boxHeight; // input rows of the box
};
static_assert(sizeof(FootprintHeader) == 12);
inline constexpr std::size_t kEmptyRecordBytes = sizeof(std::uint32_t);

// (sum x ceil(2^32 / count)) >> 32 is the integer quotient while sum x (count - 1) < 2^32: the
// product exceeds sum x 2^32 / count by less than 2^32 / count, so the fraction never carries over.
static_assert(std::uint64_t{255} * (kFootprintReciprocalCounts - 1u) *
                  (kFootprintReciprocalCounts - 2u) <
              (std::uint64_t{1} << 32));
constexpr std::array<std::uint64_t, kFootprintReciprocalCounts> MakeReciprocals() {
    std::array<std::uint64_t, kFootprintReciprocalCounts> reciprocals{};
    for (std::uint64_t count = 1; count < kFootprintReciprocalCounts; ++count) {
        reciprocals[count] = ((std::uint64_t{1} << 32) + count - 1u) / count;
    }
    return reciprocals;
}
inline constexpr std::array<std::uint64_t, kFootprintReciprocalCounts> kReciprocals =
    MakeReciprocals();

// One byte per sample count while a pixel averages at most 255 samples, two beyond.
inline std::size_t SampleBytes(std::uint32_t count) {
    return count > 0xFFu ? 2u : 1u;
}

// The group of the pixels no sample reaches and that of the boxes of any size; the fixed boxes lie
// between.
inline constexpr std::size_t kEmptyGroup = 0;
inline constexpr std::size_t kOtherGroup = 1 + kFootprintFixedBoxSide * kFootprintFixedBoxSide;

} // namespace qor
