// The bundled sample: made by make-sample, clean under inspect, drawn by draw.
#include "images/image_file.h"
#include "qorwarp_runner.h"

#include <gtest/gtest.h>

namespace qorwarp::test {
namespace {

TEST(BundledSample, IsWhatMakeSampleWrites) {
    const std::filesystem::path folder = TestFolder();
    const ProgramResult run = RunQorwarp({"make-sample", "--warping", folder / "sample.warp",
                                          "--test-card", folder / "test-card.png"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(ReadTextFile(folder / "sample.warp"), ReadTextFile(ExamplePath("sample.warp")));
    // The compressed bytes depend on the encoder that wrote the bundled card; the pixels may not.
    const Image made = ReadImageFile(folder / "test-card.png");
    const Image bundled = ReadImageFile(ExamplePath("test-card.png"));
    EXPECT_EQ(made.width, bundled.width);
    EXPECT_EQ(made.height, bundled.height);
    EXPECT_EQ(made.channels, bundled.channels);
    EXPECT_TRUE(made.pixels == bundled.pixels);
}

TEST(BundledSample, InspectsCleanForItsPgu) {
    const ProgramResult run =
        RunQorwarp({"inspect", ExamplePath("sample.warp"), "--pgu", "800x480"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(Contains(run.output, "sections  5\n")) << run.output;
    EXPECT_TRUE(Contains(run.output, "grid      33 x 17 points")) << run.output;
    EXPECT_TRUE(Contains(run.output, "no warnings")) << run.output;
    // A smaller PGU leaves the grid partly outside.
    const ProgramResult small =
        RunQorwarp({"inspect", ExamplePath("sample.warp"), "--pgu", "640x400"});
    EXPECT_TRUE(Contains(small.output, "beyond the 640 x 400 PGU")) << small.output;
}

TEST(BundledSample, DrawShowsEveryGridRowAndColumnAsSvgAndPng) {
    const std::filesystem::path folder = TestFolder();
    const ProgramResult svg = RunQorwarp({"draw", ExamplePath("sample.warp"), "--section", "2",
                                          "--pgu", "800x480", "--output", folder / "grid.svg"});
    ASSERT_EQ(svg.exitCode, 0) << svg.output;
    const std::string text = ReadTextFile(folder / "grid.svg");
    std::size_t polylines = 0;
    for (std::size_t at = text.find("<polyline"); at != std::string::npos;
         at = text.find("<polyline", at + 1)) {
        ++polylines;
    }
    EXPECT_EQ(polylines, 17u + 33u);
    EXPECT_TRUE(Contains(text, "width=\"800\" height=\"480\" fill=\"none\"")) << "no PGU frame";

    const ProgramResult png =
        RunQorwarp({"draw", ExamplePath("sample.warp"), "--section", "2", "--pgu", "800x480",
                    "--output", folder / "grid.png", "--input", ExamplePath("test-card.png")});
    ASSERT_EQ(png.exitCode, 0) << png.output;
    const Image picture = ReadImageFile(folder / "grid.png");
    EXPECT_GT(picture.width, 800u);
    EXPECT_GT(picture.height, 480u);
}

TEST(Draw, MarksEveryGridPointBeyondThePgu) {
    // Two sections of 2 x 2 points for a 100 x 50 PGU; section 1 has points at horizontal 130 and
    // vertical 60, one of them both.
    const std::filesystem::path folder = TestFolder();
    WriteTextFile(folder / "two.warp", "TARVO - Warping file v3.0\ntwo sections\n0\n2 2 2\n0 1\n"
                                       "1000 1100\n0 50 100 50 0 0 100 0\n"
                                       "0 60 130 60 0 0 130 0\n");
    const auto redDots = [&](const char* section) {
        const ProgramResult run =
            RunQorwarp({"draw", folder / "two.warp", "--section", section, "--pgu", "100x50",
                        "--output", folder / "grid.svg", "-f"});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        const std::string svg = ReadTextFile(folder / "grid.svg");
        std::size_t dots = 0;
        for (std::size_t at = svg.find("fill=\"#ff3c3c\""); at != std::string::npos;
             at = svg.find("fill=\"#ff3c3c\"", at + 1)) {
            ++dots;
        }
        return dots;
    };
    EXPECT_EQ(redDots("0"), 0u);
    EXPECT_EQ(redDots("1"), 3u);
}

} // namespace
} // namespace qorwarp::test
