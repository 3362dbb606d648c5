#pragma once

#include <cstdint>
#include <new>

namespace qor {

// Runs an export's body so that no exception reaches the host: memory running out becomes the
// export's own allocation status, anything else "Unknown error".
template <typename Body>
std::int32_t GuardedExport(std::int32_t allocationStatus, Body body) noexcept {
    try {
        return static_cast<std::int32_t>(body());
    } catch (const std::bad_alloc&) {
        return allocationStatus;
    } catch (...) {
        return 16;
    }
}

} // namespace qor
