#pragma once

#include <cstdint>
#include <cstring>

namespace qor {

// Neighbouring input columns whose tables are built together, row by row: the pixels of one input
// row share its cache lines, while a column's rows lie a whole input row apart.
inline constexpr std::uint32_t kColumnsReadTogether = 4;

// How many columns from ix on are read together: four where a fifth follows them, so that each
// pixel can be read with the byte after it, else one.
inline std::uint32_t ColumnsReadTogether(std::uint32_t ix, std::uint32_t inputWidth) {
    return inputWidth - ix > kColumnsReadTogether ? kColumnsReadTogether : 1u;
}

// The three channel bytes of the pixel at `pixel` in the low bytes of a 32-bit word, read as one
// word (little-endian on every target) with the byte after it, the next pixel's; in the last
// column of the input with the byte before it, and in a one-pixel-wide input byte by byte.
inline std::uint32_t PixelBytes(const std::uint8_t* pixel, bool lastColumn, bool onlyColumn) {
    std::uint32_t word = 0;
    if (!lastColumn) {
        std::memcpy(&word, pixel, sizeof word);
        return word & 0xFFFFFFu;
    }
    if (!onlyColumn) {
        std::memcpy(&word, pixel - 1, sizeof word);
        return word >> 8;
    }
    return std::uint32_t{pixel[0]} | std::uint32_t{pixel[1]} << 8 | std::uint32_t{pixel[2]} << 16;
}

} // namespace qor
