#pragma once

#include "QORPlugin.h"

#include <cstdint>
#include <string>

namespace qorwarp {

struct Dimensions {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Reads "WIDTHxHEIGHT" (such as "800x480"; "X" and "*" are taken too) with both values from minimum
// to maximum. Throws ToolError naming the option and showing the example otherwise.
Dimensions ParseDimensions(const std::string& text, const std::string& option,
                           std::uint32_t minimum, std::uint32_t maximum, const char* example);

// The limit of a PGU side: up to 2^21 pixels the warp's sampling loop ends.
inline constexpr std::uint32_t kLargestPguSide = QOR_MAX_PGU_SIDE;

// A PGU resolution option (--pgu): each side from 1 to 2^21, 3 x width x height below 2^32.
Dimensions ParsePguOption(const std::string& text);

} // namespace qorwarp
