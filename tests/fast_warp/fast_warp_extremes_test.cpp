// The fast engine (and a frame sequence's footprint) against the reference warp at the far ends of
// its inputs: grids so wide or tall that single precision no longer tells a grid column (row) from
// the next, a column of samples whose every sample lands on one pixel in a run longer than 2^23
// samples, and an empty PGU.
#include "QORPlugin.h"
#include "first_difference.h"
#include "warp/fast/fast_warp.h"
#include "warp/reference_warp.h"
#include "warp_engines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace qor {
namespace {

constexpr std::int32_t kBothAlgorithms[] = {0, 1};
// The run-by-run engine, the dispatching entry and a frame sequence's footprint.
const std::vector<Engine> kEveryEngine = {WarpImageByRuns, WarpImageFast, WarpThroughFootprint};

// The engines given against the reference under the algorithms given; outputs start from
// different bytes, so a byte left unwritten shows.
template <std::size_t kCount>
void ExpectIdentical(const WarpInputs& inputs, const char* what,
                     const std::int32_t (&algorithms)[kCount], std::vector<Engine> engines) {
    ASSERT_EQ(0u, CheckWarpInputs(inputs)) << what;
    const std::size_t bytes = std::size_t{3} * inputs.pguWidth * inputs.pguHeight;
    for (const std::int32_t algorithm : algorithms) {
        std::vector<std::uint8_t> expected(bytes, 0xAB);
        ASSERT_EQ(0u, WarpImageReference(inputs, algorithm, expected.data())) << what;
        for (const Engine engine : engines) {
            std::vector<std::uint8_t> actual(bytes, 0x5C);
            ASSERT_EQ(0u, engine(inputs, algorithm, actual.data())) << what;
            EXPECT_EQ(std::nullopt, test::FirstDifference(expected, actual))
                << what << ", algorithm " << algorithm;
        }
    }
}

std::vector<std::uint8_t> Gradient(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> image(std::size_t{3} * width * height);
    for (std::size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<std::uint8_t>(i * 29u + i / 7u);
    }
    return image;
}

// A grid of columns x rows points spread evenly over a PGU of width x height, the horizontal
// position from the column's place, the vertical from the row's.
std::vector<std::uint32_t> EvenGrid(std::uint32_t columns, std::uint32_t rows, std::uint32_t width,
                                    std::uint32_t height) {
    std::vector<std::uint32_t> grid(std::size_t{2} * columns * rows);
    for (std::uint32_t r = 0; r < rows; ++r) {
        const auto y = static_cast<std::uint32_t>(std::uint64_t{r} * height / (rows - 1u));
        for (std::uint32_t c = 0; c < columns; ++c) {
            const std::size_t point = std::size_t{r} * columns + c;
            grid[2 * point] = static_cast<std::uint32_t>(std::uint64_t{c} * width / (columns - 1u));
            grid[2 * point + 1] = y;
        }
    }
    return grid;
}

// Beyond 2^24 grid positions apart, a position and the one a grid column (row) further are the
// same float: from about 94 % of the width (height) on, half of the sample columns (rows) find
// both neighbours in one grid column (row), and their weights are not numbers.
constexpr std::uint32_t kIndistinctLines = (std::uint32_t{1} << 24) + (std::uint32_t{1} << 20) + 1u;

TEST(FastWarpExtremes, GridsTooLargeForSinglePrecisionToTellNeighboursApart) {
    const std::vector<std::uint8_t> image = Gradient(23, 19);
    {
        const std::vector<std::uint32_t> grid = EvenGrid(kIndistinctLines, 2, 64, 5);
        ExpectIdentical(
            MakeWarpInputs({64, 5}, {23, 19}, image.data(), {kIndistinctLines, 2}, grid.data()),
            "2^24 + 2^20 + 1 grid columns", kBothAlgorithms, kEveryEngine);
    }
    {
        const std::vector<std::uint32_t> grid = EvenGrid(2, kIndistinctLines, 5, 64);
        ExpectIdentical(
            MakeWarpInputs({5, 64}, {23, 19}, image.data(), {2, kIndistinctLines}, grid.data()),
            "2^24 + 2^20 + 1 grid rows", kBothAlgorithms, kEveryEngine);
    }
}

// A PGU one pixel wide and 900000 high takes 8.5 million samples per column; a grid folded onto
// one pixel puts each column's samples there in one run, more than 2^23 of them, which the
// "Bilinear" sums must add in parts. Ten input columns keep the ten sample columns apart.
TEST(FastWarpExtremes, ARunOfMoreThan2To23SamplesOnOnePixel) {
    const std::vector<std::uint8_t> image = Gradient(10, 3);
    const std::vector<std::uint32_t> grid(8, 0);
    const WarpInputs inputs =
        MakeWarpInputs({1, 900000}, {10, 3}, image.data(), {2, 2}, grid.data());
    // Under "Nearest" a pixel takes five samples and no run is added in parts. The run-by-run
    // engine alone: the reference warp takes most of the time.
    constexpr std::int32_t kBilinear[] = {1};
    ExpectIdentical(inputs, "one pixel gathering every sample", kBilinear, {WarpImageByRuns});
}

// An empty PGU: nothing to warp, no working memory, no byte written.
TEST(FastWarpExtremes, AnEmptyPguNeedsNothingAndGetsNothing) {
    const std::vector<std::uint8_t> image = Gradient(4, 4);
    const std::vector<std::uint32_t> grid = EvenGrid(3, 3, 8, 8);
    for (const auto& [width, height] : {std::pair{0u, 8u}, std::pair{8u, 0u}, std::pair{0u, 0u}}) {
        const WarpInputs inputs =
            MakeWarpInputs({width, height}, {4, 4}, image.data(), {3, 3}, grid.data());
        for (const std::int32_t algorithm : {0, 1}) {
            EXPECT_EQ(0u, FastWarpWorkingBytes(inputs, algorithm)) << width << "x" << height;
            std::uint8_t untouched = 0x77;
            EXPECT_EQ(0u, WarpImageFast(inputs, algorithm, &untouched));
            EXPECT_EQ(0u, WarpImageByRuns(inputs, algorithm, &untouched));
            EXPECT_EQ(0x77, untouched);
        }
    }
}

} // namespace
} // namespace qor
