/*
 * Checks what the four data setters accept and refuse, and in which order: first whether the
 * plug-in is initialised, then whether count and pointer give any data, and last whether the name
 * is in the setter's table. The refusal tests compare status codes and captured console text. What
 * a successful call leaves behind cannot be read back, so the later tests load a file, set images
 * and let the result of Run reveal it.
 */
#include "plugin_session.h"
#include "utf8_text.h"

namespace qor::test {
namespace {

using Setters = PluginSession;

// Calls each of the four setters with the name, count and a valid or null pointer.
std::vector<std::int32_t> CallAllSetters(PluginLibrary& plugin, const QORChar* name,
                                         std::uint32_t count, bool nullData) {
    // Static, so that an address handed to a setter stays valid after this function returns.
    static const double doubles[1] = {1.0};
    static const std::uint32_t integers[1] = {1};
    static std::uint8_t bytes[3] = {};
    static const QORChar* strings[1] = {QOR_TEXT("nowhere")};
    // A braced list is evaluated left to right, so the results stand in the order of the calls:
    // double, unsigned int, unsigned char, string.
    return {plugin.SetDataDouble(name, count, nullData ? nullptr : doubles),
            plugin.SetDataUnsignedInt(name, count, nullData ? nullptr : integers),
            plugin.SetDataUnsignedChar(name, count, nullData ? nullptr : bytes),
            plugin.SetDataString(name, count, nullData ? nullptr : strings)};
}

// One entry for each setter in CallAllSetters. The parentheses matter: braces would make a list of
// two elements instead of four equal ones.
const std::vector<std::int32_t> kAllNotInitialized(4, QOR_STATUS_NOT_INITIALIZED);

TEST_F(Setters, BeforeInitAndAfterReleaseEverySetterGivesFourteenSilently) {
    // Round 0 sees the plug-in before its first Init, round 1 after the Release that ends round 0.
    for (int round = 0; round < 2; ++round) {
        StdoutCapture console;
        EXPECT_EQ(kAllNotInitialized, CallAllSetters(plugin, QOR_TEXT("DriverHeight"), 1, false));
        // This call and the next two each add a second reason to refuse (no data, an unknown name,
        // a null name); 14 still wins, so the state is checked first.
        EXPECT_EQ(kAllNotInitialized, CallAllSetters(plugin, QOR_TEXT("DriverHeight"), 0, true));
        EXPECT_EQ(kAllNotInitialized, CallAllSetters(plugin, QOR_TEXT("NoSuchName"), 1, false));
        EXPECT_EQ(kAllNotInitialized, CallAllSetters(plugin, nullptr, 1, false));
        EXPECT_EQ("", console.Text());
        plugin.Init();
        plugin.Release();
    }
}

TEST_F(Setters, EmptyDataIsRefusedBeforeTheNameIsLookedUp) {
    ASSERT_EQ(0, plugin.Init());
    StdoutCapture console;
    const std::vector<std::int32_t> empty(4, QOR_STATUS_EMPTY_OR_INCONSISTENT_DATA);
    // Looking up this name would give 6 and a console line; 4 and an empty console show that the
    // lookup is not reached.
    EXPECT_EQ(empty, CallAllSetters(plugin, QOR_TEXT("NoSuchName"), 0, false));
    EXPECT_EQ(empty, CallAllSetters(plugin, QOR_TEXT("NoSuchName"), 1, true));
    EXPECT_EQ(empty, CallAllSetters(plugin, nullptr, 0, false));
    EXPECT_EQ("", console.Text());
}

// A name is matched exactly, and only in the setter's own table; each miss prints the line once.
TEST_F(Setters, UnknownNamesGiveSixAndTheConsoleLine) {
    ASSERT_EQ(0, plugin.Init());
    const double value = 1.0;
    std::uint8_t byte = 0;
    const QORChar* path[1] = {QOR_TEXT("x")};
    StdoutCapture console;
    // The misses in turn: a name from another setter's table (three times), wrong case, a trailing
    // space, an empty name and a null name.
    EXPECT_EQ(QOR_STATUS_UNKNOWN_PARAMETER,
              plugin.SetDataDouble(QOR_TEXT("InputImage"), 1, &value));
    EXPECT_EQ(QOR_STATUS_UNKNOWN_PARAMETER,
              plugin.SetDataUnsignedChar(QOR_TEXT("DriverHeight"), 1, &byte));
    EXPECT_EQ(QOR_STATUS_UNKNOWN_PARAMETER, plugin.SetDataString(QOR_TEXT("InputImage"), 1, path));
    EXPECT_EQ(QOR_STATUS_UNKNOWN_PARAMETER,
              plugin.SetDataDouble(QOR_TEXT("driverheight"), 1, &value));
    EXPECT_EQ(QOR_STATUS_UNKNOWN_PARAMETER,
              plugin.SetDataDouble(QOR_TEXT("DriverHeight "), 1, &value));
    EXPECT_EQ(QOR_STATUS_UNKNOWN_PARAMETER, plugin.SetDataDouble(QOR_TEXT(""), 1, &value));
    EXPECT_EQ(QOR_STATUS_UNKNOWN_PARAMETER, plugin.SetDataDouble(nullptr, 1, &value));
    std::string expected;
    // Must equal the number of refused calls above, as each prints one line.
    for (int i = 0; i < 7; ++i) {
        expected += "ERROR unknown parameter as input\n";
    }
    EXPECT_EQ(expected, console.Text());
}

TEST_F(Setters, EveryNameIsAcceptedByItsOwnSetter) {
    ASSERT_EQ(0, plugin.Init());
    const double value = 1.0;
    const std::uint32_t integer = 4;
    std::uint8_t byte = 0;
    // WarpingDataPath is not in these lists because setting it loads a file. The converted name is
    // a temporary that lives just until the end of the call.
    for (const char* name : {"DriverHeight", "RotationMirror"}) {
        EXPECT_EQ(0, plugin.SetDataDouble(ToText(name).c_str(), 1, &value)) << name;
    }
    for (const char* name : {"InputImageHorizontalResolution", "InputImageVerticalResolution",
                             "PGUHorizontalResolution", "PGUVerticalResolution"}) {
        EXPECT_EQ(0, plugin.SetDataUnsignedInt(ToText(name).c_str(), 1, &integer)) << name;
    }
    for (const char* name : {"InputImage", "OutputImage"}) {
        EXPECT_EQ(0, plugin.SetDataUnsignedChar(ToText(name).c_str(), 3, &byte)) << name;
    }
}

// The flags words are seen through the selection: a call that changed the count leaves the double
// present after a selection (word 3, then 2), a call that kept it leaves it absent (1, then 0).
TEST_F(Setters, FlagsWordsSeenThroughTheSelection) {
    ASSERT_EQ(0, plugin.Init());
    ASSERT_EQ(0, LoadWarpingFile(WriteFile(
                     "one.txt", WarpingFileText({1}, {10}, 2, 2, {{0, 0, 1, 0, 0, 1, 1, 1}}))));
    HostWarp warp{2, 2, 1, 1, {1, 2, 3}, {}};
    SetImages(warp);
    // Equal values, so a count of 1 or 2 selects the same section and only the change of count
    // makes a difference.
    const double heights[2] = {10.0, 10.0};
    StdoutCapture console;
    ASSERT_EQ(0, plugin.SetDataDouble(QOR_TEXT("DriverHeight"), 1, heights)); // word 3
    EXPECT_EQ(0, plugin.Run(0));                                              // word 2
    EXPECT_EQ(0, plugin.Run(0));
    // The new word replaces the old one: were 1 merged into the 2 left over, the word would be 3,
    // then 2, and the Run expected to give 11 would succeed.
    ASSERT_EQ(0, plugin.SetDataDouble(QOR_TEXT("DriverHeight"), 1, heights)); // same count: 1
    EXPECT_EQ(0, plugin.Run(0));                                              // word 0
    EXPECT_EQ(QOR_STATUS_MISSING_INPUT_PARAMETERS, plugin.Run(0));
    ASSERT_EQ(0, plugin.SetDataDouble(QOR_TEXT("DriverHeight"), 2, heights)); // other count: 3
    EXPECT_EQ(0, plugin.Run(0));
    EXPECT_EQ(0, plugin.Run(0));
    // A single line, from the one Run that found word 0.
    EXPECT_EQ("ERROR 11 at src/plugin/QORPlugin.cpp line 817 \n", console.Text());
}

TEST_F(Setters, WarpingDataPathLoadsOnlyElementZero) {
    ASSERT_EQ(0, plugin.Init());
    const std::string good =
        WriteFile("good.txt", WarpingFileText({1}, {10}, 2, 2, {{0, 0, 1, 0, 0, 1, 1, 1}}));
    // These hold the characters that the arrays below point to, so they must outlive the calls.
    const Text goodPath = ToText(good);
    const Text missing = ToText(Utf8Text(directory / "missing.txt"));
    // The missing file and the null pointer behind element 0 do no harm, as they are not used.
    const QORChar* three[3] = {goodPath.c_str(), missing.c_str(), nullptr};
    EXPECT_EQ(0, plugin.SetDataString(QOR_TEXT("WarpingDataPath"), 3, three));
    // The same paths in reverse: a loadable file at element 1 does not make up for a missing one
    // at element 0.
    const QORChar* missingFirst[2] = {missing.c_str(), goodPath.c_str()};
    EXPECT_EQ(QOR_STATUS_CANNOT_LOAD_WARPING_FILE,
              plugin.SetDataString(QOR_TEXT("WarpingDataPath"), 2, missingFirst));
    // A null element 0 loads nothing: the file loaded before stays.
    const QORChar* nullFirst[1] = {nullptr};
    EXPECT_EQ(QOR_STATUS_CANNOT_LOAD_WARPING_FILE,
              plugin.SetDataString(QOR_TEXT("WarpingDataPath"), 1, nullFirst));
    // Height 10 is the label in good.txt, so a successful Run shows that its data outlived both
    // failed loads.
    const double height = 10.0;
    ASSERT_EQ(0, SetDouble("DriverHeight", height));
    HostWarp warp{2, 2, 1, 1, {1, 2, 3}, {}};
    SetImages(warp);
    EXPECT_EQ(0, plugin.Run(1));
}

} // namespace
} // namespace qor::test
