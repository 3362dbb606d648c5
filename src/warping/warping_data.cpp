#include "warping/warping_data.h"

namespace qor {

void ClearWarpingData(WarpingData& data) noexcept {
    // Swapping with empty lists releases the memory, which clear() would keep.
    std::vector<float>().swap(data.MirrorRotations);
    std::vector<float>().swap(data.DriverHeights);
    std::vector<WarpGrid>().swap(data.Grids);
}

} // namespace qor
