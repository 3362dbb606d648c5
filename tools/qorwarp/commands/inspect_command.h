#pragma once

#include <optional>
#include <string>

namespace qorwarp {

struct InspectOptions {
    std::string warping;
    std::optional<std::string> pgu;
    bool json = false;
};

// Prints the header version, the counts, the table of sections and the warnings, as text or JSON.
// Returns 0 for a file that reads, 1 for one that does not (after printing where it broke).
int RunInspect(const InspectOptions& options);

} // namespace qorwarp
