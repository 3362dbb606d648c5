#include "warp/float_environment.h"

#include <cfenv>

#if defined(__SSE2__) || defined(_M_X64)
#include <xmmintrin.h>
#define QOR_FLOAT_CONTROL_MXCSR 1
#elif defined(__aarch64__)
#define QOR_FLOAT_CONTROL_FPCR 1
#endif

namespace qor {
namespace {

#if defined(QOR_FLOAT_CONTROL_MXCSR)
// MXCSR: all exceptions masked, round to nearest, flush-to-zero and denormals-are-zero off, flags
// clear.
constexpr std::uint64_t kStandardControl = 0x1F80u;

std::uint64_t ReadControl() {
    return _mm_getcsr();
}

void WriteControl(std::uint64_t control) {
    _mm_setcsr(static_cast<unsigned>(control));
}
#elif defined(QOR_FLOAT_CONTROL_FPCR)
// FPCR: round to nearest, flush-to-zero and default-NaN off, no exception trapped, half precision
// in the IEEE format.
constexpr std::uint64_t kStandardControl = 0;

std::uint64_t ReadControl() {
    std::uint64_t control;
    __asm__ __volatile__("mrs %0, fpcr" : "=r"(control));
    return control;
}

void WriteControl(std::uint64_t control) {
    __asm__ __volatile__("msr fpcr, %0" : : "r"(control));
}
#else
// Elsewhere only the rounding mode is known to the standard library.
constexpr std::uint64_t kStandardControl = 0;

std::uint64_t ReadControl() {
    return kStandardControl;
}

void WriteControl(std::uint64_t) {}
#endif

} // namespace

ScopedStandardFloatingPoint::ScopedStandardFloatingPoint() noexcept
    : hostControl_(ReadControl()), hostRounding_(std::fegetround()) {
    WriteControl(kStandardControl);
    std::fesetround(FE_TONEAREST);
}

ScopedStandardFloatingPoint::~ScopedStandardFloatingPoint() {
    std::fesetround(hostRounding_);
    WriteControl(hostControl_);
}

} // namespace qor
