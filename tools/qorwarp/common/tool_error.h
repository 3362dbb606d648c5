#pragma once

#include <stdexcept>

namespace qorwarp {

// A failure the user can act on; its message says what went wrong and what to do. main() prints it
// and exits with status 1.
struct ToolError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A command line that cannot be run as given (a missing or malformed value, options that do not go
// together). main() prints it and exits with status 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

} // namespace qorwarp
