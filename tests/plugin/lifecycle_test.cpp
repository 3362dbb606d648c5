#include "plugin_session.h"

namespace qor::test {
namespace {

using Lifecycle = PluginSession;

TEST_F(Lifecycle, InitAndReleaseReturnZeroInEveryState) {
    EXPECT_EQ(0, plugin.Release()); // never initialised
    EXPECT_EQ(0, plugin.Init());
    EXPECT_EQ(0, plugin.Init());
    EXPECT_EQ(0, plugin.Release());
    EXPECT_EQ(0, plugin.Release());
    EXPECT_EQ(0, plugin.Init());
}

TEST_F(Lifecycle, CataloguesAnswerRightAfterLoadingAndSettersWaitForInit) {
    std::int32_t count = 0;
    EXPECT_EQ(0, plugin.GetAlgoNumber(&count));
    EXPECT_EQ(2, count);
    EXPECT_EQ("Unknown parameter", ErrorText(6));
    EXPECT_EQ("Unknown error", ErrorText(16));
    const double height = 1.0;
    EXPECT_EQ(QOR_STATUS_NOT_INITIALIZED, SetDouble("DriverHeight", height));
}

// A second Init rebuilds nothing: a slot set in between keeps its value, which a selection sees.
TEST_F(Lifecycle, SecondInitKeepsWhatTheHostSet) {
    ASSERT_EQ(0, plugin.Init());
    const std::string path =
        WriteFile("two.txt", WarpingFileText({1, 2}, {10, 20}, 2, 2,
                                             {{0, 0, 1, 0, 0, 1, 1, 1}, {0, 0, 2, 0, 0, 2, 2, 2}}));
    ASSERT_EQ(0, LoadWarpingFile(path));
    const double height = 20.0;
    ASSERT_EQ(0, SetDouble("DriverHeight", height));
    ASSERT_EQ(0, plugin.Init());
    HostWarp warp{2, 2, 1, 1, {100, 100, 100}, {}};
    SetImages(warp);
    EXPECT_EQ(0, plugin.Run(1)); // not 11: the height is still set
}

// Release empties tables, catalogues and the loaded sections; a later Init restores tables and
// catalogues but not the sections: the host loads its file again.
TEST_F(Lifecycle, ReleaseThenInitNeedsTheWarpingFileAgain) {
    ASSERT_EQ(0, plugin.Init());
    const std::string path =
        WriteFile("one.txt", WarpingFileText({1}, {10}, 2, 2, {{0, 0, 1, 0, 0, 1, 1, 1}}));
    ASSERT_EQ(0, LoadWarpingFile(path));
    ASSERT_EQ(0, plugin.Release());
    ASSERT_EQ(0, plugin.Init());
    const double height = 10.0;
    ASSERT_EQ(0, SetDouble("DriverHeight", height));
    HostWarp warp{2, 2, 1, 1, {100, 100, 100}, {}};
    SetImages(warp);
    warp.output.assign(warp.output.size(), 0x42);
    EXPECT_EQ(QOR_STATUS_SECTION_INDEX_OUT_OF_BOUNDS, plugin.Run(0));
    EXPECT_EQ(std::vector<std::uint8_t>(12, 0x42), warp.output);
    // The search found no section in the emptied lists; a new height selects in the reloaded file.
    ASSERT_EQ(0, LoadWarpingFile(path));
    EXPECT_EQ(QOR_STATUS_SECTION_INDEX_OUT_OF_BOUNDS, plugin.Run(0));
    ASSERT_EQ(0, SetDouble("DriverHeight", height));
    EXPECT_EQ(0, plugin.Run(0));
}

// The first Init after loading writes the same names again in place: pointers taken before stay.
TEST_F(Lifecycle, TextsHandedOutBeforeTheFirstInitStayValid) {
    const QORChar* nearest = nullptr;
    const QORChar* message = nullptr;
    ASSERT_EQ(0, plugin.GetAlgoDescription(0, &nearest));
    ASSERT_EQ(0, plugin.GetErrorDescription(9, &message));
    ASSERT_EQ(0, plugin.Init());
    const QORChar* nearestAfter = nullptr;
    const QORChar* messageAfter = nullptr;
    ASSERT_EQ(0, plugin.GetAlgoDescription(0, &nearestAfter));
    ASSERT_EQ(0, plugin.GetErrorDescription(9, &messageAfter));
    EXPECT_EQ(nearest, nearestAfter);
    EXPECT_EQ(message, messageAfter);
    EXPECT_EQ("Nearest", FromText(nearest));
    EXPECT_EQ("Cannot load warping file", FromText(message));
}

} // namespace
} // namespace qor::test
