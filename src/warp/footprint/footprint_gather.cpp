#include "warp/footprint/footprint_records.h"
#include "warp/footprint/warp_footprint.h"

#include <array>
#include <cassert>
#include <cstring>
#include <utility>

namespace qor {
namespace {

template <class Sample>
void SumBox(const std::uint8_t* samples, const FootprintHeader& header, const std::uint8_t* row,
            std::size_t rowBytes, std::uint32_t (&sums)[3]) {
    for (std::uint32_t dy = 0; dy < header.boxHeight; ++dy, row += rowBytes) {
        for (std::uint32_t dx = 0; dx < header.boxWidth; ++dx, samples += sizeof(Sample)) {
            Sample weight;
            std::memcpy(&weight, samples, sizeof weight);
            sums[0] += weight * std::uint32_t{row[3 * dx]};
            sums[1] += weight * std::uint32_t{row[3 * dx + 1]};
            sums[2] += weight * std::uint32_t{row[3 * dx + 2]};
        }
    }
}

} // namespace

std::uint8_t AverageOfSamples(std::uint32_t sum, std::uint32_t count) {
    assert(count >= 1 && count <= kFootprintMostSamples && sum <= 255u * count);
    if (count < kFootprintReciprocalCounts) {
        return static_cast<std::uint8_t>((sum * kReciprocals[count]) >> 32);
    }
    return static_cast<std::uint8_t>(sum / count);
}

namespace {

// The records of one group of boxes of width W and height H, one byte per sample count.
template <std::uint32_t W, std::uint32_t H>
void GatherFixedBoxes(const std::uint8_t* record, const std::uint8_t* end,
                      const std::uint8_t* input, std::size_t rowBytes, std::uint8_t* output) {
    constexpr std::size_t stride = sizeof(FootprintHeader) + W * H;
    for (; record < end; record += stride) {
        FootprintHeader header;
        std::memcpy(&header, record, sizeof header);
        const std::uint8_t* pixel = input + std::size_t{3} * header.origin;
        std::uint8_t* out = output + std::size_t{3} * header.output;
        if constexpr (W * H == 1) {
            // One input pixel: its samples average to its own value.
            out[0] = pixel[0];
            out[1] = pixel[1];
            out[2] = pixel[2];
        } else {
            const std::uint8_t* samples = record + sizeof header;
            std::uint32_t sums[3] = {0, 0, 0};
            for (std::uint32_t dy = 0; dy < H; ++dy) {
                const std::uint8_t* row = pixel + dy * rowBytes;
                for (std::uint32_t dx = 0; dx < W; ++dx) {
                    const std::uint32_t weight = samples[dy * W + dx];
                    sums[0] += weight * row[3 * dx];
                    sums[1] += weight * row[3 * dx + 1];
                    sums[2] += weight * row[3 * dx + 2];
                }
            }
            const std::uint64_t reciprocal = kReciprocals[header.count];
            out[0] = static_cast<std::uint8_t>((sums[0] * reciprocal) >> 32);
            out[1] = static_cast<std::uint8_t>((sums[1] * reciprocal) >> 32);
            out[2] = static_cast<std::uint8_t>((sums[2] * reciprocal) >> 32);
        }
    }
}

using FixedBoxGather = void (*)(const std::uint8_t*, const std::uint8_t*, const std::uint8_t*,
                                std::size_t, std::uint8_t*);

template <std::uint32_t... K>
constexpr std::array<FixedBoxGather, sizeof...(K)>
MakeFixedBoxGathers(std::integer_sequence<std::uint32_t, K...>) {
    return {GatherFixedBoxes<1 + K / kFootprintFixedBoxSide, 1 + K % kFootprintFixedBoxSide>...};
}
constexpr auto kFixedBoxGathers = MakeFixedBoxGathers(
    std::make_integer_sequence<std::uint32_t, kFootprintFixedBoxSide * kFootprintFixedBoxSide>());

// The records of boxes of any size, one or two bytes per sample count.
void GatherOtherBoxes(const std::uint8_t* record, const std::uint8_t* end,
                      const std::uint8_t* input, std::size_t rowBytes, std::uint8_t* output) {
    while (record < end) {
        FootprintHeader header;
        std::memcpy(&header, record, sizeof header);
        record += sizeof header;
        std::uint32_t sums[3] = {0, 0, 0};
        const std::uint8_t* row = input + std::size_t{3} * header.origin;
        if (SampleBytes(header.count) == 1) {
            SumBox<std::uint8_t>(record, header, row, rowBytes, sums);
        } else {
            SumBox<std::uint16_t>(record, header, row, rowBytes, sums);
        }
        record += std::size_t{header.boxWidth} * header.boxHeight * SampleBytes(header.count);
        std::uint8_t* out = output + std::size_t{3} * header.output;
        for (int k = 0; k < 3; ++k) {
            out[k] = AverageOfSamples(sums[k], header.count);
        }
    }
}

} // namespace

void WarpFootprint::Gather(const std::uint8_t* input, std::uint8_t* output) const {
    assert(Built());
    const std::uint8_t* records = records_.get();
    const std::size_t rowBytes = std::size_t{3} * inputWidth_;
    for (std::size_t band = 0; band < bands_; ++band) {
        const std::uint32_t* starts = groupStarts_.get() + band * kGroups;
        for (std::size_t at = starts[kEmptyGroup]; at < starts[kEmptyGroup + 1];
             at += kEmptyRecordBytes) {
            std::uint32_t pixel;
            std::memcpy(&pixel, records + at, sizeof pixel);
            std::memset(output + std::size_t{3} * pixel, 0, 3);
        }
        for (std::size_t g = 0; g < kFixedBoxGathers.size(); ++g) {
            kFixedBoxGathers[g](records + starts[1 + g], records + starts[2 + g], input, rowBytes,
                                output);
        }
        GatherOtherBoxes(records + starts[kOtherGroup], records + starts[kOtherGroup + 1], input,
                         rowBytes, output);
    }
}

std::size_t WarpFootprint::KeptBytes() const {
    return Built() ? recordBytes_ + (bands_ * kGroups + 1) * sizeof(std::uint32_t) : 0;
}

void WarpFootprint::Clear() noexcept {
    records_.reset();
    recordBytes_ = 0;
    groupStarts_.reset();
    bands_ = 0;
    inputWidth_ = 0;
}

} // namespace qor
