#pragma once

#include "warp/warp_inputs.h"

#include <cstdint>

namespace qor {

// The warp written straightforwardly, operation by operation, one sample after another: the
// reference every faster engine must match byte for byte. Algorithm 0 ("Nearest") lets each output
// pixel average its first five samples, any other value ("Bilinear") all of them. Writes all
// 3 x pguWidth x pguHeight bytes of the output, rows in reverse order. Returns 0, or 15 when its
// working memory cannot be allocated (the output is then untouched). The inputs must have passed
// CheckWarpInputs.
std::uint32_t WarpImageReference(const WarpInputs& inputs, std::int32_t algorithm,
                                 std::uint8_t* output);

} // namespace qor
