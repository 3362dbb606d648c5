/*
 * Forwards the warp unchanged to WarpImageFast and returns its status.
 */
#include "warp/warp_image.h"

#include "warp/fast/fast_warp.h"

namespace qor {

std::uint32_t WarpImage(const WarpInputs& inputs, std::int32_t algorithm, std::uint8_t* output) {
    return WarpImageFast(inputs, algorithm, output);
}

} // namespace qor
