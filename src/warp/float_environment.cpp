#include "warp/float_environment.h"

#include <cfenv>

#if defined(__SSE2__) || defined(_M_X64)
#include <xmmintrin.h>
#define QOR_HAS_MXCSR 1
#endif

namespace qor {

#ifdef QOR_HAS_MXCSR
namespace {
// All exceptions masked, round to nearest, flush-to-zero and denormals-are-zero off, flags clear.
constexpr unsigned kStandardControl = 0x1F80u;
} // namespace
#endif

ScopedStandardFloatingPoint::ScopedStandardFloatingPoint() noexcept
    : hostControl_(0), hostRounding_(std::fegetround()) {
#ifdef QOR_HAS_MXCSR
    hostControl_ = _mm_getcsr();
    _mm_setcsr(kStandardControl);
#endif
    std::fesetround(FE_TONEAREST);
}

ScopedStandardFloatingPoint::~ScopedStandardFloatingPoint() {
    std::fesetround(hostRounding_);
#ifdef QOR_HAS_MXCSR
    _mm_setcsr(hostControl_);
#endif
}

} // namespace qor
