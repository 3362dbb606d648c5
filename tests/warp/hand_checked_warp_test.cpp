// Warps small enough to work out by hand, run through the reference warp and through the engine
// that Run uses.
#include "warp/reference_warp.h"
#include "warp/warp_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace qor {
namespace {

using Engine = std::uint32_t (*)(const WarpInputs&, std::int32_t, std::uint8_t*);

struct Case {
    std::uint32_t pguWidth;
    std::uint32_t pguHeight;
    std::uint32_t inputWidth;
    std::uint32_t inputHeight;
    std::vector<std::uint8_t> input;
    std::uint32_t columns;
    std::uint32_t rows;
    std::vector<std::uint32_t> grid;
};

std::vector<std::uint8_t> Warp(Engine engine, const Case& c, std::int32_t algorithm,
                               std::uint8_t fill = 0xAB) {
    const WarpInputs inputs =
        MakeWarpInputs({c.pguWidth, c.pguHeight}, {c.inputWidth, c.inputHeight}, c.input.data(),
                       {c.columns, c.rows}, c.grid.data());
    EXPECT_EQ(0u, CheckWarpInputs(inputs));
    std::vector<std::uint8_t> output(std::size_t{3} * c.pguWidth * c.pguHeight, fill);
    EXPECT_EQ(0u, engine(inputs, algorithm, output.data()));
    return output;
}

std::uint8_t Channel(const std::vector<std::uint8_t>& image, std::uint32_t width, std::uint32_t x,
                     std::uint32_t y, int k) {
    return image[3 * (std::size_t{y} * width + x) + static_cast<std::size_t>(k)];
}

class HandCheckedWarp : public ::testing::TestWithParam<Engine> {};

// Every sample lands on destination (0, 0), the first pixel of the output's last row.
TEST_P(HandCheckedWarp, CollapsedGridGathersEverySampleOnOnePixel) {
    const Case c{2,
                 2,
                 2,
                 2,
                 {10, 20, 7, 110, 20, 8, 10, 120, 9, 110, 120, 10},
                 2,
                 2,
                 std::vector<std::uint32_t>(8, 0)};
    // Nearest: the first five samples are u = 0, v = 0 to 0.4, all reading input pixel (0, 0).
    EXPECT_EQ((std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 10, 20, 7, 0, 0, 0}),
              Warp(GetParam(), c, 0));
    // Bilinear: 400 samples, 100 from each input pixel; 3400 / 400 = 8.5 truncates to 8.
    EXPECT_EQ((std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 60, 70, 8, 0, 0, 0}),
              Warp(GetParam(), c, 1));
}

// The grid's corners at the PGU's corners: input pixel (x, y) is (60x, 60y, 0), and the picture
// comes out upside down since vertical positions count from the last output row.
TEST_P(HandCheckedWarp, CornerGridMapsTheInputOntoThePgu) {
    Case c{4, 4, 4, 4, {}, 2, 2, {0, 0, 4, 0, 0, 4, 4, 4}};
    for (std::uint8_t y = 0; y < 4; ++y) {
        for (std::uint8_t x = 0; x < 4; ++x) {
            c.input.insert(c.input.end(), {static_cast<std::uint8_t>(60 * x),
                                           static_cast<std::uint8_t>(60 * y), 0});
        }
    }
    const std::uint8_t bilinearFirst[] = {0, 45, 120, 180};
    const std::uint8_t bilinearSecond[] = {180, 120, 45, 0};
    const std::uint8_t nearestFirst[] = {0, 0, 60, 180};
    const std::uint8_t nearestSecond[] = {180, 108, 24, 0};
    const auto bilinear = Warp(GetParam(), c, 1);
    const auto nearest = Warp(GetParam(), c, 0);
    for (std::uint32_t y = 0; y < 4; ++y) {
        for (std::uint32_t x = 0; x < 4; ++x) {
            SCOPED_TRACE(::testing::Message() << "output pixel " << x << ", " << y);
            EXPECT_EQ(bilinearFirst[x], Channel(bilinear, 4, x, y, 0));
            EXPECT_EQ(bilinearSecond[y], Channel(bilinear, 4, x, y, 1));
            EXPECT_EQ(0, Channel(bilinear, 4, x, y, 2));
            EXPECT_EQ(nearestFirst[x], Channel(nearest, 4, x, y, 0));
            EXPECT_EQ(nearestSecond[y], Channel(nearest, 4, x, y, 1));
            EXPECT_EQ(0, Channel(nearest, 4, x, y, 2));
        }
    }
}

// Destination (0, 0) receives the sample columns u < 0.7 and in each the samples v < 0.9, all of
// them reading input pixel (0, 0); destination (2, 2) receives none that read it.
TEST_P(HandCheckedWarp, CornerGridSampleCountsPerPixel) {
    Case c{4, 4, 4, 4, std::vector<std::uint8_t>(48, 0), 2, 2, {0, 0, 4, 0, 0, 4, 4, 4}};
    c.input[0] = 255;
    const auto bilinear = Warp(GetParam(), c, 1);
    // Output pixel (0, 3) is destination (0, 0): 49 samples, all from input pixel (0, 0).
    EXPECT_EQ(255, Channel(bilinear, 4, 0, 3, 0));
    // Output pixel (2, 1) is destination (2, 2): 169 samples, none from input pixel (0, 0).
    EXPECT_EQ(0, Channel(bilinear, 4, 2, 1, 0));
    // Destination (1, 0) takes the twelve sample columns u = 0.7 to 1.8 (nine samples each): three
    // read input column 0 and nine column 1, so 255 x 9 / 12 truncates to 191.
    Case d = c;
    d.input[0] = 0;
    d.input[3] = 255;
    EXPECT_EQ(191, Channel(Warp(GetParam(), d, 1), 4, 1, 3, 0));
}

TEST_P(HandCheckedWarp, SamplesBeyondThePguAreDroppedAndEveryByteIsWritten) {
    const std::uint32_t width = 4;
    // Horizontal values of W + 2 scale beyond W; W + 1 scales to exactly W, which passes the bound
    // but rounds to column W, outside the image: both are dropped.
    for (std::uint32_t horizontal : {width + 2, width + 1}) {
        SCOPED_TRACE(horizontal);
        const Case beyond{width,
                          4,
                          2,
                          2,
                          std::vector<std::uint8_t>(12, 200),
                          2,
                          2,
                          {horizontal, 0, horizontal, 0, horizontal, 1, horizontal, 1}};
        const auto output = Warp(GetParam(), beyond, 1, 0x5A);
        EXPECT_EQ(std::vector<std::uint8_t>(output.size(), 0), output);
    }
    const Case above{
        4, 4, 2, 2, std::vector<std::uint8_t>(12, 200), 2, 2, {0, 5, 1, 5, 0, 5, 1, 5}};
    const auto output = Warp(GetParam(), above, 0, 0x5A);
    EXPECT_EQ(std::vector<std::uint8_t>(output.size(), 0), output);
}

// With a PGU 1012 wide the last sample column has a = 1 - 2^-24: for a two-column grid the upper
// neighbour comes out as column 2, which the grid lacks; the last column stands in for it, so the
// sample lands at the right edge instead of at a point read from outside the grid.
TEST_P(HandCheckedWarp, UpperNeighbourBeyondTheLastColumnIsTheLastColumn) {
    Case c{1012,
           1,
           2024,
           1,
           std::vector<std::uint8_t>(3 * 2024, 0),
           2,
           2,
           {0, 0, 1012, 0, 0, 0, 1012, 0}};
    // Only samples with u from 1011.5 on read input column 2023.
    c.input[3 * 2023] = 200;
    const auto output = Warp(GetParam(), c, 1);
    EXPECT_EQ(0, Channel(output, 1012, 0, 0, 0));
    EXPECT_GT(Channel(output, 1012, 1011, 0, 0), 0);
}

// 4201 x 4201 samples of 255 on one pixel add up beyond 32 bits; the average stays exact.
TEST_P(HandCheckedWarp, AveragesStayExactBeyondThirtyTwoBitSums) {
    const Case c{420, 420, 1, 1, {255, 254, 1}, 2, 2, std::vector<std::uint32_t>(8, 0)};
    const auto output = Warp(GetParam(), c, 1);
    EXPECT_EQ(255, Channel(output, 420, 0, 419, 0));
    EXPECT_EQ(254, Channel(output, 420, 0, 419, 1));
    EXPECT_EQ(1, Channel(output, 420, 0, 419, 2));
    EXPECT_EQ(0, Channel(output, 420, 1, 419, 0));
}

TEST_P(HandCheckedWarp, EmptyPguWritesNothing) {
    for (const auto& [width, height] : {std::pair{0u, 5u}, std::pair{5u, 0u}, std::pair{0u, 0u}}) {
        const std::uint32_t grid[8] = {};
        const WarpInputs inputs = MakeWarpInputs({width, height}, {}, nullptr, {2, 2}, grid);
        ASSERT_EQ(0u, CheckWarpInputs(inputs));
        std::uint8_t untouched = 0x77;
        EXPECT_EQ(0u, GetParam()(inputs, 1, &untouched));
        EXPECT_EQ(0x77, untouched);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, HandCheckedWarp,
                         ::testing::Values(&WarpImageReference, &WarpImage),
                         [](const auto& parameter) {
                             return parameter.index == 0 ? std::string("Reference")
                                                         : std::string("RunEngine");
                         });

} // namespace
} // namespace qor
