// The fast warp's working memory: within 32 bytes per PGU pixel always, and for a smooth grid only
// a few bytes, since the pixel sums are kept just for the PGU columns that samples may still reach.
#include "grid_family.h"
#include "warp/fast/fast_warp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace qor {
namespace {

// A grid of columns x rows points spread evenly over the PGU, each row turned over when asked.
std::vector<std::uint32_t> EvenGrid(std::uint32_t columns, std::uint32_t rows, std::uint32_t width,
                                    std::uint32_t height, bool upright) {
    std::vector<std::uint32_t> grid;
    for (std::uint32_t r = 0; r < rows; ++r) {
        for (std::uint32_t c = 0; c < columns; ++c) {
            grid.push_back(c * (width - 1u) / (columns - 1u));
            const std::uint32_t y = r * (height - 1u) / (rows - 1u);
            grid.push_back(upright ? height - 1u - y : y);
        }
    }
    return grid;
}

double BytesPerPixel(const std::vector<std::uint32_t>& grid, std::uint32_t columns,
                     std::uint32_t rows, std::uint32_t width, std::uint32_t height,
                     std::int32_t algorithm) {
    const WarpInputs inputs =
        MakeWarpInputs({width, height}, {width, height}, nullptr, {columns, rows}, grid.data());
    return static_cast<double>(FastWarpWorkingBytes(inputs, algorithm)) /
           (static_cast<double>(width) * height);
}

TEST(FastWarpMemory, SmoothGridsKeepTheSumsOfTheColumnsInFlightOnly) {
    for (const bool upright : {false, true}) {
        for (const std::int32_t algorithm : {0, 1}) {
            const std::vector<std::uint32_t> grid = EvenGrid(33, 17, 1920, 1080, upright);
            EXPECT_LT(BytesPerPixel(grid, 33, 17, 1920, 1080, algorithm), 4.0)
                << "algorithm " << algorithm << (upright ? ", upright" : "");
        }
    }
}

// Every case of the grid family, the portrait PGU and the mirrored picture included, whose sample
// columns move along the PGU's rows or toward lower PGU columns: only the columns in flight.
TEST(FastWarpMemory, EveryFamilyCaseKeepsTheSumsOfTheColumnsInFlightOnly) {
    for (const family::GridCase& c : family::Family(1920, 1080)) {
        const std::vector<std::uint32_t> grid = family::MakeGrid(c);
        for (const std::int32_t algorithm : {0, 1}) {
            const WarpInputs inputs =
                MakeWarpInputs({c.pguWidth, c.pguHeight}, {c.inputWidth, c.inputHeight}, nullptr,
                               {c.columns, c.rows}, grid.data());
            const double bytes = static_cast<double>(FastWarpWorkingBytes(inputs, algorithm)) /
                                 (static_cast<double>(c.pguWidth) * c.pguHeight);
            EXPECT_LT(bytes, 6.0) << c.name << ", algorithm " << algorithm;
        }
    }
}

TEST(FastWarpMemory, OneCellAcrossThePguStaysWithinThirtyTwoBytesPerPixel) {
    // Every PGU column may be reached until the end: the sums of all of them are kept.
    const std::vector<std::uint32_t> grid = EvenGrid(2, 2, 1920, 1080, false);
    for (const std::int32_t algorithm : {0, 1}) {
        const double bytes = BytesPerPixel(grid, 2, 2, 1920, 1080, algorithm);
        EXPECT_GT(bytes, algorithm == 0 ? 8.0 : 16.0) << "algorithm " << algorithm;
        EXPECT_LE(bytes, 32.0) << "algorithm " << algorithm;
    }
}

} // namespace
} // namespace qor
