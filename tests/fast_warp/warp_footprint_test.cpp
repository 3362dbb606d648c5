// The footprint a frame sequence keeps, against the reference warp: every case of the grid family
// on small PGUs under both algorithms, for several input images through one footprint; the exact
// average; and the footprints that cannot be kept.
#include "first_difference.h"
#include "grid_family.h"
#include "warp/footprint/full_pixels.h"
#include "warp/footprint/warp_footprint.h"
#include "warp/reference_warp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace qor {
namespace {

std::vector<std::uint8_t> RandomImage(std::uint32_t width, std::uint32_t height,
                                      std::uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<std::uint8_t> image(std::size_t{3} * width * height);
    for (std::uint8_t& value : image) {
        value = static_cast<std::uint8_t>(byte(random));
    }
    return image;
}

WarpInputs InputsOf(const family::GridCase& c, const std::vector<std::uint32_t>& grid,
                    const std::vector<std::uint8_t>& image) {
    return MakeWarpInputs({c.pguWidth, c.pguHeight}, {c.inputWidth, c.inputHeight}, image.data(),
                          {c.columns, c.rows}, grid.data());
}

// One footprint per case and algorithm gathers three different input images (and one of them
// twice), each byte for byte as the reference warps it.
void ExpectGathersAsReference(const family::GridCase& c) {
    const std::vector<std::uint32_t> grid = family::MakeGrid(c);
    for (const std::int32_t algorithm : {0, 1}) {
        const std::string what =
            c.name + " " + std::to_string(c.pguWidth) + "x" + std::to_string(c.pguHeight) +
            " from " + std::to_string(c.inputWidth) + "x" + std::to_string(c.inputHeight) +
            ", algorithm " + std::to_string(algorithm);
        std::vector<std::uint8_t> first = RandomImage(c.inputWidth, c.inputHeight, 1);
        WarpFootprint footprint;
        ASSERT_EQ(FootprintBuild::Built, footprint.Build(InputsOf(c, grid, first), algorithm))
            << what;
        EXPECT_LE(footprint.KeptBytes(), std::size_t{24} * c.pguWidth * c.pguHeight);
        for (const std::uint32_t seed : {2u, 3u, 2u}) {
            const std::vector<std::uint8_t> image = RandomImage(c.inputWidth, c.inputHeight, seed);
            const WarpInputs inputs = InputsOf(c, grid, image);
            const std::size_t size = std::size_t{3} * c.pguWidth * c.pguHeight;
            std::vector<std::uint8_t> expected(size, 0xAB);
            std::vector<std::uint8_t> actual(size, 0x5C);
            ASSERT_EQ(0u, WarpImageReference(inputs, algorithm, expected.data()));
            footprint.Gather(image.data(), actual.data());
            EXPECT_EQ(std::nullopt, test::FirstDifference(expected, actual))
                << what << ", image " << seed;
        }
    }
}

TEST(WarpFootprint, GathersEveryFamilyCaseAsTheReferenceWarps) {
    for (const auto& [width, height] : {std::pair{160u, 90u}, std::pair{97u, 61u}}) {
        for (const family::GridCase& c : family::Family(width, height)) {
            ExpectGathersAsReference(c);
        }
    }
}

// Fine and coarse grids, a PGU one pixel high and one pixel wide.
TEST(WarpFootprint, GathersOtherGridSizesAndThinPGUs) {
    for (family::GridCase c : family::Family(64, 48)) {
        c.columns = 65;
        c.rows = 3;
        ExpectGathersAsReference(c);
        c.columns = 2;
        c.rows = 2;
        ExpectGathersAsReference(c);
    }
    family::GridCase wide{"wide strip", 300, 1, 200, 3, {}};
    ExpectGathersAsReference(wide);
    family::GridCase tall{"tall strip", 1, 300, 3, 200, {}};
    ExpectGathersAsReference(tall);
}

// Pictures shrunk onto a quarter and a sixteenth of the PGU: pixels averaging hundreds of samples,
// boxes of more than four input pixels a side, input pixels read by more than 255 samples of one
// pixel, beside boxes small enough to be counted in one walk.
TEST(WarpFootprint, GathersPicturesShrunkOntoFewPixels) {
    for (const double picture : {0.5, 0.25}) {
        for (const std::uint32_t inputScale : {1u, 2u, 4u}) {
            family::GridShape shape;
            shape.picture = picture;
            shape.upright = inputScale != 2u;
            const std::uint32_t side = 48;
            family::GridCase c{"shrunk", 64, side, 64 * inputScale / 2u, side * inputScale / 2u,
                               shape};
            ExpectGathersAsReference(c);
        }
    }
}

// Inputs of half to three times the PGU's size on each side, and inputs one or two pixels wide or
// high: boxes of one to five input pixels a side, so that every paired kind and the row-paired
// box is the common one somewhere and meets the others; boxes at the input's last rows, padded
// above; boxes that reach the input's last bytes, gathered in a kind that reads less or one input
// pixel at a time, with one- and two-byte counts; origins far from the last one.
TEST(WarpFootprint, GathersBoxesOfEverySize) {
    std::vector<std::pair<double, double>> scales = {{4.5, 1.0}, {1.0, 4.5}, {4.5, 0.5}};
    for (const double across : {0.5, 1.0, 2.0, 3.0}) {
        for (const double down : {0.5, 1.0, 2.0, 3.0}) {
            scales.emplace_back(across, down);
        }
    }
    for (const auto& [across, down] : scales) {
        family::GridShape shape;
        shape.barrel = 0.05;
        const family::GridCase c{"scaled",
                                 40,
                                 30,
                                 static_cast<std::uint32_t>(40 * across),
                                 static_cast<std::uint32_t>(30 * down),
                                 shape};
        ExpectGathersAsReference(c);
    }
    for (const auto& [width, height] : {std::pair{1u, 1u}, std::pair{2u, 1u}, std::pair{1u, 2u},
                                        std::pair{2u, 2u}, std::pair{3u, 7u}}) {
        ExpectGathersAsReference({"thin input", 24, 20, width, height, {}});
    }
}

// The columns that read one input column go through the cells together under "Bilinear": more of
// them than a group holds (inputs an eighth of the PGU's width), pictures turned a quarter (the
// group goes across destination columns), and grids with the noise of several pixels, whose cells
// send neighbouring columns different ways and whose runs change destination column mid-row.
TEST(WarpFootprint, GathersColumnsThatGoThroughCellsTogether) {
    struct Case {
        const char* name;
        std::uint32_t inputWidth;
        std::uint32_t inputHeight;
        bool turned;
        double noise;
    };
    const Case cases[] = {
        {"an eighth as wide", 12, 61, false, 0.0},
        {"an eighth each way", 12, 8, false, 0.0},
        {"turned, narrow", 12, 61, true, 0.0},
        {"noise of 4 pixels", 97, 61, false, 4.0},
        {"turned, noise of 4 pixels", 97, 61, true, 4.0},
        {"noise of 8 pixels", 150, 40, false, 8.0},
    };
    for (const Case& k : cases) {
        family::GridShape shape;
        shape.upright = true;
        shape.keystone = 0.1;
        shape.turned = k.turned;
        shape.noise = k.noise;
        shape.seed = 5;
        family::GridCase c{k.name, 97, 61, k.inputWidth, k.inputHeight, shape, 9, 7};
        ExpectGathersAsReference(c);
    }
}

// Every quotient the gather can meet: for each count the sum with the largest remainder below
// each multiple, and the largest sum.
TEST(WarpFootprint, AverageIsTheIntegerQuotient) {
    for (std::uint32_t count = 1; count <= kFootprintMostSamples; ++count) {
        for (std::uint32_t quotient = 0; quotient <= 255; ++quotient) {
            const std::uint32_t sum = quotient * count + (quotient < 255 ? count - 1u : 0u);
            ASSERT_EQ(sum / count, AverageOfSamples(sum, count)) << sum << " / " << count;
        }
    }
}

// Grids whose footprints fit under "Nearest" only, which keeps each pixel's first five samples
// from one place: one where all samples land on one PGU pixel (under "Bilinear" it gathers more
// samples than a footprint counts), and a folded one that sends samples from far apart in the
// input to one PGU pixel (no box bound holds them).
TEST(WarpFootprint, CollapsedAndFoldedGridsFitOnlyUnderNearest) {
    struct Case {
        const char* name;
        std::uint32_t side[4]; // PGU width and height, input width and height
        std::uint32_t gridColumns;
        std::vector<std::uint32_t> grid; // two rows
    };
    const Case cases[] = {
        {"collapsed", {40, 30, 4, 3}, 2, std::vector<std::uint32_t>(8, 5u)},
        {"folded", {50, 40, 50, 40}, 3, {0, 0, 49, 0, 0, 0, 0, 39, 49, 39, 0, 39}},
    };
    for (const Case& k : cases) {
        const family::GridCase c{k.name,    k.side[0], k.side[1],     k.side[2],
                                 k.side[3], {},        k.gridColumns, 2};
        const std::vector<std::uint8_t> image = RandomImage(c.inputWidth, c.inputHeight, 9);
        const WarpInputs inputs = InputsOf(c, k.grid, image);
        WarpFootprint footprint;
        EXPECT_EQ(FootprintBuild::DoesNotFit, footprint.Build(inputs, 1)) << c.name;
        EXPECT_FALSE(footprint.Built());
        EXPECT_EQ(0u, footprint.KeptBytes());
        ASSERT_EQ(FootprintBuild::Built, footprint.Build(inputs, 0)) << c.name;
        const std::size_t size = std::size_t{3} * c.pguWidth * c.pguHeight;
        std::vector<std::uint8_t> expected(size, 1);
        std::vector<std::uint8_t> actual(size, 2);
        ASSERT_EQ(0u, WarpImageReference(inputs, 0, expected.data()));
        footprint.Gather(image.data(), actual.data());
        EXPECT_EQ(std::nullopt, test::FirstDifference(expected, actual)) << c.name;
    }
}

// The first pixel still taking samples along a PGU column or row, either way, against a scan
// pixel by pixel: a PGU whose columns and rows cross words of bits, pixels marked full at random
// (densely, so that whole words are full), every start and end of a few columns and rows.
TEST(WarpFootprint, FullPixelsFindTheFirstPixelTakingSamples) {
    constexpr std::uint32_t kWidth = 131;
    constexpr std::uint32_t kHeight = 70;
    FullPixels full;
    ASSERT_TRUE(full.Allocate(kWidth, kHeight));
    std::vector<bool> marked(std::size_t{kWidth} * kHeight, false);
    std::mt19937 random(11);
    std::bernoulli_distribution marks(0.93);
    for (std::size_t pixel = 0; pixel < marked.size(); ++pixel) {
        if (marks(random)) {
            marked[pixel] = true;
            full.Mark(pixel);
        }
    }
    for (std::size_t pixel = 0; pixel < marked.size(); ++pixel) {
        ASSERT_EQ(marked[pixel], full.Full(pixel)) << pixel;
    }
    for (const bool alongY : {true, false}) {
        const std::uint32_t length = alongY ? kHeight : kWidth;
        for (const std::uint32_t fixed : {0u, 1u, 63u, 64u, 69u}) {
            const auto isFull = [&](std::uint32_t k) {
                return marked[alongY ? std::size_t{k} * kWidth + fixed
                                     : std::size_t{fixed} * kWidth + k];
            };
            for (std::uint32_t from = 0; from < length; ++from) {
                for (std::uint32_t to = 0; to < length; ++to) {
                    const bool rising = to >= from;
                    std::uint32_t expected = FullPixels::kNone;
                    for (std::uint32_t k = from;; k = rising ? k + 1u : k - 1u) {
                        if (!isFull(k)) {
                            expected = k;
                            break;
                        }
                        if (k == to) {
                            break;
                        }
                    }
                    ASSERT_EQ(expected, full.FirstTaking(alongY, fixed, from, to, rising))
                        << (alongY ? "column " : "row ") << fixed << " from " << from << " to "
                        << to;
                }
            }
        }
    }
}

// A PGU a hundredth of its input's side: each pixel's samples read input pixels a hundred apart,
// boxes of far more input pixels than the records may hold: under either algorithm nothing is
// kept.
TEST(WarpFootprint, BoxesBeyondWhatTheRecordsMayHoldAreNotKept) {
    for (const std::uint32_t side : {3u, 40u}) {
        const family::GridCase c{"a hundredth", 4, side, 400, 100 * side, {}, 5, 3};
        const std::vector<std::uint32_t> grid = family::MakeGrid(c);
        const std::vector<std::uint8_t> image = RandomImage(c.inputWidth, c.inputHeight, 6);
        for (const std::int32_t algorithm : {0, 1}) {
            WarpFootprint footprint;
            EXPECT_EQ(FootprintBuild::DoesNotFit,
                      footprint.Build(InputsOf(c, grid, image), algorithm))
                << side << " rows, algorithm " << algorithm;
            EXPECT_EQ(0u, footprint.KeptBytes());
        }
    }
}

TEST(WarpFootprint, EmptyPGUKeepsNothing) {
    family::GridCase c{"empty", 0, 20, 5, 5, {}};
    const std::vector<std::uint32_t> grid = family::MakeGrid({"grid", 20, 20, 5, 5, {}});
    const std::vector<std::uint8_t> image = RandomImage(5, 5, 4);
    WarpFootprint footprint;
    EXPECT_EQ(FootprintBuild::DoesNotFit, footprint.Build(InputsOf(c, grid, image), 1));
    EXPECT_EQ(0u, footprint.KeptBytes());
}

} // namespace
} // namespace qor
