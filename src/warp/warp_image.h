#pragma once

#include "warp/warp_inputs.h"

#include <cstdint>

namespace qor {

// The warp that Run uses: output identical byte for byte to WarpImageReference. Returns 0, or 15
// when its working memory cannot be allocated (the output is then untouched).
std::uint32_t WarpImage(const WarpInputs& inputs, std::int32_t algorithm, std::uint8_t* output);

} // namespace qor
