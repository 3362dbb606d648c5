// The density count against a count made here from the warp's rules, sample after sample, and the
// holes of a grid that spreads the samples of one cell over many PGU columns.
#include "analysis/sample_density.h"
#include "images/image_file.h"
#include "qorwarp_runner.h"
#include "warping_file_text.h"
#include "warping_files/warping_file.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>

namespace qorwarp::test {
namespace {

struct GridCase {
    const char* name;
    std::uint32_t pguWidth;
    std::uint32_t pguHeight;
    std::uint32_t columns;
    std::uint32_t rows;
    std::vector<std::uint32_t> grid;
};

void PrintTo(const GridCase& grid, std::ostream* out) {
    *out << grid.name;
}

qor::WarpInputs GridOnPgu(const GridCase& grid) {
    return qor::MakeWarpInputs({grid.pguWidth, grid.pguHeight}, {}, nullptr,
                               {grid.columns, grid.rows}, grid.grid.data());
}

// Samples per PGU pixel (rows of the warped image, top first) under "Bilinear", one sample after
// another as the warp takes them: the lattice of steps of the float nearest 0.1, each sample's grid
// position and neighbours (the upper one kept in the grid), the bilinear interpolation in single
// precision in the warp's order, the scale W / (W + 1), and the drop of samples beyond the PGU.
std::vector<std::uint64_t> CountSampleBySample(const GridCase& grid) {
    const std::uint32_t w = grid.pguWidth;
    const std::uint32_t h = grid.pguHeight;
    std::vector<std::uint64_t> counts(std::size_t{w} * h, 0);
    const float step = std::bit_cast<float>(0x3DCCCCCDu);
    const auto wf = static_cast<float>(w);
    const auto hf = static_cast<float>(h);
    const float sx = wf / static_cast<float>(w + 1u);
    const float sy = hf / static_cast<float>(h + 1u);
    const auto point = [&](std::uint32_t r, std::uint32_t c, int k) {
        return static_cast<float>(
            grid.grid[2u * (r * grid.columns + c) + static_cast<unsigned>(k)]);
    };
    // The grid columns (rows) on either side of a grid position; the upper one kept in the grid.
    const auto lower = [](float g) { return static_cast<std::uint32_t>(std::floor(g)); };
    const auto upper = [](float g, std::uint32_t count) {
        return std::min(static_cast<std::uint32_t>(std::floor(g + 1.0f)), count - 1u);
    };
    for (float u = 0.0f; u < wf; u = u + step) {
        const float gx = static_cast<float>(grid.columns - 1u) * (u / wf);
        const std::uint32_t c0 = lower(gx);
        const std::uint32_t c1 = upper(gx, grid.columns);
        for (float v = 0.0f; v < hf; v = v + step) {
            const float gy = static_cast<float>(grid.rows - 1u) * (v / hf);
            const std::uint32_t r0 = lower(gy);
            const std::uint32_t r1 = upper(gy, grid.rows);
            const float tx = (gx - static_cast<float>(c0)) / static_cast<float>(c1 - c0);
            const float ty = (gy - static_cast<float>(r0)) / static_cast<float>(r1 - r0);
            float p[2];
            for (int k = 0; k < 2; ++k) {
                const float top = (point(r0, c1, k) - point(r0, c0, k)) * tx + point(r0, c0, k);
                const float bottom = (point(r1, c1, k) - point(r1, c0, k)) * tx + point(r1, c0, k);
                p[k] = (bottom - top) * ty + top;
            }
            const float x = p[0] * sx;
            const float y = p[1] * sy;
            if (!(x <= wf) || !(y <= hf)) {
                continue;
            }
            const auto ox = static_cast<std::uint32_t>(std::round(x));
            const auto oy = static_cast<std::uint32_t>(std::round(y));
            if (ox < w && oy < h) {
                ++counts[std::size_t{h - 1u - oy} * w + ox];
            }
        }
    }
    return counts;
}

std::vector<std::uint32_t> RandomGrid(std::uint32_t columns, std::uint32_t rows,
                                      std::uint32_t limit, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::uint32_t> value(0, limit);
    std::vector<std::uint32_t> grid(2u * columns * rows);
    for (std::uint32_t& v : grid) {
        v = value(random);
    }
    return grid;
}

std::vector<std::uint32_t> BundledSampleGrid() {
    const WarpingFile file = ReadWarpingFileAt(ExamplePath("sample.warp"));
    return file.read.data.Grids.at(2);
}

class DensityOfSmallGrids : public testing::TestWithParam<GridCase> {};

TEST_P(DensityOfSmallGrids, CountsWhatTheWarpCountsSampleBySample) {
    const GridCase& grid = GetParam();
    const std::vector<std::uint64_t> expected = CountSampleBySample(grid);
    const SampleDensity bilinear = CountSamples(GridOnPgu(grid), 1);
    ASSERT_EQ(bilinear.samples.size(), expected.size());
    EXPECT_TRUE(bilinear.samples == expected);
    const SampleDensity nearest = CountSamples(GridOnPgu(grid), 0);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(nearest.samples[i], std::min<std::uint64_t>(expected[i], 5)) << "pixel " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Grids, DensityOfSmallGrids,
    testing::Values(
        // Corners at 0 and 4 on a 4 x 4 PGU: the picture comes out upside down.
        GridCase{"corners", 4, 4, 2, 2, {0, 0, 4, 0, 0, 4, 4, 4}},
        // Every sample on one point.
        GridCase{"collapsed", 3, 2, 2, 2, {0, 0, 0, 0, 0, 0, 0, 0}},
        // Values beyond the PGU: the samples there are dropped.
        GridCase{"bundled sample on a PGU too small", 61, 37, 33, 17, BundledSampleGrid()},
        // Columns that cross: the grid folds over itself.
        GridCase{"folded",
                 23,
                 11,
                 3,
                 3,
                 {20, 0, 0, 0, 10, 0, 20, 5, 0, 5, 10, 5, 20, 10, 0, 10, 10, 10}},
        GridCase{"random values", 17, 9, 5, 4, RandomGrid(5, 4, 18, 7)},
        // 1012 samples per axis put the float just below 1 on the grid: the upper neighbour is kept
        // in the grid.
        GridCase{"upper neighbour at the edge",
                 1012,
                 3,
                 3,
                 2,
                 {0, 0, 500, 1, 1012, 2, 0, 3, 500, 3, 1012, 3}}),
    [](const testing::TestParamInfo<GridCase>& param) {
        std::string name = param.param.name;
        for (char& c : name) {
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return name;
    });

// Hand-derived: on the corner grid the output columns 0 to 3 receive 7, 12, 13 and 9 columns of
// samples, the rows 0 to 3 of the warped image 9, 13, 12 and 7 samples of each.
TEST(DensityOfCornerGrid, IsTheProductOfColumnsAndRowsOfSamples) {
    const GridCase grid{"corners", 4, 4, 2, 2, {0, 0, 4, 0, 0, 4, 4, 4}};
    const SampleDensity density = CountSamples(GridOnPgu(grid), 1);
    const std::uint64_t columns[4] = {7, 12, 13, 9};
    const std::uint64_t rows[4] = {9, 13, 12, 7};
    for (std::uint32_t y = 0; y < 4; ++y) {
        for (std::uint32_t x = 0; x < 4; ++x) {
            EXPECT_EQ(density.samples[y * 4u + x], columns[x] * rows[y])
                << "pixel " << x << ", " << y;
        }
    }
    const DensityFigures figures = SummariseDensity(density);
    EXPECT_EQ(figures.holes, 0u);
    EXPECT_EQ(figures.leastSamples, 49u);
    EXPECT_EQ(figures.mostSamples, 169u);
}

// PGU 100 x 10, grid 101 x 2: grid columns 0 to 99 all at 0, column 100 at 100, rows at 0 and 10.
// The last grid cell spans the PGU's width but gets only the sample columns of a hundredth of the
// lattice, u from about 99.1 to 100 (ten of them), one every 9.9 PGU columns, each reaching all
// ten rows; every other sample lands on column 0. So each row is reached in 11 of its 100 columns:
// 89 holes a row, 890 in the footprint of 100 x 10 pixels.
GridCase MagnifyingGrid() {
    GridCase grid{"magnifying", 100, 10, 101, 2, {}};
    for (std::uint32_t row = 0; row < 2; ++row) {
        for (std::uint32_t column = 0; column <= 100; ++column) {
            grid.grid.push_back(column == 100 ? 100 : 0);
            grid.grid.push_back(row * 10);
        }
    }
    return grid;
}

TEST(DensityOfMagnifyingGrid, FindsTheHolesBetweenTheSampleColumns) {
    const GridCase grid = MagnifyingGrid();
    const SampleDensity density = CountSamples(GridOnPgu(grid), 0);
    const DensityFigures figures = SummariseDensity(density);
    EXPECT_EQ(figures.footprintPixels, 1000u);
    EXPECT_EQ(figures.holes, 890u);
    EXPECT_EQ(figures.reachedPixels, 110u);
    EXPECT_EQ(figures.mostSamples, 5u);
    for (std::uint32_t row = 0; row < 10; ++row) {
        std::uint32_t reached = 0;
        for (std::uint32_t column = 0; column < 100; ++column) {
            const std::size_t at = std::size_t{row} * 100 + column;
            EXPECT_EQ(density.footprint[at], 1u);
            reached += density.samples[at] != 0 ? 1u : 0u;
        }
        EXPECT_EQ(reached, 11u) << "row " << row;
        EXPECT_NE(density.samples[std::size_t{row} * 100], 0u) << "column 0 of row " << row;
    }
}

// The subcommand on the same grid: the figures printed and the holes painted in the map.
TEST(DensityOfMagnifyingGrid, IsPrintedAndMappedByTheSubcommand) {
    const std::filesystem::path folder = TestFolder();
    const GridCase grid = MagnifyingGrid();
    WriteTextFile(
        folder / "magnifying.warp",
        qor::test::WarpingFileText({0.0f}, {1000.0f}, grid.columns, grid.rows, {grid.grid}));
    const ProgramResult run = RunQorwarp({"density", "-w", folder / "magnifying.warp", "--pgu",
                                          "100x10", "--height", "1000", "-o", folder / "map.png"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(Contains(run.output, "holes           890\n")) << run.output;
    EXPECT_TRUE(Contains(run.output, "least 5, median 5, most 5")) << run.output;
    const Image map = ReadImageFile(folder / "map.png");
    ASSERT_GE(map.width, 100u);
    std::size_t red = 0;
    for (std::uint32_t y = 0; y < 10; ++y) {
        for (std::uint32_t x = 0; x < 100; ++x) {
            const std::uint8_t* pixel = &map.pixels[(std::size_t{y} * map.width + x) * 3];
            red += pixel[0] == 255 && pixel[1] == 40 && pixel[2] == 40 ? 1u : 0u;
        }
    }
    EXPECT_EQ(red, 890u);
}

} // namespace
} // namespace qorwarp::test
