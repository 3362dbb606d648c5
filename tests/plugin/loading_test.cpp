#include "plugin_session.h"
#include "utf8_text.h"

#include <filesystem>

namespace qor::test {
namespace {

// A session with two files: A holds two sections whose grids put the input at different places,
// B the same sections in the other order.
class Loading : public PluginSession {
  protected:
    void SetUp() override {
        PluginSession::SetUp();
        ASSERT_EQ(0, plugin.Init());
        const std::vector<std::uint32_t> left = {0, 0, 1, 0, 0, 2, 1, 2};
        const std::vector<std::uint32_t> right = {3, 0, 4, 0, 3, 4, 4, 4};
        fileA = WriteFile("a.txt", WarpingFileText({1, 2}, {10, 20}, 2, 2, {left, right}));
        fileB = WriteFile("b.txt", WarpingFileText({1, 2}, {10, 20}, 2, 2, {right, left}));
        warp = HostWarp{4, 4, 2, 2, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120}, {}};
        SetImages(warp);
        // Set once with a new count, the rotation stays present after every selection.
        ASSERT_EQ(0, SetDouble("RotationMirror", rotation));
    }

    // Selects the section of height 10 and warps; the output bytes, or empty on a failed Run.
    std::vector<std::uint8_t> WarpSectionOfHeight10() {
        height = 10.0;
        EXPECT_EQ(0, SetDouble("DriverHeight", height));
        return WarpAgain();
    }

    std::vector<std::uint8_t> WarpAgain() {
        const std::int32_t status = plugin.Run(1);
        return status == 0 ? warp.output : std::vector<std::uint8_t>{};
    }

    std::string fileA;
    std::string fileB;
    HostWarp warp;
    double height = 0.0;
    double rotation = 1.0;
};

TEST_F(Loading, AFileThatCannotBeOpenedLeavesTheLoadedDataInPlace) {
    ASSERT_EQ(0, LoadWarpingFile(fileA));
    const auto before = WarpSectionOfHeight10();
    ASSERT_FALSE(before.empty());
    const std::string unopenable[] = {Utf8Text(directory / "missing.txt"), "", Utf8Text(directory)};
    for (const std::string& path : unopenable) {
        EXPECT_EQ(QOR_STATUS_CANNOT_LOAD_WARPING_FILE, LoadWarpingFile(path)) << path;
        EXPECT_EQ(before, WarpSectionOfHeight10()) << path;
    }
    // A path with an unpaired surrogate names no file.
    Text broken = ToText(fileA);
    broken.push_back(static_cast<QORChar>(0xD800));
    const QORChar* brokenPath[1] = {broken.c_str()};
    EXPECT_EQ(QOR_STATUS_CANNOT_LOAD_WARPING_FILE,
              plugin.SetDataString(QOR_TEXT("WarpingDataPath"), 1, brokenPath));
}

// The load is atomic: a file that is malformed or ends early after its header changes nothing.
TEST_F(Loading, AMalformedFileLeavesTheLoadedDataInPlace) {
    ASSERT_EQ(0, LoadWarpingFile(fileA));
    const auto before = WarpSectionOfHeight10();
    const char* broken[] = {
        "TARVO - Warping file v1.0\nx\n0 1 2 2\n5\n10\n0 0 1 0 0 1.5 1 1\n",
        "TARVO - Warping file v1.0\nx\n0 1 2 2\n5\n10\n0 0 1",
        "TARVO - Warping file v1.0\nx\n0 4000000000 2 2\n5\n",
        "TARVO - Warping file v1.0\nx\n0 1 65536 32768\n5\n10\n",
    };
    for (const char* text : broken) {
        EXPECT_EQ(QOR_STATUS_CANNOT_LOAD_WARPING_FILE, LoadWarpingFile(WriteFile("bad.txt", text)));
        EXPECT_EQ(before, WarpSectionOfHeight10()) << text;
    }
}

TEST_F(Loading, AFileWithoutAKnownHeaderEmptiesTheSections) {
    ASSERT_EQ(0, LoadWarpingFile(fileA));
    ASSERT_FALSE(WarpSectionOfHeight10().empty());
    EXPECT_EQ(QOR_STATUS_UNKNOWN_WARPING_FILE_VERSION,
              LoadWarpingFile(WriteFile("old.txt", "TARVO - Warping file v9.0\n")));
    height = 10.0;
    ASSERT_EQ(0, SetDouble("DriverHeight", height));
    EXPECT_EQ(QOR_STATUS_SECTION_INDEX_OUT_OF_BOUNDS, plugin.Run(1));
    EXPECT_EQ(QOR_STATUS_UNKNOWN_WARPING_FILE_VERSION, LoadWarpingFile(WriteFile("empty.txt", "")));
}

TEST_F(Loading, CrLfFilesWarpLikeLfFiles) {
    ASSERT_EQ(0, LoadWarpingFile(fileA));
    const auto lf = WarpSectionOfHeight10();
    std::string crlf;
    for (char c : WarpingFileText({1, 2}, {10, 20}, 2, 2,
                                  {{0, 0, 1, 0, 0, 2, 1, 2}, {3, 0, 4, 0, 3, 4, 4, 4}})) {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    ASSERT_EQ(0, LoadWarpingFile(WriteFile("crlf.txt", crlf)));
    EXPECT_EQ(lf, WarpSectionOfHeight10());
}

// A load keeps the selected index: without a new height or rotation the next Run uses it on the
// new file's grids, and refuses it when the new file has fewer sections.
TEST_F(Loading, TheSelectedSectionOutlivesALoad) {
    ASSERT_EQ(0, LoadWarpingFile(fileA));
    const auto sectionZeroOfA = WarpSectionOfHeight10();
    height = 20.0;
    ASSERT_EQ(0, SetDouble("DriverHeight", height));
    const auto sectionOneOfA = WarpAgain();
    ASSERT_NE(sectionZeroOfA, sectionOneOfA);
    ASSERT_EQ(0, LoadWarpingFile(fileB));
    EXPECT_EQ(sectionZeroOfA, WarpAgain()); // index 1 of B is section 0 of A
    ASSERT_EQ(0, LoadWarpingFile(WriteFile(
                     "one.txt", WarpingFileText({1}, {10}, 2, 2, {{0, 0, 1, 0, 0, 1, 1, 1}}))));
    EXPECT_EQ(QOR_STATUS_SECTION_INDEX_OUT_OF_BOUNDS, plugin.Run(1));
}

// Characters of two, three and four bytes in UTF-8, the last a surrogate pair in UTF-16.
TEST_F(Loading, PathsWithNonAsciiCharactersOpen) {
    const std::filesystem::path folder = directory / std::filesystem::path(u8"Höhe-ß-→-𝛼");
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(directory / "a.txt", folder / "a.txt");
    EXPECT_EQ(0, LoadWarpingFile(Utf8Text(folder / "a.txt")));
    EXPECT_FALSE(WarpSectionOfHeight10().empty());
}

} // namespace
} // namespace qor::test
