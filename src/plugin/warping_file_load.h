#pragma once

#include "plugin/plugin_state.h"

#include <cstdint>

namespace qor {

// Loads the warping file whose path is element 0 of the WarpingDataPath slot. The file is read
// completely before it replaces the loaded data:
//   9  it cannot be opened (or element 0 is null), or it is malformed or truncated after its
//      header: nothing changes;
//   10 its first line is no known header: the lists are emptied, the counts kept;
//   13 memory ran out: nothing changes.
std::uint32_t LoadWarpingFile(PluginState& state);

} // namespace qor
