#include "warp/fast/column_pixels.h"

#include "warp/fast/input_pixels.h"

#include "warp/fast/vector/lanes.h"

#include <new>

namespace qor {

std::uint64_t ColumnPixelsBytes(const WarpInputs& inputs) {
    return kColumnsReadTogether * std::uint64_t{InputRowRunCapacity(inputs)} *
           sizeof(std::uint64_t);
}

bool AllocateColumnPixels(ColumnPixels& pixels, const WarpInputs& inputs) {
    pixels.runCapacity = InputRowRunCapacity(inputs);
    pixels.tables.reset(new (std::nothrow)
                            std::uint64_t[std::size_t{kColumnsReadTogether} * pixels.runCapacity]);
    return pixels.tables != nullptr;
}

void SelectColumnPixels(ColumnPixels& pixels, const SampleRows& rows, const WarpInputs& in,
                        std::uint32_t ix) {
    std::uint64_t* const tables = pixels.tables.get();
    const std::size_t capacity = pixels.runCapacity;
    const std::uint32_t place = PlaceInBlock(pixels.block, ix, in.inputWidth, [&](auto columns) {
        constexpr std::uint32_t kColumns = decltype(columns)::value;
        ForEachRunPixel<kColumns>(
            rows, in, ix,
            [&](std::uint32_t r, std::uint32_t, std::uint32_t c, std::uint32_t bytes) {
                // Each byte widened to 16 bits.
                lanes::StoreWidenedBytes(tables + c * capacity + r, bytes);
            });
    });
    pixels.pixel = tables + place * capacity;
    pixels.ix = ix;
}

} // namespace qor
