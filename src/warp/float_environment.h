#pragma once

#include <cstdint>

namespace qor {

// Holds the standard floating-point state for its lifetime (round to nearest, no flush-to-zero, no
// denormals-are-zero, exceptions masked) and gives the host its own state back on every way out:
// the host's settings must not change a single output byte.
class ScopedStandardFloatingPoint {
  public:
    ScopedStandardFloatingPoint() noexcept;
    ~ScopedStandardFloatingPoint();
    ScopedStandardFloatingPoint(const ScopedStandardFloatingPoint&) = delete;
    ScopedStandardFloatingPoint& operator=(const ScopedStandardFloatingPoint&) = delete;

  private:
    std::uint64_t hostControl_; // MXCSR on x86-64, FPCR on 64-bit ARM
    int hostRounding_;
};

} // namespace qor
