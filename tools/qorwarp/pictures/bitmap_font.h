#pragma once

#include <array>
#include <cstdint>

namespace qorwarp {

// A 5 x 7 pixel font for labels in pictures: digits, capital letters (small letters are drawn as
// capitals) and some punctuation; other characters are drawn as '?'.
inline constexpr int kGlyphWidth = 5;
inline constexpr int kGlyphHeight = 7;

// Five columns, left to right; bit r of a column is pixel row r from the top.
const std::array<std::uint8_t, 5>& GlyphColumns(char character);

} // namespace qorwarp
