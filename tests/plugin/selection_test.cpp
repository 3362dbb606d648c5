#include "plugin_session.h"

namespace qor::test {
namespace {

// Sections labelled (rotation, height) = (1, 10), (2, 20), (3, 30), (4, 40); the grid of section i
// moves the whole input onto PGU column i, so the output shows which section was used.
class Selection : public PluginSession {
  protected:
    void SetUp() override {
        PluginSession::SetUp();
        ASSERT_EQ(0, plugin.Init());
        std::vector<std::vector<std::uint32_t>> grids;
        // Positions scale by 4 / 5: 0, 1, 3 and 4 round to PGU columns 0 to 3.
        for (std::uint32_t x : {0u, 1u, 3u, 4u}) {
            grids.push_back({x, 0, x, 0, x, 0, x, 0});
        }
        ASSERT_EQ(0,
                  LoadWarpingFile(WriteFile(
                      "four.txt", WarpingFileText({1, 2, 3, 4}, {10, 20, 30, 40}, 2, 2, grids))));
        warp = HostWarp{4, 1, 1, 1, {200, 200, 200}, {}};
        SetImages(warp);
    }

    // The section whose column the last warp filled, -1 when none was.
    int UsedSection() {
        for (int column = 0; column < 4; ++column) {
            if (warp.output[3 * static_cast<std::size_t>(column)] != 0) {
                return column;
            }
        }
        return -1;
    }

    HostWarp warp;
    double height = 0.0;
    double rotation = 0.0;
};

TEST_F(Selection, HeightAndRotationMustAgree) {
    height = 10.0;
    rotation = 2.0;
    ASSERT_EQ(0, SetDouble("DriverHeight", height));
    ASSERT_EQ(0, SetDouble("RotationMirror", rotation));
    StdoutCapture console;
    EXPECT_EQ(QOR_STATUS_HEIGHT_ROTATION_MISMATCH, plugin.Run(0));
    // Both values stay new: every Run searches again with what the host's memory holds then.
    EXPECT_EQ(QOR_STATUS_HEIGHT_ROTATION_MISMATCH, plugin.Run(7));
    rotation = 1.0;
    EXPECT_EQ(0, plugin.Run(0));
    EXPECT_EQ(0, UsedSection());
    EXPECT_EQ("ERROR 12 at src/plugin/QORPlugin.cpp line 817 \n"
              "ERROR 12 at src/plugin/QORPlugin.cpp line 817 \n",
              console.Text());
}

// The host sequence: each Run searches only by the values set anew since the last selection.
TEST_F(Selection, OnlyNewValuesAreSearched) {
    height = 40.0;
    rotation = 4.0;
    ASSERT_EQ(0, SetDouble("DriverHeight", height));
    ASSERT_EQ(0, SetDouble("RotationMirror", rotation));
    ASSERT_EQ(0, plugin.Run(0));
    EXPECT_EQ(3, UsedSection());
    // Nothing new: the same section, whatever the host's memory holds now.
    height = 10.0;
    ASSERT_EQ(0, plugin.Run(0));
    EXPECT_EQ(3, UsedSection());
    // Height alone: the rotation is ignored.
    ASSERT_EQ(0, SetDouble("DriverHeight", height));
    ASSERT_EQ(0, plugin.Run(0));
    EXPECT_EQ(0, UsedSection());
    // Rotation alone.
    rotation = 3.0;
    ASSERT_EQ(0, SetDouble("RotationMirror", rotation));
    ASSERT_EQ(0, plugin.Run(0));
    EXPECT_EQ(2, UsedSection());
    // Both set again with unchanged counts and consumed: both words are 0 now.
    StdoutCapture console;
    EXPECT_EQ(QOR_STATUS_MISSING_INPUT_PARAMETERS, plugin.Run(0));
    EXPECT_EQ("ERROR 11 at src/plugin/QORPlugin.cpp line 817 \n", console.Text());
}

// A refused algorithm index still consumes the selection: the next Run searches no more.
TEST_F(Selection, ARunRefusedForItsAlgorithmHasSelectedAlready) {
    height = 20.0;
    rotation = 2.0;
    ASSERT_EQ(0, SetDouble("DriverHeight", height));
    ASSERT_EQ(0, SetDouble("RotationMirror", rotation));
    StdoutCapture console;
    EXPECT_EQ(QOR_STATUS_ALGO_INDEX_OUT_OF_BOUNDS, plugin.Run(2));
    EXPECT_EQ("", console.Text());
    rotation = 4.0;
    height = 10.0;
    ASSERT_EQ(0, plugin.Run(0));
    EXPECT_EQ(1, UsedSection());
}

// A value that finds no section selects 255, which no warp can use.
TEST_F(Selection, AValueThatFindsNoSectionIsRefusedAtTheWarp) {
    for (double nothing : {std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity(), 1e39}) {
        height = nothing;
        ASSERT_EQ(0, SetDouble("DriverHeight", height));
        warp.output.assign(warp.output.size(), 0x33);
        EXPECT_EQ(QOR_STATUS_SECTION_INDEX_OUT_OF_BOUNDS, plugin.Run(1)) << nothing;
        EXPECT_EQ(std::vector<std::uint8_t>(12, 0x33), warp.output);
    }
}

} // namespace
} // namespace qor::test
