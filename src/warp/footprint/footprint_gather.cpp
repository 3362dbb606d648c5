#include "warp/fast/vector/lanes.h"
#include "warp/footprint/footprint_records.h"
#include "warp/footprint/warp_footprint.h"
#include "warp/inlining.h"

#include <array>
#include <cassert>
#include <cstddef>
#include <cstring>

namespace qor {

// Every sum is below 2^24 (at most 255 x kFootprintMostSamples), so that it and the count are exact
// single-precision values, and a quotient below an integer k differs from it by at least
// 1 / kFootprintMostSamples, more than half a unit in the last place of k <= 255: the correctly
// rounded quotient truncates to the integer quotient.
static_assert(std::uint64_t{255} * kFootprintMostSamples < (std::uint64_t{1} << 24));
std::uint8_t AverageOfSamples(std::uint32_t sum, std::uint32_t count) {
    assert(count >= 1 && count <= kFootprintMostSamples && sum <= 255u * count);
    return static_cast<std::uint8_t>(static_cast<float>(sum) / static_cast<float>(count));
}

namespace {

using lanes::Int4;

// A PGU pixel's sums are red, green, blue and the count, in the lanes of one Int4; this many pixels
// are averaged and written together.
constexpr std::size_t kPixelsPerStore = 4;
// The pairs of counts of one WidenedBytePairs.
constexpr std::uint32_t kPairsPerLoad = 4;

// The byte offset in the input of each move byte.
std::array<std::ptrdiff_t, kMoveBytes> MoveOffsets(std::size_t rowBytes) {
    std::array<std::ptrdiff_t, kMoveBytes> offsets{};
    for (std::uint32_t byte = 0; byte < offsets.size(); ++byte) {
        const std::int32_t columns = MoveOf(byte & kMoveMask);
        const std::int32_t rows = MoveOf(byte >> kMoveBits);
        offsets[byte] = std::ptrdiff_t{3} * columns +
                        static_cast<std::ptrdiff_t>(rows) * static_cast<std::ptrdiff_t>(rowBytes);
    }
    return offsets;
}

// Row k of a paired box: its pairs of input pixels times their pairs of counts.
template <std::uint32_t kPairs, std::uint32_t kRow>
QOR_IN_LINE Int4 AddRow(Int4 sums, const std::uint8_t* row, const Int4 (&counts)[2]) {
    constexpr std::uint32_t first = kRow * kPairs;
    const Int4 pair = lanes::SpreadLane<first % kPairsPerLoad>(counts[first / kPairsPerLoad]);
    sums = lanes::Add(sums, lanes::MultiplyBySmallFactor(lanes::PixelPairs(row), pair));
    if constexpr (kPairs == 2) {
        constexpr std::uint32_t second = first + 1;
        const Int4 next = lanes::SpreadLane<second % kPairsPerLoad>(counts[second / kPairsPerLoad]);
        sums = lanes::Add(sums,
                          lanes::MultiplyBySmallFactor(lanes::PixelPairs(row + kPairBytes), next));
    }
    return sums;
}

template <std::uint32_t kPairs, std::uint32_t kRows, std::uint32_t... kRow>
QOR_IN_LINE Int4 SumPairedBoxRows(const std::uint8_t* box, std::size_t rowBytes,
                                  const Int4 (&counts)[2],
                                  std::integer_sequence<std::uint32_t, kRow...>) {
    Int4 sums = lanes::Zero();
    ((sums = AddRow<kPairs, kRow>(sums, box + kRow * rowBytes, counts)), ...);
    return sums;
}

// The bytes of a paired box's counts.
constexpr std::size_t PairedCountBytes(std::uint32_t pairs, std::uint32_t rows) {
    return 2 * pairs * rows;
}

// The sums of a paired box at `box` whose counts start at `counts`.
template <std::uint32_t kPairs, std::uint32_t kRows>
QOR_IN_LINE Int4 SumPairedBox(const std::uint8_t* counts, const std::uint8_t* box,
                              std::size_t rowBytes) {
    static_assert(PairedCountBytes(kPairs, kRows) <= 2 * kRecordsTail);
    const Int4 pairs[2] = {lanes::WidenedBytePairs(counts),
                           PairedCountBytes(kPairs, kRows) > kRecordsTail
                               ? lanes::WidenedBytePairs(counts + kRecordsTail)
                               : lanes::Zero()};
    return SumPairedBoxRows<kPairs, kRows>(box, rowBytes, pairs,
                                           std::make_integer_sequence<std::uint32_t, kRows>());
}

// The sums of a column pair at `box` whose two counts start at `counts`.
QOR_IN_LINE Int4 SumColumnPair(const std::uint8_t* counts, const std::uint8_t* box,
                               std::size_t rowBytes) {
    const Int4 pair = lanes::SplatInt(counts[0] | std::uint32_t{counts[1]} << 16);
    return lanes::MultiplyBySmallFactor(lanes::PixelPairs(box, box + rowBytes), pair);
}

// The sums of a row-paired box at `box` whose counts start at `counts`: each pair of rows four
// input pixels of both at a time, their twelve bytes times the pairs of counts of their pixels.
QOR_IN_LINE Int4 SumRowPairedBox(const std::uint8_t* counts, const std::uint8_t* box,
                                 std::size_t rowBytes) {
    constexpr std::size_t kPairOfRowsCountBytes = 2 * kRowPairedColumns;
    Int4 sums[3];
    for (std::uint32_t pair = 0; pair < kRowPairedRows / 2; ++pair) {
        Int4 bytes[3];
        Int4 spread[3];
        lanes::RowPairBytes(box, box + rowBytes, bytes);
        lanes::SpreadOverChannels(lanes::WidenedBytePairs(counts + pair * kPairOfRowsCountBytes),
                                  spread);
        for (int k = 0; k < 3; ++k) {
            const Int4 products = lanes::MultiplyBySmallFactor(bytes[k], spread[k]);
            sums[k] = pair == 0 ? products : lanes::Add(sums[k], products);
        }
        box += 2 * rowBytes;
    }
    static_assert(kRowPairedCountBytes == 16);
    return lanes::ChannelSumsAndCount(sums, lanes::ByteSumsOfHalves(counts));
}

// The sums and the count bytes of a kind the gather's own loop may take.
template <std::uint32_t kCommon>
QOR_IN_LINE Int4 SumCommonKind(const std::uint8_t* counts, const std::uint8_t* box,
                               std::size_t rowBytes) {
    if constexpr (kCommon == kColumnPair) {
        return SumColumnPair(counts, box, rowBytes);
    } else if constexpr (kCommon == kRowPairedBox) {
        return SumRowPairedBox(counts, box, rowBytes);
    } else {
        return SumPairedBox<PairsOfKind(kCommon), RowsOfKind(kCommon)>(counts, box, rowBytes);
    }
}
template <std::uint32_t kCommon> constexpr std::size_t CountBytesOf() {
    if constexpr (kCommon == kColumnPair) {
        return kColumnPairRows;
    } else if constexpr (kCommon == kRowPairedBox) {
        return kRowPairedCountBytes;
    } else {
        return PairedCountBytes(PairsOfKind(kCommon), RowsOfKind(kCommon));
    }
}

// Where the gather stands in the records and in the input, and the sums of the pixel just read.
struct RecordCursor {
    const std::uint8_t* record;
    const std::uint8_t* box; // the origin of the last record with samples
};
// The two positions apart, so that the compiler does not move them as one vector.
struct PixelRead {
    const std::uint8_t* record;
    Int4 sums;
    const std::uint8_t* box;
};

// The sums of a box of any size, its record's head read.
template <class Count>
PixelRead ReadAnyBox(RecordCursor at, std::size_t rowBytes, std::uint32_t width,
                     std::uint32_t height, std::uint16_t count) {
    std::uint32_t sums[3] = {0, 0, 0};
    const std::uint8_t* row = at.box;
    for (std::uint32_t dy = 0; dy < height; ++dy, row += rowBytes) {
        for (std::uint32_t dx = 0; dx < width; ++dx, at.record += sizeof(Count)) {
            Count samples;
            std::memcpy(&samples, at.record, sizeof samples);
            sums[0] += samples * std::uint32_t{row[3 * dx]};
            sums[1] += samples * std::uint32_t{row[3 * dx + 1]};
            sums[2] += samples * std::uint32_t{row[3 * dx + 2]};
        }
    }
    return {at.record, lanes::Ints(sums[0], sums[1], sums[2], count), at.box};
}

// The sums of a box of a kind the gather's own loop may take, its record's head read.
template <std::uint32_t kKind>
QOR_IN_LINE PixelRead ReadKind(RecordCursor at, std::size_t rowBytes) {
    const Int4 sums = SumCommonKind<kKind>(at.record, at.box, rowBytes);
    return {at.record + CountBytesOf<kKind>(), sums, at.box};
}

// The next pixel, of any kind with samples.
PixelRead ReadPixel(RecordCursor at, const std::uint8_t* input, std::size_t rowBytes,
                    const std::ptrdiff_t* moves) {
    const std::uint8_t code = *at.record++;
    const std::uint8_t kind = code & kKindBits;
    assert(kind != kNoSamples);
    if (kind == kAnyBox) {
        std::uint32_t origin;
        std::uint16_t count;
        std::memcpy(&origin, at.record, sizeof origin);
        std::memcpy(&count, at.record + kOriginBytes, sizeof count);
        const std::uint32_t width = at.record[kOriginBytes + sizeof count];
        const std::uint32_t height = at.record[kOriginBytes + sizeof count + 1];
        at.record += kAnyBoxHeadBytes;
        at.box = input + origin;
        return SampleBytes(count) == 1
                   ? ReadAnyBox<std::uint8_t>(at, rowBytes, width, height, count)
                   : ReadAnyBox<std::uint16_t>(at, rowBytes, width, height, count);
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
    case kColumnPair:
        return ReadKind<kColumnPair>(at, rowBytes);
    case kRowPairedBox:
        return ReadKind<kRowPairedBox>(at, rowBytes);
    case PairedKind(1, 1):
        return ReadKind<PairedKind(1, 1)>(at, rowBytes);
    case PairedKind(1, 2):
        return ReadKind<PairedKind(1, 2)>(at, rowBytes);
    case PairedKind(1, 3):
        return ReadKind<PairedKind(1, 3)>(at, rowBytes);
    case PairedKind(1, 4):
        return ReadKind<PairedKind(1, 4)>(at, rowBytes);
    case PairedKind(2, 1):
        return ReadKind<PairedKind(2, 1)>(at, rowBytes);
    case PairedKind(2, 2):
        return ReadKind<PairedKind(2, 2)>(at, rowBytes);
    case PairedKind(2, 3):
        return ReadKind<PairedKind(2, 3)>(at, rowBytes);
    default:
        assert(kind == PairedKind(2, 4));
        return ReadKind<PairedKind(2, 4)>(at, rowBytes);
    }
}

// The averages of four pixels' sums, lane by lane as AverageOfSamples forms each one.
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

namespace {

// The records of `pixels` PGU pixels into the output, four pixels at a time. Most records are of
// one kind with a move (the kind the build padded the boxes to, kCommon): those take a loop
// without a search for their kind.
template <std::uint32_t kCommon, bool kAsksAhead>
const std::uint8_t* GatherRecords(const std::uint8_t* records, std::size_t pixels,
                                  const std::uint8_t* input, std::size_t rowBytes,
                                  const std::int32_t (&rowsAhead)[2], std::uint8_t* output) {
    const std::array<std::ptrdiff_t, kMoveBytes> moves = MoveOffsets(rowBytes);
    // The rows ahead from the line after the box's (farther ahead was slower, measured). Only
    // asked for: the address may lie outside the input.
    constexpr std::ptrdiff_t kLineLead = 64;
    const std::uintptr_t ahead[2] = {
        static_cast<std::uintptr_t>(rowsAhead[0] * static_cast<std::ptrdiff_t>(rowBytes) +
                                    kLineLead),
        static_cast<std::uintptr_t>(rowsAhead[1] * static_cast<std::ptrdiff_t>(rowBytes) +
                                    kLineLead)};
    const std::uint8_t* record = records;
    const std::uint8_t* box = input;
    const auto next = [&]() QOR_IN_LINE_LAMBDA {
        if (*record == kCommon) {
            box += moves[record[1]];
            if constexpr (kAsksAhead) {
                for (const std::uintptr_t bytes : ahead) {
                    lanes::Prefetch(reinterpret_cast<const void*>(
                        reinterpret_cast<std::uintptr_t>(box) + bytes));
                }
            }
            const Int4 sums = SumCommonKind<kCommon>(record + 2, box, rowBytes);
            record += 2 + CountBytesOf<kCommon>();
            return sums;
        }
        if (*record == kNoSamples) {
            ++record;
            return lanes::Ints(0, 0, 0, 1); // counting one, so that the average is 0
        }
        const PixelRead read = ReadPixel({record, box}, input, rowBytes, moves.data());
        record = read.record;
        box = read.box;
        return read.sums;
    };
    Int4 sums[kPixelsPerStore];
    std::size_t pixel = 0;
    for (; pixel + kPixelsPerStore <= pixels; pixel += kPixelsPerStore) {
        // Four pixels without samples, as outside a picture shrunk within the PGU, are written 0 at
        // once. Their four codes are read as one word: a record is at least one byte, and the
        // records end with kRecordsTail more.
        std::uint32_t codes;
        static_assert(kNoSamples == 0 && sizeof codes == kPixelsPerStore &&
                      kPixelsPerStore <= kRecordsTail);
        std::memcpy(&codes, record, sizeof codes);
        if (codes == 0) {
            std::memset(output + 3 * pixel, 0, 3 * kPixelsPerStore);
            record += kPixelsPerStore;
            continue;
        }
        for (Int4& pixelSums : sums) {
            pixelSums = next();
        }
        StoreAverages(output + 3 * pixel, sums);
    }
    if (pixel < pixels) {
        const std::size_t last = pixels - pixel;
        for (std::size_t k = 0; k < kPixelsPerStore; ++k) {
            sums[k] = k < last ? next() : lanes::Ints(0, 0, 0, 1);
        }
        std::uint8_t bytes[3 * kPixelsPerStore];
        StoreAverages(bytes, sums);
        std::memcpy(output + 3 * pixel, bytes, 3 * last);
    }
    return record;
}

using RecordsGather = const std::uint8_t* (*)(const std::uint8_t*, std::size_t, const std::uint8_t*,
                                              std::size_t, const std::int32_t (&)[2],
                                              std::uint8_t*);

template <bool kAsksAhead, std::uint32_t... K>
constexpr std::array<RecordsGather, sizeof...(K)>
MakeRecordsGathers(std::integer_sequence<std::uint32_t, K...>) {
    return {GatherRecords<kPairedBox + K, kAsksAhead>...};
}
// By common kind, from kPairedBox on; without asking for rows ahead, then asking.
constexpr std::array<RecordsGather, kCommonKinds> kRecordsGathers[2] = {
    MakeRecordsGathers<false>(std::make_integer_sequence<std::uint32_t, kCommonKinds>()),
    MakeRecordsGathers<true>(std::make_integer_sequence<std::uint32_t, kCommonKinds>())};

} // namespace

void WarpFootprint::Gather(const std::uint8_t* input, std::uint8_t* output) const {
    assert(Built());
    const std::uint8_t* end = kRecordsGathers[rowsAhead_[0] != 0][commonKind_ - kPairedBox](
        records_.get(), pixels_, input, std::size_t{3} * inputWidth_, rowsAhead_, output);
    static_cast<void>(end);
    assert(end + kRecordsTail == records_.get() + recordBytes_);
}

std::size_t WarpFootprint::KeptBytes() const {
    return Built() ? recordBytes_ : 0;
}

void WarpFootprint::Clear() noexcept {
    records_.reset();
    recordBytes_ = 0;
    pixels_ = 0;
    inputWidth_ = 0;
    commonKind_ = kPairedBox;
    rowsAhead_[0] = 0;
    rowsAhead_[1] = 0;
}

} // namespace qor
