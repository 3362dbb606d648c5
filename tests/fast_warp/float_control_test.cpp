// The processor's floating-point control around the warp: a host that rounds upward and flushes
// subnormal numbers to zero (as audio and graphics hosts often do) gets the standard state inside
// the scope, round to nearest with subnormals kept, and its own state back on every way out.
// MXCSR on x86-64, FPCR on 64-bit ARM.
#include "warp/float_environment.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>
#include <limits>
#include <stdexcept>

#if defined(__SSE2__) || defined(_M_X64)
#include <xmmintrin.h>
#define QOR_TEST_CONTROL_KNOWN 1
#elif defined(__aarch64__)
#define QOR_TEST_CONTROL_KNOWN 1
#endif

namespace qor {
namespace {

#ifdef QOR_TEST_CONTROL_KNOWN
#if defined(__SSE2__) || defined(_M_X64)
// Rounding upward, flush-to-zero and denormals-are-zero set, exceptions masked.
constexpr std::uint64_t kHostControl = 0x1F80u | 0x4000u | 0x8000u | 0x0040u;
constexpr std::uint64_t kStandardControl = 0x1F80u;
// The exception flags, which any inexact operation sets.
constexpr std::uint64_t kFlags = 0x3Fu;

std::uint64_t ReadControl() {
    return _mm_getcsr();
}

void WriteControl(std::uint64_t control) {
    _mm_setcsr(static_cast<unsigned>(control));
}
#else
// Rounding upward (RMode 01), flush-to-zero (FZ) and default NaN (DN) set.
constexpr std::uint64_t kHostControl = (1u << 22) | (1u << 24) | (1u << 25);
constexpr std::uint64_t kStandardControl = 0;
constexpr std::uint64_t kFlags = 0; // FPCR holds none

std::uint64_t ReadControl() {
    std::uint64_t control;
    __asm__ __volatile__("mrs %0, fpcr" : "=r"(control));
    return control;
}

void WriteControl(std::uint64_t control) {
    __asm__ __volatile__("msr fpcr, %0" : : "r"(control));
}
#endif

// What a few operations give under the current state: a sum just above one (to nearest: one;
// upward: the next float) and a subnormal product (flushed: zero).
struct Observed {
    float sumNearOne;
    float subnormalProduct;
};

Observed Observe() {
    volatile float one = 1.0f;
    volatile float small = 3.0e-8f; // below half a unit in the last place of 1
    volatile float subnormal = std::numeric_limits<float>::denorm_min() * 64.0f;
    volatile float half = 0.5f;
    return {one + small, subnormal * half};
}

class HostFloatingPoint : public ::testing::Test {
  protected:
    void SetUp() override {
        savedControl_ = ReadControl();
        savedRounding_ = std::fegetround();
        std::fesetround(FE_UPWARD);
        WriteControl(kHostControl);
        ASSERT_EQ(kHostControl, ReadControl() & ~kFlags);
        const Observed host = Observe();
        ASSERT_GT(host.sumNearOne, 1.0f) << "the host's upward rounding did not take";
        ASSERT_EQ(0.0f, host.subnormalProduct) << "the host's flush-to-zero did not take";
    }

    void TearDown() override {
        WriteControl(savedControl_);
        std::fesetround(savedRounding_);
    }

    static void ExpectHostStateBack() {
        EXPECT_EQ(kHostControl, ReadControl() & ~kFlags);
        EXPECT_EQ(FE_UPWARD, std::fegetround());
    }

  private:
    std::uint64_t savedControl_ = 0;
    int savedRounding_ = FE_TONEAREST;
};

TEST_F(HostFloatingPoint, TheWarpRoundsToNearestKeepsSubnormalsAndGivesTheHostItsStateBack) {
    {
        const ScopedStandardFloatingPoint standard;
        EXPECT_EQ(kStandardControl, ReadControl() & ~kFlags);
        EXPECT_EQ(FE_TONEAREST, std::fegetround());
        const Observed inside = Observe();
        EXPECT_EQ(1.0f, inside.sumNearOne);
        EXPECT_EQ(std::numeric_limits<float>::denorm_min() * 32.0f, inside.subnormalProduct);
    }
    ExpectHostStateBack();
}

TEST_F(HostFloatingPoint, AnExceptionLeavingTheScopeGivesTheHostItsStateBack) {
    EXPECT_THROW(
        {
            const ScopedStandardFloatingPoint standard;
            throw std::runtime_error("out of the warp");
        },
        std::runtime_error);
    ExpectHostStateBack();
}
#endif

} // namespace
} // namespace qor
