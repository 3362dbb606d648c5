// What a host on Windows brings along: a C runtime whose roundf and strtof must not reach the warp
// or the reader, paths beyond its code page, and a loader that really unloads the library.
#include "comma_locale.h"
#include "plugin_session.h"
#include "utf8_text.h"

#include <filesystem>
#include <fstream>
#include <string>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace qor::test {
namespace {

using HostTraps = PluginSession;

// PGU 4 x 1 and a grid that maps the input's width onto PGU positions 0 to 1: sample column u = 25
// steps lands at 0.62499994 x 4/5 = 0.49999997, the float just below one half. Rounded half away
// from zero exactly, it stays in pixel 0; a runtime roundf that gives 1 there would move it.
// The input is black but for column 49, which only that sample column reads (px = 49.999995).
// Pixel 0 then averages 26 columns of 10 samples, 10 of them white: 2550 / 260 = 9; pixel 1
// gets the black columns 26 to 40 only.
TEST_F(HostTraps, APositionJustBelowOneHalfStaysInPixelZero) {
    ASSERT_EQ(0, plugin.Init());
    ASSERT_EQ(0, LoadWarpingFile(WriteFile(
                     "ramp.txt", WarpingFileText({0}, {0}, 2, 2, {{0, 0, 1, 0, 0, 0, 1, 0}}))));
    HostWarp warp{4, 1, 80, 1, std::vector<std::uint8_t>(3 * 80, 0), {}};
    std::fill(warp.input.begin() + 3 * 49, warp.input.begin() + 3 * 50, std::uint8_t{255});
    SetImages(warp);
    const double rotation = 0.0;
    ASSERT_EQ(0, SetDouble("RotationMirror", rotation));
    ASSERT_EQ(0, plugin.Run(QOR_ALGORITHM_BILINEAR));
    EXPECT_EQ((std::vector<std::uint8_t>{9, 9, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0}), warp.output);
}

// Under a decimal comma, a reader that follows the C locale would stop "-1.5" at its point and
// read everything after out of step. Both sections are collapsed onto one pixel each, so the
// output shows which one was selected: section 1 puts the whole input into pixel 1.
TEST_F(HostTraps, AHostLocaleWithADecimalCommaChangesNoNumberOfTheFile) {
    const CommaLocale locale;
    QOR_REQUIRE_COMMA_LOCALE();
    ASSERT_EQ(0, plugin.Init());
    ASSERT_EQ(0, LoadWarpingFile(WriteFile("comma.txt",
                                           "TARVO - Warping file v2.0\nsecond line\n0\n2 2 2\n"
                                           "-1.5 2.25\n1000.5 1.00075e3\n"
                                           "0 0 0 0 0 0 0 0\n1 0 1 0 1 0 1 0\n")));
    HostWarp warp{2, 1, 1, 1, {200, 100, 50}, {}};
    SetImages(warp);
    const double height = 1000.75;
    const double rotation = 2.25;
    ASSERT_EQ(0, SetDouble("DriverHeight", height));
    ASSERT_EQ(0, SetDouble("RotationMirror", rotation));
    ASSERT_EQ(0, plugin.Run(QOR_ALGORITHM_BILINEAR));
    EXPECT_EQ((std::vector<std::uint8_t>{0, 0, 0, 200, 100, 50}), warp.output);
    EXPECT_TRUE(CommaLocale::IsActive()) << "the plug-in changed the host's locale";
}

// The directory's name holds characters of no single-byte code page; the path reaches the plug-in
// as UTF-16 and must be opened as such.
TEST_F(HostTraps, AWarpingFileLoadsFromADirectoryWithNonAsciiCharacters) {
    const std::filesystem::path folder = directory / u8"Spiegel-Höhe-Ωμέγα-日本";
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / u8"wärping.txt";
    std::ofstream(file, std::ios::binary)
        << WarpingFileText({0}, {0}, 2, 2, {{1, 0, 1, 0, 1, 0, 1, 0}});
    ASSERT_TRUE(std::filesystem::exists(file));

    ASSERT_EQ(0, plugin.Init());
    ASSERT_EQ(0, LoadWarpingFile(Utf8Text(file)));
    HostWarp warp{2, 1, 1, 1, {7, 8, 9}, {}};
    SetImages(warp);
    const double rotation = 0.0;
    ASSERT_EQ(0, SetDouble("RotationMirror", rotation));
    ASSERT_EQ(0, plugin.Run(QOR_ALGORITHM_NEAREST));
    EXPECT_EQ((std::vector<std::uint8_t>{0, 0, 0, 7, 8, 9}), warp.output);

    // The same name with one character changed is another file.
    EXPECT_EQ(QOR_STATUS_CANNOT_LOAD_WARPING_FILE,
              LoadWarpingFile(Utf8Text(folder / u8"warping.txt")));
}

bool PluginIsMapped() {
#ifdef _WIN32
    return GetModuleHandleW(L"QORPlugin.dll") != nullptr;
#else
    void* handle = dlopen(QOR_PLUGIN_PATH, RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) {
        dlclose(handle);
    }
    return handle != nullptr;
#endif
}

// Each test relies on the state right after loading: unloading must take the library out of the
// process, and the next load must build its state anew (not initialised, nothing set).
TEST(LibraryUnload, UnloadingRemovesTheLibraryAndTheNextLoadStartsAfresh) {
    PluginLibrary plugin = LoadPluginLibrary();
    ASSERT_EQ(0, plugin.Init());
    const double height = 1.0;
    ASSERT_EQ(0, plugin.SetDataDouble(QOR_TEXT("DriverHeight"), 1, &height));
    UnloadPluginLibrary(plugin);
    EXPECT_FALSE(PluginIsMapped());

    plugin = LoadPluginLibrary();
    EXPECT_EQ(QOR_STATUS_NOT_INITIALIZED,
              plugin.SetDataDouble(QOR_TEXT("DriverHeight"), 1, &height));
    UnloadPluginLibrary(plugin);
}

} // namespace
} // namespace qor::test
