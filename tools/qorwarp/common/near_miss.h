#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qorwarp {

// The known name a mistyped one most likely meant: the nearest by edit distance (letters inserted,
// removed, changed or two swapped), when at most two edits and fewer than half its letters away.
std::optional<std::string> NearestName(const std::string& given,
                                       const std::vector<std::string>& known);

} // namespace qorwarp
