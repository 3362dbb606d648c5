#pragma once

#include "plugin/plugin_state.h"

#include <cstdint>

namespace qor {

// Before every warp: 11 when neither DriverHeight nor RotationMirror was ever set (both flags words
// 0); otherwise, when either was set anew since the last selection, the search by the new values,
// and on success SelectedSection takes the section found (255 for none) and the new-value bits are
// cleared. 12 when both are new and pick different sections; nothing changes then.
std::uint32_t SelectSection(PluginState& state);

} // namespace qor
