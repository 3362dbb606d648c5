#pragma once

#include "plugin/plugin_state.h"

#include <cstdint>

namespace qor {

// The part of Run after the section selection and the algorithm check: resolves the six image
// parameters and the selected grid and warps. 11 when an image parameter is not set, 5 when the
// selected section is not loaded, 4 for inputs beyond the limits, 15 when the warp cannot allocate
// its working memory. The output is touched only on success. Warps through the frame sequence,
// which keeps the footprint of a key that comes back.
std::uint32_t RunWarp(PluginState& state, std::int32_t algorithm);

} // namespace qor
