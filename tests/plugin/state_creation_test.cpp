// A plug-in whose state cannot be created when the library loads (a standard library may allocate
// for empty containers): the load goes on, every export answers as after Release, Init reports 16
// while the creation keeps failing and creates and builds the state once it succeeds.
#include "plugin_library.h"
#include "plugin_session.h"

#include <gtest/gtest.h>

namespace qor::test {
namespace {

// Leaves the plug-in as it found it, so it can be called after each failed creation. It returns
// void because the ASSERT macros need that; a failed one ends this helper but not the calling
// test.
void ExpectAnswersAsReleased(PluginLibrary& plugin) {
    std::int32_t count = -1;
    EXPECT_EQ(QOR_STATUS_NO_ALGORITHM_DEFINED, plugin.GetAlgoNumber(&count));
    // The refused call must not write to its output.
    EXPECT_EQ(-1, count);
    const QORChar* text = nullptr;
    EXPECT_EQ(QOR_STATUS_ALGO_INDEX_OUT_OF_BOUNDS, plugin.GetAlgoDescription(0, &text));
    // The plug-in's own status 6 gets the fallback text here, while the OpenCL code -5 keeps its
    // name. ASSERT stops before a null text is read.
    ASSERT_EQ(0, plugin.GetErrorDescription(QOR_STATUS_UNKNOWN_PARAMETER, &text));
    EXPECT_EQ("CL_UNKNOWN_ERROR", FromText(text));
    ASSERT_EQ(0, plugin.GetErrorDescription(-5, &text));
    EXPECT_EQ("CL_OUT_OF_RESOURCES", FromText(text));
    ASSERT_EQ(0, plugin.GetPluginType(&text));
    EXPECT_EQ("QOR", FromText(text));
    const double height = 1.0;
    EXPECT_EQ(QOR_STATUS_NOT_INITIALIZED,
              plugin.SetDataDouble(QOR_TEXT("DriverHeight"), 1, &height));
    const std::uint32_t width = 4;
    EXPECT_EQ(QOR_STATUS_NOT_INITIALIZED,
              plugin.SetDataUnsignedInt(QOR_TEXT("PGUHorizontalResolution"), 1, &width));
    std::uint8_t byte = 0;
    EXPECT_EQ(QOR_STATUS_NOT_INITIALIZED,
              plugin.SetDataUnsignedChar(QOR_TEXT("InputImage"), 1, &byte));
    const QORChar* path[1] = {QOR_TEXT("warping.txt")};
    EXPECT_EQ(QOR_STATUS_NOT_INITIALIZED,
              plugin.SetDataString(QOR_TEXT("WarpingDataPath"), 1, path));
    StdoutCapture console;
    EXPECT_EQ(QOR_STATUS_MISSING_INPUT_PARAMETERS, plugin.Run(QOR_ALGORITHM_NEAREST));
    // Searches for the start of the line only, so the check does not depend on the source position
    // that follows.
    EXPECT_NE(std::string::npos, console.Text().find("ERROR 11 at ")) << "Run's console line";
    EXPECT_EQ(0, plugin.Release());
}

TEST(StateCreation, AFailedCreationAnswersAsReleasedUntilInitSucceeds) {
    // In this library the creation fails twice, at the load and in the first Init, and succeeds in
    // the second Init.
    PluginLibrary plugin = LoadPluginLibrary(QOR_FAILING_STATE_CREATION_PLUGIN_PATH);
    {
        SCOPED_TRACE("after the load's creation failed");
        ExpectAnswersAsReleased(plugin);
    }
    EXPECT_EQ(QOR_STATUS_UNKNOWN_ERROR, plugin.Init());
    {
        SCOPED_TRACE("after Init's creation failed");
        ExpectAnswersAsReleased(plugin);
    }
    ASSERT_EQ(0, plugin.Init());
    std::int32_t count = 0;
    EXPECT_EQ(0, plugin.GetAlgoNumber(&count));
    EXPECT_EQ(2, count);
    const double height = 1.0;
    EXPECT_EQ(0, plugin.SetDataDouble(QOR_TEXT("DriverHeight"), 1, &height));
    const QORChar* text = nullptr;
    // With the state built, the plug-in's own codes have their texts, unlike in the helper above.
    ASSERT_EQ(0, plugin.GetErrorDescription(QOR_STATUS_UNKNOWN_ERROR, &text));
    EXPECT_EQ("Unknown error", FromText(text));
    EXPECT_EQ(0, plugin.Release());
    // The late-created state must survive an ordinary Release and Init; the library is then
    // unloaded while still initialised.
    EXPECT_EQ(0, plugin.Init());
    UnloadPluginLibrary(plugin);
}

} // namespace
} // namespace qor::test
