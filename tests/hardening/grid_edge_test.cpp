// The upper neighbour at the grid's edge. With a PGU side of 1012 the last sample has a (or b)
// = 1 - 2^-24, so that for a grid of two columns (rows) the upper neighbour comes out as column
// (row) 2, which the grid lacks. The last column (row) stands in for it in the point fetch and in
// the weight's denominator alike: the sample lands at the far edge, beside its neighbours. Read
// from outside the grid, the sanitizer suite would report it; a denominator of 2 would halve the
// weight and drop the input's far edge in the middle of the PGU.
#include "warp/reference_warp.h"
#include "warp/warp_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

namespace qor {
namespace {

using Engine = std::uint32_t (*)(const WarpInputs&, std::int32_t, std::uint8_t*);

constexpr std::uint32_t kSide = 1012;
constexpr std::uint8_t kEdge[3] = {200, 100, 50};

class GridEdge : public ::testing::TestWithParam<std::tuple<Engine, bool, std::int32_t>> {};

TEST_P(GridEdge, TheLastColumnOrRowStandsInForTheUpperNeighbour) {
    const auto [engine, acrossRows, algorithm] = GetParam();
    // A PGU of 1 x 1012 (or 1012 x 1) over an input twice as long whose last four lines carry the
    // colour; the grid maps the input's length linearly onto the PGU's.
    std::vector<std::uint8_t> input(std::size_t{3} * 2 * kSide, 0);
    for (std::uint32_t line = 2 * kSide - 4; line < 2 * kSide; ++line) {
        for (std::uint32_t k = 0; k < 3; ++k) {
            input[3 * line + k] = kEdge[k];
        }
    }
    const std::vector<std::uint32_t> grid =
        acrossRows ? std::vector<std::uint32_t>{0, 0, 0, 0, 0, kSide, 0, kSide}
                   : std::vector<std::uint32_t>{0, 0, kSide, 0, 0, 0, kSide, 0};
    const ImageSize pgu = acrossRows ? ImageSize{1, kSide} : ImageSize{kSide, 1};
    const ImageSize inputSize = acrossRows ? ImageSize{1, 2 * kSide} : ImageSize{2 * kSide, 1};
    const WarpInputs inputs = MakeWarpInputs(pgu, inputSize, input.data(), {2, 2}, grid.data());
    ASSERT_EQ(0u, CheckWarpInputs(inputs));
    std::vector<std::uint8_t> output(std::size_t{3} * kSide, 0xAB);
    ASSERT_EQ(0u, engine(inputs, algorithm, output.data()));

    // Position p along the PGU: output column p, or vertical position p (output row 1011 - p).
    for (std::uint32_t p = 0; p < kSide; ++p) {
        const std::uint32_t pixel = acrossRows ? kSide - 1 - p : p;
        for (std::uint32_t k = 0; k < 3; ++k) {
            const std::uint8_t value = output[3 * pixel + k];
            if (p >= kSide - 2) {
                ASSERT_EQ(kEdge[k], value) << "position " << p;
            } else if (p < kSide - 3) {
                ASSERT_EQ(0, value) << "position " << p;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, GridEdge,
                         ::testing::Combine(::testing::Values(&WarpImageReference, &WarpImage),
                                            ::testing::Bool(), ::testing::Values(0, 1)),
                         [](const ::testing::TestParamInfo<GridEdge::ParamType>& row) {
                             return std::string(std::get<0>(row.param) == &WarpImageReference
                                                    ? "Reference"
                                                    : "Run") +
                                    (std::get<1>(row.param) ? "AcrossRows" : "AcrossColumns") +
                                    (std::get<2>(row.param) == 0 ? "Nearest" : "Bilinear");
                         });

} // namespace
} // namespace qor
