// Which destination axes the fast engine takes for a grid: its rows along the PGU axis that a
// column of samples crosses more, its columns falling where the sample columns move toward lower
// ones. The choice changes the speed and the working memory only (the identity tests hold every
// layout to the reference); a wrong one keeps every PGU column in flight.
#include "grid_family.h"
#include "warp/fast/destination_axes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qor {
namespace {

struct Expected {
    bool alongHeight;
    bool falling;
};

Expected ChoiceOf(const family::GridCase& c) {
    const std::vector<std::uint32_t> grid = family::MakeGrid(c);
    const DestinationAxes axes = ChooseDestinationAxes(
        MakeWarpInputs({c.pguWidth, c.pguHeight}, {c.inputWidth, c.inputHeight}, nullptr,
                       {c.columns, c.rows}, grid.data()));
    return {axes.ColumnsAlongHeight(), axes.ColumnsFall()};
}

TEST(DestinationAxes, FamilyCasesTakeTheirRowsAlongTheColumnsOfSamples) {
    for (const family::GridCase& c : family::Family(1920, 1080)) {
        // Portrait: input columns along the PGU's height, first grid column at its top.
        const Expected expected{c.name == "portrait", c.name == "portrait" || c.name == "mirrored"};
        const Expected chosen = ChoiceOf(c);
        EXPECT_EQ(expected.alongHeight, chosen.alongHeight) << c.name;
        EXPECT_EQ(expected.falling, chosen.falling) << c.name;
    }
}

TEST(DestinationAxes, TurnedPicturesFallOrRiseTheWayTheirGridColumnsGo) {
    family::GridShape turned;
    turned.turned = true;
    for (const bool upright : {false, true}) {
        for (const bool mirrored : {false, true}) {
            turned.upright = upright;
            turned.mirrored = mirrored;
            const family::GridCase c{"turned", 1080, 1920, 1920, 1080, turned};
            const Expected chosen = ChoiceOf(c);
            EXPECT_TRUE(chosen.alongHeight) << upright << mirrored;
            // Turned, the first grid column lies at the bottom of the PGU, its last at the top.
            EXPECT_EQ(upright, chosen.falling) << upright << mirrored;
        }
    }
}

// A collapsed grid moves nowhere: the engine keeps its columns along the width, rising.
TEST(DestinationAxes, ACollapsedGridKeepsTheColumnsAlongTheWidth) {
    const std::vector<std::uint32_t> grid(2u * 3u * 2u, 5u);
    const DestinationAxes axes =
        ChooseDestinationAxes(MakeWarpInputs({10, 20}, {4, 4}, nullptr, {3, 2}, grid.data()));
    EXPECT_FALSE(axes.ColumnsAlongHeight());
    EXPECT_FALSE(axes.ColumnsFall());
    EXPECT_EQ(10u, axes.ColumnCount());
    EXPECT_EQ(20u, axes.RowCount());
}

} // namespace
} // namespace qor
