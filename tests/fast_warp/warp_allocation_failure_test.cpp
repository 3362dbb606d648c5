// Each allocation of a warp failing in turn: the fast engine, the dispatching entry, the reference
// warp and a frame sequence's footprint (built, then gathered) either report the working memory
// missing (15) with the output untouched, or, where they can do without what they could not have,
// give the reference warp's bytes. The engines take their memory with the non-throwing `new`, which
// this program replaces by one that can be told to fail its n-th call (its own program: the
// replacement holds for the whole process).
#include "QORPlugin.h"
#include "warp/fast/fast_warp.h"
#include "warp/reference_warp.h"
#include "warp_engines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

// The call of the non-throwing `new` that fails (counted from 0), or -1 for none.
long gFailingCall = -1;
long gCalls = 0;

void* Allocate(std::size_t size) noexcept {
    if (gFailingCall >= 0 && gCalls++ == gFailingCall) {
        return nullptr;
    }
    return std::malloc(size == 0 ? 1 : size);
}

} // namespace

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}

// Every other form allocates with malloc as well, so that each delete frees what it is given.
void* operator new(std::size_t size) {
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}

void* operator new[](std::size_t size) {
    return ::operator new(size);
}

void operator delete(void* memory) noexcept {
    std::free(memory);
}

void operator delete[](void* memory) noexcept {
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace qor {
namespace {

struct AllocationCase {
    const char* name;
    Engine engine;
    std::int32_t algorithm;
};

const AllocationCase kCases[] = {
    {"fast, Nearest", WarpImageByRuns, 0},
    {"fast, Bilinear", WarpImageByRuns, 1},
    {"dispatching, Nearest", WarpImageFast, 0},
    {"dispatching, Bilinear", WarpImageFast, 1},
    {"reference, Nearest", WarpImageReference, 0},
    {"reference, Bilinear", WarpImageReference, 1},
    {"footprint, Nearest", WarpThroughFootprint, 0},
    {"footprint, Bilinear", WarpThroughFootprint, 1},
};

// A gently bent grid over a PGU wide enough that the fast engine keeps only the pixel sums of the
// columns in flight and writes the finished ones early; or over a PGU far narrower than its input,
// whose pixels' boxes outgrow the counts the footprint's build holds in place.
struct Fixture {
    std::vector<std::uint8_t> image;
    std::vector<std::uint32_t> grid;
    WarpInputs inputs;
};

Fixture MakeFixture(std::uint32_t width, std::uint32_t inputWidth) {
    constexpr std::uint32_t kHeight = 40;
    constexpr std::uint32_t kInputHeight = 30;
    constexpr std::uint32_t kColumns = 9;
    constexpr std::uint32_t kRows = 3;
    Fixture fixture;
    fixture.image.resize(std::size_t{3} * inputWidth * kInputHeight);
    for (std::size_t i = 0; i < fixture.image.size(); ++i) {
        fixture.image[i] = static_cast<std::uint8_t>(i * 13u + i / 3u);
    }
    for (std::uint32_t r = 0; r < kRows; ++r) {
        for (std::uint32_t c = 0; c < kColumns; ++c) {
            fixture.grid.push_back(c * (width - 1u) / (kColumns - 1u) + (r == 1 ? 3u : 0u));
            fixture.grid.push_back(r * (kHeight - 1u) / (kRows - 1u) + (c % 2u));
        }
    }
    fixture.inputs = MakeWarpInputs({width, kHeight}, {inputWidth, kInputHeight},
                                    fixture.image.data(), {kColumns, kRows}, fixture.grid.data());
    return fixture;
}

void ExpectEachFailedAllocationReportsFifteenOrIsDoneWithout(const Fixture& fixture) {
    const WarpInputs& inputs = fixture.inputs;
    ASSERT_EQ(0u, CheckWarpInputs(inputs));
    const std::size_t bytes = std::size_t{3} * inputs.pguWidth * inputs.pguHeight;
    for (const AllocationCase& c : kCases) {
        std::vector<std::uint8_t> expected(bytes, 0xAB);
        ASSERT_EQ(0u, WarpImageReference(inputs, c.algorithm, expected.data())) << c.name;
        long failures = 0;
        for (long call = 0;; ++call) {
            std::vector<std::uint8_t> output(bytes, 0x5C);
            gCalls = 0;
            gFailingCall = call;
            const std::uint32_t status = c.engine(inputs, c.algorithm, output.data());
            gFailingCall = -1;
            if (gCalls <= call) {
                // Fewer calls than that: nothing failed, and the warp is whole.
                EXPECT_EQ(0u, status) << c.name;
                EXPECT_EQ(expected, output) << c.name;
                break;
            }
            if (status == 0) {
                EXPECT_EQ(expected, output) << c.name << ", allocation " << call << " failed";
            } else {
                ++failures;
                EXPECT_EQ(std::uint32_t{QOR_STATUS_WARP_ALLOCATION_ERROR}, status)
                    << c.name << ", allocation " << call << " failed";
                EXPECT_EQ(std::vector<std::uint8_t>(bytes, 0x5C), output)
                    << c.name << ", allocation " << call << " failed: the output was touched";
            }
        }
        // Every engine needs some memory it cannot do without.
        EXPECT_GT(failures, 0) << c.name;
    }
}

TEST(WarpAllocationFailure, EachFailedAllocationReportsFifteenOrIsDoneWithout) {
    ExpectEachFailedAllocationReportsFifteenOrIsDoneWithout(MakeFixture(600, 50));
}

TEST(WarpAllocationFailure, EachFailedAllocationReportsFifteenOrIsDoneWithoutWhereBoxesOutgrow) {
    ExpectEachFailedAllocationReportsFifteenOrIsDoneWithout(MakeFixture(12, 80));
}

} // namespace
} // namespace qor
