// The pixel sums on their own: the quotients of the averaging pass and the searches for pixels that
// still take samples.
#include "warp/fast/nearest_walk.h"
#include "warp/fast/open_tallies.h"
#include "warp/fast/pixel_sums.h"
#include "warp_engines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace qor {
namespace {

// Averages a PGU of `width` columns holding the same pixels, each turned down a few rows from the
// one before: `height` pixels i added by add(sums, tally, i), PGU pixel (x, y) being pixel
// (y + kTurn x) mod height, and checks each output byte against expected(i, channel), under every
// layout of the axes: each writes the output its own way (tiles of columns, or one output row per
// engine column), and a column's place in the tallies is mirrored where columns fall.
constexpr std::uint32_t kTurn = 7;

template <typename Add, typename Expected>
void ExpectAverages(std::uint32_t width, std::uint32_t height, bool fiveSamples, Add add,
                    Expected expected) {
    for (const DestinationAxes& axes : EveryAxes(width, height)) {
        const std::string layout = DescribeAxes(axes);
        PixelSums sums;
        ASSERT_TRUE(AllocatePixelSums(sums, axes, axes.ColumnCount(), 0, fiveSamples));
        PrepareColumns(sums, 0, axes.ColumnCount() - 1u);
        for (std::uint32_t c = 0; c < axes.ColumnCount(); ++c) {
            for (std::uint32_t r = 0; r < axes.RowCount(); ++r) {
                const std::uint32_t x = axes.ColumnsAlongHeight() ? r : c;
                const std::uint32_t y = axes.ColumnsAlongHeight() ? c : r;
                add(sums, ColumnStart(sums, c) + r, (y + kTurn * x) % height);
            }
        }
        std::vector<std::uint8_t> output(std::size_t{3} * width * height, 0xAB);
        WriteAverages(sums, axes.ColumnCount(), output.data());
        for (std::uint32_t y = 0; y < height; ++y) {
            for (std::uint32_t x = 0; x < width; ++x) {
                const std::uint8_t* pixel = output.data() + 3u * ((height - 1u - y) * width + x);
                for (unsigned k = 0; k < 3; ++k) {
                    ASSERT_EQ(expected((y + kTurn * x) % height, k), pixel[k])
                        << layout << ": pixel " << y << " of column " << x << ", channel " << k;
                }
            }
        }
    }
}

// Under "Nearest": `count` samples (at most five) whose channels add up to `channels` (packed as in
// a FiveTally), added to a tally as the engine adds a pixel's first samples, each sample on an
// input row of its own and each channel spread over them as evenly as can be.
void AddNearestSamples(PixelSums& sums, std::size_t tally, std::uint64_t channels,
                       std::uint32_t count) {
    std::uint64_t pixelOfRun[kNearestSampleLimit] = {};
    SampleRun sampleRuns[kNearestSampleLimit + 1u] = {};
    InputRowRun runs[kNearestSampleLimit] = {};
    for (std::uint32_t j = 0; j < count; ++j) {
        for (unsigned k = 0; k < 3; ++k) {
            const std::uint64_t sum = (channels >> (16u * k)) & 0xFFFFu;
            pixelOfRun[j] |= (sum / count + (j < sum % count ? 1u : 0u)) << (16u * k);
        }
        sampleRuns[j] = {j, 0};
        runs[j] = {j, j + 1u};
    }
    const FirstSamples fill{sums.fiveTallies.get(), sums.complete.get(), pixelOfRun, sampleRuns,
                            runs};
    fill.Add(0, count, tally);
    ASSERT_EQ(fill.Held(tally), count);
}

// Under "Nearest" a quotient comes from a 16-bit product, not a division: every sum five samples
// can make, over every count from 0 to 5, one pixel each down a PGU column. Four columns: the pass
// writes four pixels of a row at a time.
TEST(FastPixelSums, NearestAveragesTruncateEveryReachableQuotient) {
    std::vector<std::uint64_t> channels;
    std::vector<std::uint32_t> counts;
    for (std::uint32_t count = 0; count <= 5; ++count) {
        for (std::uint32_t sum = 0; sum <= count * 255u; ++sum) {
            // The three channels: the sum, its complement to the largest and a third of it.
            channels.push_back(std::uint64_t{sum} | std::uint64_t{count * 255u - sum} << 16 |
                               std::uint64_t{sum / 3u} << 32);
            counts.push_back(count);
        }
    }
    ExpectAverages(
        4, static_cast<std::uint32_t>(channels.size()), true,
        [&](PixelSums& sums, std::size_t tally, std::uint32_t y) {
            AddNearestSamples(sums, tally, channels[y], counts[y]);
        },
        [&](std::uint32_t y, unsigned k) {
            const auto sum = static_cast<std::uint32_t>((channels[y] >> (16u * k)) & 0xFFFFu);
            return counts[y] == 0 ? 0u : sum / counts[y];
        });
}

// Under "Bilinear" the averages of counts up to 2^16 come from single-precision divisions, larger
// ones from 64-bit integers: every sum over small counts, and sums beside whole multiples of counts
// around 2^16 and up to 2^23, where a single-precision quotient would round up to the next integer.
// Five PGU columns: four pixels of a row at a time, and one on its own.
TEST(FastPixelSums, BilinearAveragesTruncateTheExactQuotient) {
    struct Tally {
        std::uint32_t sum[3];
        std::uint32_t count;
    };
    std::vector<Tally> tallies;
    const auto add = [&tallies](std::uint32_t sum, std::uint32_t count) {
        tallies.push_back({{sum, count * 255u - sum, sum / 3u}, count});
    };
    for (std::uint32_t count = 0; count <= 40; ++count) {
        for (std::uint32_t sum = 0; sum <= count * 255u; ++sum) {
            add(sum, count);
        }
    }
    for (const std::uint32_t count : {65535u, 65536u, 65537u, 1000003u, 8388607u}) {
        for (const std::uint32_t whole : {1u, 100u, 254u, 255u}) {
            for (const std::uint32_t sum :
                 {whole * count - 1u, whole * count, whole * count + 1u}) {
                if (sum <= count * 255u) {
                    add(sum, count);
                }
            }
        }
    }
    ExpectAverages(
        5, static_cast<std::uint32_t>(tallies.size()), false,
        [&](PixelSums& sums, std::size_t pixel, std::uint32_t y) {
            const Tally& tally = tallies[y];
            AddRun(sums, pixel,
                   lanes::Ints(tally.sum[0], tally.sum[1], tally.sum[2], tally.count * kCountUnit));
        },
        [&](std::uint32_t y, unsigned k) {
            return tallies[y].count == 0 ? 0u : tallies[y].sum[k] / tallies[y].count;
        });
}

// Where the sums are a ring (16 columns over 40), each place finds its slot empty, as the warp
// makes it ready: none of the sums, nor under "Nearest" the marks of complete pixels, of the place
// before on it. Every pixel of every place gathers other values and counts, and is averaged one
// place after another, as the warp does.
TEST(FastPixelSums, RingSlotsAreEmptyForEachNewPlace) {
    constexpr std::uint32_t kSide = 40;
    constexpr std::uint32_t kRing = 16;
    for (const bool fiveSamples : {false, true}) {
        for (const DestinationAxes& axes : EveryAxes(kSide, kSide)) {
            SCOPED_TRACE(DescribeAxes(axes) + (fiveSamples ? ", Nearest" : ", Bilinear"));
            PixelSums sums;
            ASSERT_TRUE(AllocatePixelSums(sums, axes, kRing, 0, fiveSamples));
            ASSERT_EQ(sums.columnMask, kRing - 1u);
            const auto value = [](std::uint32_t place, std::uint32_t row) {
                return (place * 37u + row * 11u) % 200u;
            };
            const auto count = [](std::uint32_t place, std::uint32_t row) {
                return 1u + (place + row) % kNearestSampleLimit;
            };
            std::vector<std::uint8_t> output(std::size_t{3} * kSide * kSide, 0xAB);
            for (std::uint32_t place = 0; place < kSide; ++place) {
                const auto column = static_cast<std::uint32_t>(axes.InOrder(place));
                PrepareColumns(sums, column, column);
                const std::size_t start = ColumnStart(sums, column);
                if (fiveSamples) {
                    // No complete pixel: the first from the slot's start takes samples.
                    EXPECT_EQ(NextIncomplete(sums.complete.get(), start, start + kSide - 1u),
                              start);
                }
                for (std::uint32_t row = 0; row < kSide; ++row) {
                    const std::uint32_t v = value(place, row);
                    const std::uint32_t n = count(place, row);
                    if (fiveSamples) {
                        AddNearestSamples(sums, start + row,
                                          std::uint64_t{n * v} | std::uint64_t{n * (v + 1u)} << 16 |
                                              std::uint64_t{n * (v + 2u)} << 32,
                                          n);
                    } else {
                        AddRun(sums, start + row,
                               lanes::Ints(n * v, n * (v + 1u), n * (v + 2u), n * kCountUnit));
                    }
                }
                WriteAverages(sums, place + 1u, output.data());
            }
            for (std::uint32_t place = 0; place < kSide; ++place) {
                const auto column = static_cast<std::uint32_t>(axes.InOrder(place));
                for (std::uint32_t row = 0; row < kSide; ++row) {
                    const std::uint8_t* pixel =
                        output.data() + std::size_t{3} * axes.OutputPixel(column, row);
                    for (unsigned k = 0; k < 3; ++k) {
                        ASSERT_EQ(pixel[k], value(place, row) + k)
                            << "place " << place << ", row " << row << ", channel " << k;
                    }
                }
            }
        }
    }
}

// The searches for a pixel still taking samples, against a plain scan: every pair of tallies in a
// few words of random bits (sparse, half and dense), near and far, across and at word and byte
// boundaries, up to the last tally (whose word the search of the "Nearest" walk reads from its
// byte on).
TEST(FastPixelSums, IncompleteSearchesFindTheNearestOpenCell) {
    constexpr std::size_t kTallies = 300;
    std::mt19937 random(7);
    for (const std::uint32_t openPerMille : {20u, 500u, 980u}) {
        // One spare word after the last tally's, as the pixel sums keep.
        std::vector<std::uint64_t> bits(kTallies / 64 + 2, ~std::uint64_t{0});
        std::vector<bool> open(kTallies);
        for (std::size_t tally = 0; tally < kTallies; ++tally) {
            open[tally] = random() % 1000 < openPerMille;
            if (open[tally]) {
                bits[tally / 64] &= ~(std::uint64_t{1} << (tally % 64));
            }
        }
        for (std::size_t from = 0; from < kTallies; ++from) {
            for (std::size_t to = from; to < kTallies; ++to) {
                std::size_t next = kNoTally;
                for (std::size_t tally = from; tally <= to && next == kNoTally; ++tally) {
                    next = open[tally] ? tally : kNoTally;
                }
                ASSERT_EQ(next, NextIncomplete(bits.data(), from, to)) << from << " to " << to;
                ASSERT_EQ(next, NextOpenTally<true>(bits.data(), from, to)) << from << " to " << to;
                std::size_t previous = kNoTally;
                for (std::size_t tally = to + 1; tally-- > from && previous == kNoTally;) {
                    previous = open[tally] ? tally : kNoTally;
                }
                ASSERT_EQ(previous, PreviousIncomplete(bits.data(), to, from))
                    << to << " down to " << from;
                ASSERT_EQ(previous, NextOpenTally<false>(bits.data(), to, from))
                    << to << " down to " << from;
            }
        }
    }
}

} // namespace
} // namespace qor
