// qorwarp sweep: one image through every section (or the values given) in one process, each image
// what a single warp gives, and a contact sheet of the tiles.
#include "images/image_file.h"
#include "qorwarp_runner.h"

#include <gtest/gtest.h>

namespace qorwarp::test {
namespace {

// Runs one image through the sweep command and compares each picture it writes, found by its
// label-based file name, with SampleWarpPixels for the same settings. The first test covers a
// sweep over the sections and the layout of the contact sheet, the second a sweep over given
// heights with another algorithm. The last puts a file in the way and checks that the run is
// refused before it has written anything. Pixels are compared after decoding, so the PNG encoding
// does not matter.
TEST(SweepOfSections, WarpsThroughEverySectionAsSingleWarpsDo) {
    const std::filesystem::path folder = TestFolder();
    const ProgramResult run =
        RunQorwarp({"sweep", "-w", ExamplePath("sample.warp"), "-i", ExamplePath("test-card.png"),
                    "-o", folder / "sweep", "--pgu", "800x480"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(Contains(run.output, "swept 5 sections at 800 x 480 with Nearest in "))
        << run.output;
    // The progress counter starts at 1 and the section index at 0, so the fifth and last step is
    // section 4.
    EXPECT_TRUE(Contains(run.output, "[5/5] section 4 of 5")) << run.output;

    // The labels of sections 0 to 4, index by index. They stay text because the same spelling
    // serves as option value and in the file name: section 0 is height1050_rotation-1.5.png.
    const char* const heights[] = {"1050", "1125", "1200", "1275", "1350"};
    const char* const rotations[] = {"-1.5", "-0.75", "0", "0.75", "1.5"};
    for (std::size_t section = 0; section < 5; ++section) {
        const std::filesystem::path image =
            folder / "sweep" /
            (std::string("height") + heights[section] + "_rotation" + rotations[section] + ".png");
        ASSERT_TRUE(std::filesystem::exists(image)) << image;
        EXPECT_TRUE(
            ReadImageFile(image).pixels ==
            SampleWarpPixels(folder, ExamplePath("test-card.png"),
                             {"--height", heights[section], "--rotation", rotations[section]}))
            << "section " << section;
    }
    // Five tiles of 200 pixels in rows of three, with the labels under them.
    const Image sheet = ReadImageFile(folder / "sweep" / "contact-sheet.png");
    // A margin of 10, then three times a tile of 200 and a gap of 10: 640 pixels.
    EXPECT_EQ(sheet.width, 10u + 3u * 210u);
    // An 800 x 480 picture scaled to 200 wide is 120 high. Two rows and three gaps take 270
    // pixels, and the labels must add to that.
    EXPECT_GT(sheet.height, 2u * 120u + 3u * 10u);
}

TEST(SweepOfHeights, WarpsAtEachHeightGivenAsASingleWarpByHeight) {
    const std::filesystem::path folder = TestFolder();
    const ProgramResult run =
        RunQorwarp({"sweep", "-w", ExamplePath("sample.warp"), "-i", ExamplePath("test-card.png"),
                    "-o", folder / "sweep", "--pgu", "800x480", "--height", "1100", "1290",
                    "--algorithm", "bilinear"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(Contains(run.output, "swept 2 heights")) << run.output;
    // Neither height is a section label, and the file is named after the height asked for, with no
    // rotation part.
    for (const char* height : {"1100", "1290"}) {
        EXPECT_TRUE(
            ReadImageFile(folder / "sweep" / (std::string("height") + height + ".png")).pixels ==
            SampleWarpPixels(folder, ExamplePath("test-card.png"),
                             {"--height", height, "--algorithm", "bilinear"}))
            << height << " mm";
    }
}

TEST(SweepOfSections, RefusesToReplaceImagesWithoutForce) {
    const std::filesystem::path folder = TestFolder();
    std::filesystem::create_directories(folder / "sweep");
    // Only the sheet is in the way, none of the images, so a check made as each image is written
    // would come too late.
    WriteTextFile(folder / "sweep" / "contact-sheet.png", "keep me");
    const std::vector<Argument> arguments = {"sweep",
                                             "-w",
                                             ExamplePath("sample.warp"),
                                             "-i",
                                             ExamplePath("test-card.png"),
                                             "-o",
                                             folder / "sweep",
                                             "--pgu",
                                             "800x480"};
    const ProgramResult refused = RunQorwarp(arguments);
    EXPECT_EQ(refused.exitCode, 1) << refused.output;
    EXPECT_TRUE(Contains(refused.output, "contact-sheet.png exists; give --force"))
        << refused.output;
    EXPECT_EQ(ReadTextFile(folder / "sweep" / "contact-sheet.png"), "keep me");
    // The name section 2 would get; its absence shows that the sheet was checked before the
    // warping began.
    EXPECT_FALSE(std::filesystem::exists(folder / "sweep" / "height1200_rotation0.png"))
        << "work done before the refusal";
}

} // namespace
} // namespace qorwarp::test
