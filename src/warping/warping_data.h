#pragma once

#include <cstdint>
#include <vector>

namespace qor {

// One section's grid: two PGU pixel positions per grid point (horizontal, then vertical), points
// row after row, GridColumns points to a row.
using WarpGrid = std::vector<std::uint32_t>;

// The content of a warping file. Sections are the entries at one index of the three lists.
struct WarpingData {
    std::uint32_t SectionCount = 0;
    std::uint32_t GridColumns = 0;
    std::uint32_t GridRows = 0;
    std::vector<float> MirrorRotations;
    std::vector<float> DriverHeights;
    std::vector<WarpGrid> Grids;
};

// Empties the three lists; the counts keep their values.
void ClearWarpingData(WarpingData& data) noexcept;

} // namespace qor
