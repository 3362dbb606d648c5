#include "warp/fast/column_pixels.h"

#include "warp/fast/input_pixels.h"

#include "warp/fast/vector/lanes.h"

#include <new>

namespace qor {

std::uint64_t ColumnPixelsBytes(const WarpInputs& inputs) {
    return kPixelTableColumns * std::uint64_t{InputRowRunCapacity(inputs)} * sizeof(std::uint64_t);
}

bool AllocateColumnPixels(ColumnPixels& pixels, const WarpInputs& inputs) {
    pixels.runCapacity = InputRowRunCapacity(inputs);
    pixels.tables.reset(new (std::nothrow)
                            std::uint64_t[std::size_t{kPixelTableColumns} * pixels.runCapacity]);
    return pixels.tables != nullptr;
}

namespace {

// The pixels lanes::StoreWidenedPixels reads at once.
constexpr std::uint32_t kPixelsWidenedTogether = 4;

// The tables of kColumns neighbouring input columns from firstIx (one, or kPixelTableColumns
// read as twelve bytes of each row), in one walk down the input rows the samples read: per run of
// samples on one input row, that row's pixel of each column with each byte widened to 16 bits.
template <std::uint32_t kColumns>
void BuildPixelTables(const SampleRows& rows, const WarpInputs& in, std::uint32_t firstIx,
                      std::uint64_t* tables, std::size_t capacity) {
    static_assert(kColumns == 1 || kColumns % kPixelsWidenedTogether == 0);
    const bool lastColumn = firstIx + 1u == in.inputWidth;
    const bool onlyColumn = in.inputWidth == 1;
    WalkDownInput<kColumns>(
        rows, in, firstIx, [&](std::uint32_t r, const InputRowRun&, const std::uint8_t* row) {
            if constexpr (kColumns == 1) {
                lanes::StoreWidenedBytes(tables + r, PixelBytes(row, lastColumn, onlyColumn));
            } else {
                for (std::uint32_t c = 0; c < kColumns; c += kPixelsWidenedTogether) {
                    std::uint64_t* const table = tables + c * capacity + r;
                    lanes::StoreWidenedPixels(table, table + capacity, table + 2u * capacity,
                                              table + 3u * capacity, row + std::size_t{3} * c);
                }
            }
        });
}

} // namespace

void SelectColumnPixels(ColumnPixels& pixels, const SampleRows& rows, const WarpInputs& in,
                        std::uint32_t ix) {
    std::uint64_t* const tables = pixels.tables.get();
    const std::size_t capacity = pixels.runCapacity;
    const std::uint32_t place = PlaceInBlock<kPixelTableColumns>(
        pixels.block, ix, in.inputWidth, [&](auto columns, std::uint32_t firstIx) {
            BuildPixelTables<decltype(columns)::value>(rows, in, firstIx, tables, capacity);
        });
    pixels.pixel = tables + place * capacity;
    pixels.ix = ix;
}

} // namespace qor
