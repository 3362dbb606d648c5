#pragma once

#include "warping/warping_data.h"

#include <cstdint>
#include <optional>

namespace qor {

// The index that marks a search that found no section.
inline constexpr std::uint32_t kNoSectionFound = 255;

struct SectionSearchResult {
    std::uint32_t status = 0; // 0, or 12 when the height and the rotation pick different sections
    std::uint32_t section = kNoSectionFound;
};

// Index of the first section whose label is nearest to the value in single precision, or 255 when
// no distance is below the largest float (no sections, a NaN or infinite value). Reads no entry
// beyond the list, whatever the announced count.
std::uint32_t FindNearestSection(const std::vector<float>& labels, std::uint32_t sectionCount,
                                 float value);

// Searches by the driver height and the mirror rotation that are given (new since the last
// selection) and combines the two indices; at least one of them is given.
SectionSearchResult SearchSection(const WarpingData& data, std::optional<double> driverHeight,
                                  std::optional<double> mirrorRotation);

} // namespace qor
