#include "warp/fast/vector/lanes.h"
#include "warp/footprint/footprint_records.h"
#include "warp/footprint/warp_footprint.h"

#include <array>
#include <cassert>
#include <cstddef>
#include <cstring>

#if defined(__GNUC__) || defined(__clang__)
#define QOR_IN_LINE __attribute__((always_inline)) inline
#else
#define QOR_IN_LINE inline
#endif

namespace qor {

std::uint8_t AverageOfSamples(std::uint32_t sum, std::uint32_t count) {
    assert(count >= 1 && count <= kFootprintMostSamples && sum <= 255u * count);
    if (count < kFootprintReciprocalCounts) {
        return static_cast<std::uint8_t>((sum * kReciprocals[count]) >> 32);
    }
    return static_cast<std::uint8_t>(sum / count);
}

namespace {

using lanes::Int4;

// A PGU pixel's sums: red, green, blue and the count, in the lanes of one Int4.
constexpr std::size_t kPixelsPerStore = 4;

// The byte offset in the input of each move byte.
std::array<std::ptrdiff_t, 256> MoveOffsets(std::size_t rowBytes) {
    std::array<std::ptrdiff_t, 256> offsets{};
    for (std::uint32_t byte = 0; byte < offsets.size(); ++byte) {
        // The signed four-bit halves.
        const auto columns = static_cast<std::int32_t>((byte & 0x0Fu) ^ 0x08u) - 8;
        const auto rows = static_cast<std::int32_t>((byte >> 4) ^ 0x08u) - 8;
        offsets[byte] = std::ptrdiff_t{3} * columns +
                        static_cast<std::ptrdiff_t>(rows) * static_cast<std::ptrdiff_t>(rowBytes);
    }
    return offsets;
}

// Row k of a paired box: its pairs of input pixels times their pairs of counts.
template <std::uint32_t kPairs, std::uint32_t kRow>
Int4 AddRow(Int4 sums, const std::uint8_t* row, const Int4 (&counts)[2]) {
    constexpr std::uint32_t first = kRow * kPairs;
    const Int4 pair = lanes::SpreadLane<first % 4>(counts[first / 4]);
    sums = lanes::Add(sums, lanes::MultiplyBySmallFactor(lanes::PixelPairs(row), pair));
    if constexpr (kPairs == 2) {
        constexpr std::uint32_t second = first + 1;
        const Int4 next = lanes::SpreadLane<second % 4>(counts[second / 4]);
        sums = lanes::Add(sums, lanes::MultiplyBySmallFactor(lanes::PixelPairs(row + 6), next));
    }
    return sums;
}

template <std::uint32_t kPairs, std::uint32_t kRows, std::uint32_t... kRow>
Int4 SumPairedBoxRows(const std::uint8_t* box, std::size_t rowBytes, const Int4 (&counts)[2],
                      std::integer_sequence<std::uint32_t, kRow...>) {
    Int4 sums = lanes::Zero();
    ((sums = AddRow<kPairs, kRow>(sums, box + kRow * rowBytes, counts)), ...);
    return sums;
}

// The sums of a paired box whose counts start at `record`; moves the record past them.
template <std::uint32_t kPairs, std::uint32_t kRows>
Int4 SumPairedBox(const std::uint8_t*& record, const std::uint8_t* box, std::size_t rowBytes) {
    static_assert(kPairs * kRows <= 8);
    const Int4 counts[2] = {lanes::WidenedBytePairs(record),
                            kPairs * kRows > 4 ? lanes::WidenedBytePairs(record + 8)
                                               : lanes::Zero()};
    record += 2 * kPairs * kRows;
    return SumPairedBoxRows<kPairs, kRows>(box, rowBytes, counts,
                                           std::make_integer_sequence<std::uint32_t, kRows>());
}

// The sums of a box of any size, input pixel by input pixel; moves the record past it.
template <class Count>
Int4 SumAnyBox(const std::uint8_t*& record, const std::uint8_t* box, std::size_t rowBytes,
               std::uint32_t width, std::uint32_t height) {
    std::uint32_t sums[3] = {0, 0, 0};
    for (std::uint32_t dy = 0; dy < height; ++dy, box += rowBytes) {
        for (std::uint32_t dx = 0; dx < width; ++dx, record += sizeof(Count)) {
            Count count;
            std::memcpy(&count, record, sizeof count);
            sums[0] += count * std::uint32_t{box[3 * dx]};
            sums[1] += count * std::uint32_t{box[3 * dx + 1]};
            sums[2] += count * std::uint32_t{box[3 * dx + 2]};
        }
    }
    return lanes::Ints(sums[0], sums[1], sums[2], 0);
}

// Where the gather stands in the records and in the input: locals of the gather's loop, so that
// they stay in registers.
struct RecordCursor {
    const std::uint8_t* record;
    const std::uint8_t* box; // the origin of the last record with samples
};

// The sums of a box of any size; moves the cursor past its record.
Int4 NextAnyBox(RecordCursor& at, const std::uint8_t* input, std::size_t rowBytes) {
    std::uint32_t origin;
    std::uint16_t count;
    std::memcpy(&origin, at.record, sizeof origin);
    std::memcpy(&count, at.record + kOriginBytes, sizeof count);
    const std::uint32_t width = at.record[kOriginBytes + sizeof count];
    const std::uint32_t height = at.record[kOriginBytes + sizeof count + 1];
    at.record += kAnyBoxHeadBytes;
    at.box = input + origin;
    const Int4 sums = SampleBytes(count) == 1
                          ? SumAnyBox<std::uint8_t>(at.record, at.box, rowBytes, width, height)
                          : SumAnyBox<std::uint16_t>(at.record, at.box, rowBytes, width, height);
    return lanes::Or(sums, lanes::Ints(0, 0, 0, count));
}

// The next pixel's sums and count; a pixel without samples counts one, so that its average is 0.
QOR_IN_LINE Int4 NextSums(RecordCursor& at, const std::uint8_t* input, std::size_t rowBytes,
                          const std::ptrdiff_t* moves) {
    const std::uint8_t code = *at.record++;
    const std::uint8_t kind = code & kKindBits;
    if (kind == kNoSamples) {
        return lanes::Ints(0, 0, 0, 1);
    }
    if (kind == kAnyBox) {
        return NextAnyBox(at, input, rowBytes);
    }
    if ((code & kFullOrigin) != 0) {
        std::uint32_t origin;
        std::memcpy(&origin, at.record, sizeof origin);
        at.record += kOriginBytes;
        at.box = input + origin;
    } else {
        at.box += moves[*at.record++];
    }
    switch (kind) {
    case PairedKind(1, 1):
        return SumPairedBox<1, 1>(at.record, at.box, rowBytes);
    case PairedKind(1, 2):
        return SumPairedBox<1, 2>(at.record, at.box, rowBytes);
    case PairedKind(1, 3):
        return SumPairedBox<1, 3>(at.record, at.box, rowBytes);
    case PairedKind(1, 4):
        return SumPairedBox<1, 4>(at.record, at.box, rowBytes);
    case PairedKind(2, 1):
        return SumPairedBox<2, 1>(at.record, at.box, rowBytes);
    case PairedKind(2, 2):
        return SumPairedBox<2, 2>(at.record, at.box, rowBytes);
    case PairedKind(2, 3):
        return SumPairedBox<2, 3>(at.record, at.box, rowBytes);
    default:
        assert(kind == PairedKind(2, 4));
        return SumPairedBox<2, 4>(at.record, at.box, rowBytes);
    }
}

// The averages of four pixels' sums: single-precision quotients, exact since every sum is below
// 2^24 (at most 255 x kFootprintMostSamples) and a quotient below an integer k differs from it by
// at least 1 / kFootprintMostSamples, more than half a unit in the last place of k <= 255.
static_assert(std::uint64_t{255} * kFootprintMostSamples < (std::uint64_t{1} << 24));
void StoreAverages(std::uint8_t* target, const Int4 (&sums)[kPixelsPerStore]) {
    const lanes::Float4 cells[kPixelsPerStore] = {
        lanes::ToFloats(sums[0]), lanes::ToFloats(sums[1]), lanes::ToFloats(sums[2]),
        lanes::ToFloats(sums[3])};
    lanes::Float4 channels[3];
    lanes::ChannelsInOutputOrder(cells, channels);
    lanes::Float4 counts[3];
    lanes::CountsInOutputOrder(
        lanes::ToFloats(lanes::LastLanes(sums[0], sums[1], sums[2], sums[3])), counts);
    lanes::StoreSaturatedBytes(target, lanes::Truncate(lanes::Divide(channels[0], counts[0])),
                               lanes::Truncate(lanes::Divide(channels[1], counts[1])),
                               lanes::Truncate(lanes::Divide(channels[2], counts[2])));
}

} // namespace

void WarpFootprint::Gather(const std::uint8_t* input, std::uint8_t* output) const {
    assert(Built());
    const std::size_t rowBytes = std::size_t{3} * inputWidth_;
    const std::array<std::ptrdiff_t, 256> moves = MoveOffsets(rowBytes);
    RecordCursor at{records_.get(), input};
    Int4 sums[kPixelsPerStore];
    std::size_t pixel = 0;
    for (; pixel + kPixelsPerStore <= pixels_; pixel += kPixelsPerStore) {
        for (Int4& pixelSums : sums) {
            pixelSums = NextSums(at, input, rowBytes, moves.data());
        }
        StoreAverages(output + 3 * pixel, sums);
    }
    if (pixel < pixels_) {
        const std::size_t last = pixels_ - pixel;
        for (std::size_t k = 0; k < kPixelsPerStore; ++k) {
            sums[k] =
                k < last ? NextSums(at, input, rowBytes, moves.data()) : lanes::Ints(0, 0, 0, 1);
        }
        std::uint8_t bytes[3 * kPixelsPerStore];
        StoreAverages(bytes, sums);
        std::memcpy(output + 3 * pixel, bytes, 3 * last);
    }
    assert(at.record + kRecordsTail == records_.get() + recordBytes_);
}

std::size_t WarpFootprint::KeptBytes() const {
    return Built() ? recordBytes_ : 0;
}

void WarpFootprint::Clear() noexcept {
    records_.reset();
    recordBytes_ = 0;
    pixels_ = 0;
    inputWidth_ = 0;
}

} // namespace qor
