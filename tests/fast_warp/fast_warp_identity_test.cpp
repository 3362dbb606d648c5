// The fast engine against the reference warp on many generated warps: every output byte must be the
// same. The cases cover random resolutions and grids, the resolutions and grid sizes where the
// position of a column or row lands on the float just below a power of two, grids reaching outside
// the PGU, folded, flipped, upright and collapsed grids, tiny PGUs and pixels gathering millions of
// samples.
#include "first_difference.h"
#include "grid_family.h"
#include "warp/fast/fast_warp.h"
#include "warp/footprint/warp_footprint.h"
#include "warp/reference_warp.h"
#include "warp_engines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace qor {
namespace {

// Upright: the rows turned over only, as in a head-up display's warping file, whose first grid row
// lies at the bottom of the PGU image. Squeezed: every grid row on one point, each a pixel below
// the next, so that the whole image lands on a few pixels of one column and every column of samples
// goes up from one to the next; squeezed aslant: each grid row's point two pixels right of and four
// below the one before, so that the columns of samples cross destination columns as well as rows.
// Pinched (five grid columns): grid columns at 0, 0.3, 0.7, 0.7 and
// 0.8 of the width, the middle cell one point at mid-height, on which all of its samples land;
// mirrored left-right, and turned a quarter (its grid columns down the PGU's height from the top,
// its rows across the width), where the engine's columns fall with u.
// Sheared: each grid column leaning by 0.8 of the width from the first grid row to the last, so
// that a column of samples crosses dozens of destination columns within a cell; sheared upright:
// the same with the rows turned over. Widened: the picture sixteen times as wide as the PGU, so
// that neighbouring columns of samples land more than a destination column apart.
enum class GridKind {
    Smooth,
    Flipped,
    Upright,
    Outside,
    Folded,
    Collapsed,
    Squeezed,
    SqueezedAslant,
    Pinched,
    PinchedMirrored,
    PinchedTurned,
    FlatRows,
    FlatColumns,
    Sheared,
    ShearedUpright,
    Widened
};

constexpr GridKind kAllKinds[] = {GridKind::Smooth,   GridKind::Flipped,    GridKind::Upright,
                                  GridKind::Outside,  GridKind::Folded,     GridKind::Collapsed,
                                  GridKind::FlatRows, GridKind::FlatColumns};

const char* KindName(GridKind kind) {
    switch (kind) {
    case GridKind::Smooth:
        return "smooth";
    case GridKind::Flipped:
        return "flipped";
    case GridKind::Upright:
        return "upright";
    case GridKind::Outside:
        return "outside";
    case GridKind::Folded:
        return "folded";
    case GridKind::Collapsed:
        return "collapsed";
    case GridKind::Squeezed:
        return "squeezed";
    case GridKind::SqueezedAslant:
        return "squeezed aslant";
    case GridKind::Pinched:
        return "pinched";
    case GridKind::PinchedMirrored:
        return "pinched, mirrored";
    case GridKind::PinchedTurned:
        return "pinched, turned";
    case GridKind::FlatRows:
        return "flat rows";
    case GridKind::FlatColumns:
        return "flat columns";
    case GridKind::Sheared:
        return "sheared";
    case GridKind::ShearedUpright:
        return "sheared upright";
    case GridKind::Widened:
        return "widened";
    }
    return "?";
}

struct Warp {
    std::uint32_t pguWidth;
    std::uint32_t pguHeight;
    std::uint32_t inputWidth;
    std::uint32_t inputHeight;
    std::uint32_t columns;
    std::uint32_t rows;
    GridKind kind;
    std::uint32_t seed;
};

std::string Describe(const Warp& w) {
    std::ostringstream text;
    text << "PGU " << w.pguWidth << "x" << w.pguHeight << ", input " << w.inputWidth << "x"
         << w.inputHeight << ", " << KindName(w.kind) << " grid " << w.columns << "x" << w.rows
         << ", seed " << w.seed;
    return text.str();
}

std::uint32_t Clamp(double value, double upper) {
    return static_cast<std::uint32_t>(std::clamp(std::round(value), 0.0, upper));
}

// A grid of the given kind for a PGU of w x h pixels.
std::vector<std::uint32_t> MakeGrid(const Warp& w, std::mt19937& random) {
    const double width = w.pguWidth;
    const double height = w.pguHeight;
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<std::uint32_t> grid(std::size_t{2} * w.columns * w.rows);
    const double bendX = (unit(random) - 0.5) * 0.2 * width;
    const double bendY = (unit(random) - 0.5) * 0.2 * height;
    const std::uint32_t collapsedX = Clamp(unit(random) * width, width);
    const std::uint32_t collapsedY = Clamp(unit(random) * height, height);
    for (std::uint32_t r = 0; r < w.rows; ++r) {
        for (std::uint32_t c = 0; c < w.columns; ++c) {
            const double s = static_cast<double>(c) / (w.columns - 1u);
            const double t = static_cast<double>(r) / (w.rows - 1u);
            // A smooth barrel-like distortion with a little jitter, kept inside the PGU.
            const double jitter = (unit(random) - 0.5) * 1.5;
            double x = s * width + bendX * std::sin(3.14159 * t) * (s - 0.5) + jitter;
            double y = t * height + bendY * std::sin(3.14159 * s) * (t - 0.5) - jitter;
            std::uint32_t gx = Clamp(x, width);
            std::uint32_t gy = Clamp(y, height);
            switch (w.kind) {
            case GridKind::Smooth:
                break;
            case GridKind::Flipped:
                gx = Clamp(width - x, width);
                gy = Clamp(height - y, height);
                break;
            case GridKind::Upright:
                gy = Clamp(height - y, height);
                break;
            case GridKind::Outside:
                gx = Clamp(x * 1.6 - 0.3 * width, 4.0 * width + 8.0);
                gy = Clamp(y * 1.6 - 0.3 * height, 4.0 * height + 8.0);
                if (unit(random) < 0.05) {
                    gx = 4294967295u;
                }
                break;
            case GridKind::Folded:
                gx = Clamp(unit(random) * (width + 2.0), width + 2.0);
                gy = Clamp(unit(random) * (height + 2.0), height + 2.0);
                break;
            case GridKind::Collapsed:
                gx = collapsedX;
                gy = collapsedY;
                break;
            case GridKind::Squeezed:
                gx = collapsedX;
                gy = Clamp(collapsedY + r, height);
                break;
            case GridKind::SqueezedAslant:
                gx = Clamp(collapsedX + 2.0 * r, width);
                gy = Clamp(collapsedY + 4.0 * r, height);
                break;
            case GridKind::Pinched:
            case GridKind::PinchedMirrored:
            case GridKind::PinchedTurned: {
                constexpr double kAt[] = {0.0, 0.3, 0.7, 0.7, 0.8};
                const double along = kAt[std::min(c, 4u)];
                const bool middle = c == 2u || c == 3u;
                if (w.kind == GridKind::PinchedTurned) {
                    gx = middle ? Clamp(width / 2.0, width) : Clamp(t * width, width);
                    gy = Clamp((1.0 - along) * height, height);
                    break;
                }
                gx = Clamp((w.kind == GridKind::Pinched ? along : 1.0 - along) * width, width);
                gy = middle ? Clamp(height / 2.0, height) : Clamp(t * height, height);
                break;
            }
            case GridKind::FlatRows:
                gy = collapsedY;
                break;
            case GridKind::FlatColumns:
                gx = collapsedX;
                break;
            case GridKind::Sheared:
                gx = Clamp(x + (t - 0.5) * 0.8 * width, width);
                break;
            case GridKind::ShearedUpright:
                gx = Clamp(x - (t - 0.5) * 0.8 * width, width);
                gy = Clamp(height - y, height);
                break;
            case GridKind::Widened:
                gx = Clamp(x * 16.0, 16.0 * width);
                break;
            }
            grid[2 * (std::size_t{r} * w.columns + c)] = gx;
            grid[2 * (std::size_t{r} * w.columns + c) + 1] = gy;
        }
    }
    return grid;
}

std::vector<std::uint8_t> Run(Engine engine, const WarpInputs& inputs, std::int32_t algorithm,
                              std::uint8_t fill) {
    std::vector<std::uint8_t> output(std::size_t{3} * inputs.pguWidth * inputs.pguHeight, fill);
    EXPECT_EQ(0u, engine(inputs, algorithm, output.data()));
    return output;
}

void ExpectSame(const std::vector<std::uint8_t>& expected, const std::vector<std::uint8_t>& actual,
                const std::string& what) {
    const std::optional<std::size_t> difference = test::FirstDifference(expected, actual);
    EXPECT_FALSE(difference.has_value()) << what << ": first difference at byte "
                                         << difference.value_or(0) << " of " << expected.size();
}

// Runs the reference and the run-by-run engine (with the axes it chooses and with every other
// layout of them; when asked, the dispatching WarpImageFast too) under both algorithms; the outputs
// start from different bytes, so a byte left unwritten shows.
void ExpectEnginesMatch(const WarpInputs& inputs, const std::string& what, bool alsoDispatch) {
    for (const std::int32_t algorithm : {0, 1}) {
        const std::string warp = what + ", algorithm " + std::to_string(algorithm);
        const std::vector<std::uint8_t> expected = Run(WarpImageReference, inputs, algorithm, 0xAB);
        std::vector<Engine> engines{WarpImageByRuns};
        if (alsoDispatch) {
            engines.push_back(WarpImageFast);
        }
        for (const Engine engine : engines) {
            ExpectSame(expected, Run(engine, inputs, algorithm, 0x5C), warp);
        }
        for (const DestinationAxes& axes : EveryAxes(inputs.pguWidth, inputs.pguHeight)) {
            std::vector<std::uint8_t> actual(expected.size(), 0x5C);
            EXPECT_EQ(0u, WarpImageByRuns(inputs, algorithm, actual.data(), axes));
            ExpectSame(expected, actual, warp + ", " + DescribeAxes(axes));
        }
        // The footprint of a frame sequence, where the grid lets it be kept.
        WarpFootprint footprint;
        if (footprint.Build(inputs, algorithm) == FootprintBuild::Built) {
            std::vector<std::uint8_t> gathered(expected.size(), 0x3E);
            footprint.Gather(inputs.input, gathered.data());
            EXPECT_TRUE(gathered == expected) << warp << ": the footprint's gather";
        }
    }
}

std::vector<std::uint8_t> RandomImage(std::uint32_t width, std::uint32_t height,
                                      std::mt19937& random) {
    std::vector<std::uint8_t> image(std::size_t{3} * width * height);
    std::uniform_int_distribution<int> byte(0, 255);
    for (std::uint8_t& value : image) {
        value = static_cast<std::uint8_t>(byte(random));
    }
    return image;
}

void ExpectIdentical(const Warp& w, bool alsoDispatch = false) {
    std::mt19937 random(w.seed);
    const std::vector<std::uint8_t> image = RandomImage(w.inputWidth, w.inputHeight, random);
    const std::vector<std::uint32_t> grid = MakeGrid(w, random);
    const WarpInputs inputs =
        MakeWarpInputs({w.pguWidth, w.pguHeight}, {w.inputWidth, w.inputHeight}, image.data(),
                       {w.columns, w.rows}, grid.data());
    ASSERT_EQ(0u, CheckWarpInputs(inputs)) << Describe(w);
    ExpectEnginesMatch(inputs, Describe(w), alsoDispatch);
}

constexpr std::uint32_t kPowerOfTwoGridSizes[] = {2, 3, 5, 9, 17, 33, 65, 129};
constexpr std::uint32_t kPowerOfTwoResolutions[] = {1012, 1422, 2922};

TEST(FastWarpIdentity, PowerOfTwoEffectsAcrossColumns) {
    std::uint32_t seed = 100;
    for (const std::uint32_t width : kPowerOfTwoResolutions) {
        for (const std::uint32_t columns : kPowerOfTwoGridSizes) {
            for (const GridKind kind : {GridKind::Smooth, GridKind::Folded}) {
                ExpectIdentical({width, 2, 97, 3, columns, 3, kind, ++seed});
            }
        }
    }
}

TEST(FastWarpIdentity, PowerOfTwoEffectsAcrossRows) {
    std::uint32_t seed = 200;
    for (const std::uint32_t height : kPowerOfTwoResolutions) {
        for (const std::uint32_t rows : kPowerOfTwoGridSizes) {
            for (const GridKind kind : {GridKind::Smooth, GridKind::Folded}) {
                ExpectIdentical({2, height, 3, 89, 3, rows, kind, ++seed});
            }
        }
    }
}

TEST(FastWarpIdentity, RandomGridsAndResolutions) {
    std::mt19937 random(7);
    auto pick = [&](std::uint32_t low, std::uint32_t high) {
        return std::uniform_int_distribution<std::uint32_t>(low, high)(random);
    };
    for (std::uint32_t seed = 1; seed <= 160; ++seed) {
        const std::uint32_t width = pick(0, 48);
        const std::uint32_t height = pick(0, 48);
        const std::uint32_t columns = pick(0, 3) == 0 ? pick(2, 40) : pick(2, 9);
        const std::uint32_t rows = pick(0, 3) == 0 ? pick(2, 40) : pick(2, 9);
        const GridKind kind = kAllKinds[pick(0, std::size(kAllKinds) - 1)];
        ExpectIdentical({width, height, pick(1, 70), pick(1, 70), columns, rows, kind, seed}, true);
    }
}

// One side long (any resolution up to 3000), the other one to three pixels.
TEST(FastWarpIdentity, RandomLongThinPGUs) {
    std::mt19937 random(11);
    auto pick = [&](std::uint32_t low, std::uint32_t high) {
        return std::uniform_int_distribution<std::uint32_t>(low, high)(random);
    };
    for (std::uint32_t seed = 1; seed <= 24; ++seed) {
        const std::uint32_t along = pick(4, 3000);
        const std::uint32_t across = pick(1, 3);
        const GridKind kind = kAllKinds[pick(0, std::size(kAllKinds) - 1)];
        const std::uint32_t cells = pick(2, 70);
        if (seed % 2 == 0) {
            ExpectIdentical({along, across, pick(1, 400), pick(1, 5), cells, 2, kind, seed});
        } else {
            ExpectIdentical({across, along, pick(1, 5), pick(1, 400), 2, cells, kind, seed});
        }
    }
}

TEST(FastWarpIdentity, TinyPGUs) {
    std::uint32_t seed = 300;
    for (std::uint32_t width = 0; width <= 3; ++width) {
        for (std::uint32_t height = 0; height <= 3; ++height) {
            for (const GridKind kind : kAllKinds) {
                ExpectIdentical({width, height, 2, 3, 3, 2, kind, ++seed}, true);
            }
        }
    }
}

// A smooth 33 x 17 grid over a PGU as wide as a real one, thin in the other direction; inputs
// whose last block of tables ends at their last column (1919 = 119 x 16 + 15 columns) or that are
// narrower than a block (15 columns).
TEST(FastWarpIdentity, RealisticGridOnWideAndTallStrips) {
    ExpectIdentical({1920, 6, 1920, 1080, 33, 17, GridKind::Smooth, 400}, true);
    ExpectIdentical({8, 1080, 1920, 1080, 33, 17, GridKind::Smooth, 401}, true);
    ExpectIdentical({1920, 4, 640, 480, 33, 17, GridKind::Flipped, 402}, true);
    ExpectIdentical({6, 1080, 1920, 1080, 33, 17, GridKind::Upright, 403}, true);
    ExpectIdentical({1920, 6, 1919, 1080, 33, 17, GridKind::Smooth, 404}, true);
    ExpectIdentical({1920, 6, 15, 1080, 33, 17, GridKind::Smooth, 405}, true);
}

// Square PGUs large enough for neighbouring columns to cross many rows of a grid cell together.
TEST(FastWarpIdentity, ColumnsCrossingCellsTogether) {
    std::uint32_t seed = 600;
    for (const GridKind kind : {GridKind::Smooth, GridKind::Flipped, GridKind::Upright,
                                GridKind::Outside, GridKind::Folded, GridKind::FlatColumns}) {
        ExpectIdentical({160, 120, 160, 120, 9, 7, kind, ++seed}, true);
        ExpectIdentical({97, 133, 211, 57, 4, 3, kind, ++seed});
    }
}

// PGUs much wider than the input: a dozen sample columns and more read each input column, so whole
// groups of columns go up a cell together, crossing a row at neighbouring samples (or, in the fine
// jittered grid, farther apart) and changing destination column within a row.
TEST(FastWarpIdentity, FullGroupsOfColumnsOnOneInputColumn) {
    std::uint32_t seed = 700;
    for (const GridKind kind :
         {GridKind::Smooth, GridKind::Flipped, GridKind::Upright, GridKind::Outside}) {
        ExpectIdentical({240, 200, 20, 50, 9, 7, kind, ++seed}, true);
        ExpectIdentical({240, 200, 20, 50, 65, 9, kind, ++seed});
        ExpectIdentical({331, 157, 23, 157, 5, 17, kind, ++seed});
    }
}

// Groups of columns whose lines spread over more destination columns within a cell than a group
// keeps track of: a sheared grid, whose cells the groups go through in stretches, rising, falling
// and reaching outside the PGU; and a widened one, whose neighbouring columns lie too far apart
// for any stretch, so that each column goes on its own.
TEST(FastWarpIdentity, GroupsSpreadingOverManyColumns) {
    std::uint32_t seed = 800;
    for (const GridKind kind : {GridKind::Sheared, GridKind::ShearedUpright, GridKind::Widened}) {
        ExpectIdentical({240, 200, 20, 50, 2, 2, kind, ++seed}, true);
        ExpectIdentical({240, 200, 20, 50, 5, 4, kind, ++seed});
        ExpectIdentical({320, 90, 20, 30, 3, 2, kind, ++seed});
    }
}

// Inputs more than twice as wide as the PGU: a few sample columns read each input column, so the
// columns of two neighbouring input columns go through a cell as one group, across smooth,
// jittered, leaning and upright cells, through stretches, outside the PGU and up to the input's
// last column, whose sums are built on their own.
TEST(FastWarpIdentity, GroupsOnTwoInputColumns) {
    std::uint32_t seed = 1000;
    for (const GridKind kind : {GridKind::Smooth, GridKind::Flipped, GridKind::Upright,
                                GridKind::Outside, GridKind::Sheared, GridKind::ShearedUpright}) {
        ExpectIdentical({60, 200, 150, 50, 9, 7, kind, ++seed}, true);
        ExpectIdentical({48, 160, 201, 40, 33, 9, kind, ++seed});
        ExpectIdentical({37, 90, 333, 90, 3, 2, kind, ++seed});
    }
}

// An input one or two rows high under a tall PGU: more than 2^15 samples of each column read one
// input row, so a run's prefix sums take the wide product, also where groups of columns go up a
// cell together in rows of ten samples, and the sums after such a run start the next one.
TEST(FastWarpIdentity, InputRowsReadByVeryLongRuns) {
    ExpectIdentical({9, 3500, 2, 1, 3, 2, GridKind::Smooth, 510}, true);
    ExpectIdentical({14, 3400, 3, 2, 5, 3, GridKind::Flipped, 511}, true);
    ExpectIdentical({64, 3400, 4, 1, 9, 5, GridKind::Smooth, 512});
    ExpectIdentical({6, 6600, 2, 2, 3, 2, GridKind::Smooth, 513});
    // Blocks of input columns read together, the last one ending at the input's last column.
    ExpectIdentical({40, 3400, 11, 1, 5, 3, GridKind::Upright, 514});
}

// Inputs far taller than a column's samples: the samples read every few input rows (more of them
// than a walk down the input asks for ahead), and only those rows go into the tables of an input
// column; inputs whose last block of columns ends at their last column, and inputs too narrow for
// a block.
TEST(FastWarpIdentity, InputRowsTheSamplesSkip) {
    ExpectIdentical({40, 12, 37, 700, 5, 4, GridKind::Smooth, 515}, true);
    ExpectIdentical({23, 9, 6, 1000, 3, 3, GridKind::Upright, 516});
    ExpectIdentical({64, 10, 130, 2000, 9, 3, GridKind::Flipped, 517});
    ExpectIdentical({30, 11, 3, 900, 4, 2, GridKind::Smooth, 518});
}

// Millions of samples on one pixel (and on two): the sums pass 32 bits under "Bilinear".
TEST(FastWarpIdentity, PixelsGatheringMillionsOfSamples) {
    ExpectIdentical({290, 300, 7, 5, 2, 2, GridKind::Collapsed, 500}, true);
    ExpectIdentical({300, 290, 3, 9, 3, 2, GridKind::FlatColumns, 501}, true);
    // Groups of columns reading one input column go up from one pixel to the next together, and
    // each of the two pixels gathers more than 2^23 samples.
    ExpectIdentical({500, 500, 5, 4, 2, 2, GridKind::Squeezed, 502}, true);
    // The same across three destination columns and five rows, one pixel gathering more than 2^23
    // samples while the steady run of a group moves its slots on a column within the cell.
    ExpectIdentical({640, 640, 5, 4, 2, 2, GridKind::SqueezedAslant, 506}, true);
    // A pixel gathering more than 2^23 samples while the sums of only 512 PGU columns are kept,
    // its column 699 in place 187: its spill is averaged with its column.
    ExpectIdentical({1000, 400, 9, 7, 5, 2, GridKind::Pinched, 503}, true);
}

// The pinched pixel of more than 2^23 samples where the engine's columns fall with u (their places
// mirrored in the ring of 512), and where they are the PGU's rows as well.
TEST(FastWarpIdentity, PixelsGatheringMillionsOfSamplesWhereColumnsFall) {
    ExpectIdentical({1000, 400, 9, 7, 5, 2, GridKind::PinchedMirrored, 504}, true);
    ExpectIdentical({400, 1000, 9, 7, 5, 2, GridKind::PinchedTurned, 505}, true);
}

// Noisy grids, whose grid points each move a few pixels on their own, so that the members of a
// group lean against one another within a cell (the one with the smallest slope has the largest
// offset, and their lines cross): the bound lines of a group through such a cell come from the
// members' values at the ends of each stretch, and a bound that passes a member shows here. At one
// input column per engine column, with whole groups on one input column (a PGU wider than the
// input) and on two (an input twice as wide), rising and upright.
TEST(FastWarpIdentity, GroupsWhoseMembersLeanAgainstEachOther) {
    struct NoisyCase {
        std::uint32_t pguWidth;
        std::uint32_t pguHeight;
        std::uint32_t inputWidth;
        std::uint32_t inputHeight;
        double noise;
        bool upright;
    };
    constexpr NoisyCase kCases[] = {
        {160, 120, 160, 120, 3.0, false}, {160, 120, 160, 120, 3.0, true},
        {240, 200, 20, 50, 4.0, false},   {240, 200, 20, 50, 4.0, true},
        {90, 160, 200, 160, 2.5, false},  {90, 160, 200, 160, 2.5, true},
    };
    std::mt19937 random(1100);
    std::uint32_t seed = 1100;
    for (const NoisyCase& n : kCases) {
        family::GridShape shape;
        shape.noise = n.noise;
        shape.upright = n.upright;
        shape.seed = ++seed;
        const family::GridCase c{"noisy",       n.pguWidth, n.pguHeight, n.inputWidth,
                                 n.inputHeight, shape,      9,           7};
        const std::vector<std::uint8_t> image = RandomImage(c.inputWidth, c.inputHeight, random);
        const std::vector<std::uint32_t> grid = family::MakeGrid(c);
        ExpectEnginesMatch(MakeWarpInputs({c.pguWidth, c.pguHeight}, {c.inputWidth, c.inputHeight},
                                          image.data(), {c.columns, c.rows}, grid.data()),
                           "noisy " + std::to_string(c.pguWidth) + "x" +
                               std::to_string(c.pguHeight) + " from " +
                               std::to_string(c.inputWidth) + "x" + std::to_string(c.inputHeight) +
                               (n.upright ? ", upright" : ""),
                           true);
    }
}

// The grid family on small PGUs: portrait cases, whose columns of samples run along the PGU's rows,
// mirrored and portrait ones, whose sample columns reach lower PGU columns (rows) as u grows, and
// the landscape ones, each through the axes it chooses and every other layout; PGUs large enough
// for the finished columns to keep a ring of the columns in flight.
TEST(FastWarpIdentity, EveryFamilyCaseOnSmallPGUs) {
    std::mt19937 random(900);
    for (const auto& [width, height] : {std::pair{160u, 90u}, std::pair{97u, 61u}}) {
        for (const family::GridCase& c : family::Family(width, height)) {
            const std::vector<std::uint8_t> image =
                RandomImage(c.inputWidth, c.inputHeight, random);
            const std::vector<std::uint32_t> grid = family::MakeGrid(c);
            ExpectEnginesMatch(
                MakeWarpInputs({c.pguWidth, c.pguHeight}, {c.inputWidth, c.inputHeight},
                               image.data(), {c.columns, c.rows}, grid.data()),
                c.name + " " + std::to_string(c.pguWidth) + "x" + std::to_string(c.pguHeight),
                true);
        }
    }
}

} // namespace
} // namespace qor
