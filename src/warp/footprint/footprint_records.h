#pragma once

#include "warp/footprint/warp_footprint.h"

#include <cstddef>
#include <cstdint>

namespace qor {

inline constexpr std::uint32_t kMostPairs = 2;

// The records, one per PGU pixel in the order of the output image (its rows from the PGU's top
// row down, each from x = 0), so that a record does not name its pixel. A record starts with its
// code: the low bits its kind, the top bit whether the box's origin (its top-left input pixel)
// follows in full, as the byte offset of that pixel in the input (4 bytes), or as one byte of
// moves from the origin of the last record with samples (the first starts from input pixel
// (0, 0)): the column move in the low four bits, the row move in the high four, each from -8 to 7.
//
// - kNoSamples: the code alone; the pixel is written 0.
// - kPairedBox + (pairs - 1) x kFootprintPairedRows + (rows - 1): a box of 2 x pairs input columns
//   (pairs 1 or 2) and `rows` input rows (1 to kFootprintPairedRows), every input pixel read by at
//   most 255 samples: the origin, then the counts of the box's input pixels row after row, one
//   byte each. The count the pixel averages is their sum.
// - kColumnPair: a box of one input column and 1 or 2 rows, each input pixel read by at most 255
//   samples: the origin, then the counts of its two rows (the second 0 where the box has one row),
//   one byte each; the two input pixels are gathered as one pair.
// - kRowPairedBox: a box of 4 input columns and kRowPairedRows rows, every input pixel read by at
//   most 255 samples: the origin, then the counts of each pair of rows, one byte each, column after
//   column and in each column the upper row's first; the pairs of rows are gathered one above the
//   other, four input pixels of both rows at a time.
// - kAnyBox: the origin in full, the count (2 bytes), the box's width and height (1 byte each),
//   then each input pixel's count row after row, one byte each while the pixel averages at most
//   255 samples, two beyond.
//
// A paired box, a column pair or a row-paired box may be larger than the input pixels its samples
// read, the others counting 0: the build gives the boxes that fit in the most useful of these kinds
// that kind, so that the gather meets few kinds in turn. Each reads past its input pixels (a byte
// after each pair of them, kRowPairReadsPast after each row of a row-paired box): only a box whose
// reads stay within the input image takes one of them.
enum FootprintKind : std::uint8_t {
    kNoSamples = 0,
    kPairedBox = 1,
    kColumnPair = kPairedBox + kMostPairs * kFootprintPairedRows,
    kRowPairedBox = kColumnPair + 1,
    kAnyBox = kRowPairedBox + 1,
};
// The kinds a gather's own loop may take, from kPairedBox on: the paired ones, kColumnPair and
// kRowPairedBox.
inline constexpr std::uint32_t kCommonKinds = kMostPairs * kFootprintPairedRows + 2;
inline constexpr std::uint32_t kColumnPairRows = 2;
inline constexpr std::uint32_t kRowPairedColumns = 4;
inline constexpr std::uint32_t kRowPairedRows = 4;
inline constexpr std::size_t kRowPairedCountBytes = kRowPairedColumns * kRowPairedRows;
inline constexpr std::uint8_t kKindBits = 0x0F;
inline constexpr std::uint8_t kFullOrigin = 0x80;
static_assert(kAnyBox <= kKindBits && (kKindBits & kFullOrigin) == 0);

inline constexpr std::int32_t kLeastMove = -8;
inline constexpr std::int32_t kMostMove = 7;
inline constexpr std::size_t kOriginBytes = sizeof(std::uint32_t);
inline constexpr std::size_t kAnyBoxHeadBytes = kOriginBytes + sizeof(std::uint16_t) + 2;
// The bytes of a pair of input pixels, and those a paired box reads past its 2 x pairs input
// pixels on each row.
inline constexpr std::size_t kPairBytes = 6;
inline constexpr std::size_t kPairReadsPast = 1;
// The bytes a row of a row-paired box reads from its first input pixel, and those past its 4.
inline constexpr std::size_t kRowPairReadBytes = 16;
inline constexpr std::size_t kRowPairReadsPast = kRowPairReadBytes - 3 * kRowPairedColumns;
// The values of a move byte: one four-bit half for the columns, one for the rows.
inline constexpr std::size_t kMoveBytes = 256;
inline constexpr std::uint32_t kMoveBits = 4;
inline constexpr std::uint32_t kMoveMask = 0x0Fu;
// A paired box's counts are read eight bytes at a time: the records end with this many more.
inline constexpr std::size_t kRecordsTail = 8;

inline constexpr std::uint8_t MoveByte(std::int32_t columns, std::int32_t rows) {
    return static_cast<std::uint8_t>((static_cast<std::uint32_t>(columns) & kMoveMask) |
                                     (static_cast<std::uint32_t>(rows) & kMoveMask) << kMoveBits);
}

// A four-bit half of a move byte as the signed move it holds.
inline constexpr std::int32_t MoveOf(std::uint32_t half) {
    return static_cast<std::int32_t>(half ^ static_cast<std::uint32_t>(-kLeastMove)) + kLeastMove;
}
static_assert(MoveOf(MoveByte(kLeastMove, 0)) == kLeastMove && MoveOf(kMostMove) == kMostMove);

inline constexpr std::uint8_t PairedKind(std::uint32_t pairs, std::uint32_t rows) {
    return static_cast<std::uint8_t>(kPairedBox + (pairs - 1u) * kFootprintPairedRows + rows - 1u);
}

// The pairs and the rows of a paired kind.
inline constexpr std::uint32_t PairsOfKind(std::uint32_t kind) {
    return 1u + (kind - kPairedBox) / kFootprintPairedRows;
}
inline constexpr std::uint32_t RowsOfKind(std::uint32_t kind) {
    return 1u + (kind - kPairedBox) % kFootprintPairedRows;
}
static_assert(PairsOfKind(PairedKind(2, 3)) == 2 && RowsOfKind(PairedKind(2, 3)) == 3);

// One byte per sample count while a pixel averages at most 255 samples, two beyond.
inline std::size_t SampleBytes(std::uint32_t count) {
    return count > 0xFFu ? 2u : 1u;
}

} // namespace qor
