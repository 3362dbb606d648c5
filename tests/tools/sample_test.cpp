// The bundled sample: made by make-sample, clean under inspect, drawn by draw.
#include "images/image_file.h"
#include "qorwarp_runner.h"

#include <gtest/gtest.h>

#include <sstream>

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

struct SvgPicture {
    double width = 0.0;
    double height = 0.0;
    std::vector<std::pair<double, double>> points; // of every grid line and mark
    std::size_t linePoints = 0;
    double frameWidth = 0.0;
    int largestFont = 0;
};

// The numbers of the few elements draw writes, read back from its SVG.
SvgPicture ReadSvg(const std::string& svg) {
    SvgPicture picture;
    const auto number = [&](const std::string& key, std::size_t from) {
        const std::size_t at = svg.find(key + "=\"", from);
        return at == std::string::npos ? -1.0 : std::stod(svg.substr(at + key.size() + 2));
    };
    picture.width = number("width", svg.find("<svg"));
    picture.height = number("height", svg.find("<svg"));
    picture.frameWidth = number("width", svg.find("class=\"pgu-frame\""));
    for (std::size_t at = svg.find("points=\""); at != std::string::npos;
         at = svg.find("points=\"", at + 1)) {
        std::istringstream list(svg.substr(at + 8, svg.find('"', at + 8) - at - 8));
        double x = 0.0;
        double y = 0.0;
        char comma = 0;
        while (list >> x >> comma >> y) {
            picture.points.emplace_back(x, y);
            ++picture.linePoints;
        }
    }
    for (std::size_t at = svg.find("<circle"); at != std::string::npos;
         at = svg.find("<circle", at + 1)) {
        picture.points.emplace_back(number("cx", at), number("cy", at));
    }
    for (std::size_t at = svg.find("font-size=\""); at != std::string::npos;
         at = svg.find("font-size=\"", at + 1)) {
        picture.largestFont =
            std::max(picture.largestFont, static_cast<int>(number("font-size", at)));
    }
    return picture;
}

struct DrawCase {
    const char* name;
    const char* pgu;
    std::vector<Argument> more;
    double leastWidth;
    double mostWidth;
    double frameWidth; // the PGU in picture pixels
    int font;          // the largest font size
};

void PrintTo(const DrawCase& draw, std::ostream* out) {
    *out << draw.name;
}

class DrawOfTheBundledSample : public testing::TestWithParam<DrawCase> {};

// Every grid point lies inside the picture, whatever the PGU; the picture stays of a size that can
// be looked at, and the text grows with it.
TEST_P(DrawOfTheBundledSample, ShowsTheWholeGridAtAReadableSize) {
    const std::filesystem::path file = TestFolder() / "grid.svg";
    std::vector<Argument> arguments = {"draw",         "-w", ExamplePath("sample.warp"),
                                       "--section",    "2",  "--pgu",
                                       GetParam().pgu, "-o", file};
    arguments.insert(arguments.end(), GetParam().more.begin(), GetParam().more.end());
    const ProgramResult run = RunQorwarp(arguments);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const SvgPicture picture = ReadSvg(ReadTextFile(file));
    EXPECT_GE(picture.width, GetParam().leastWidth);
    EXPECT_LE(picture.width, GetParam().mostWidth);
    EXPECT_NEAR(picture.frameWidth, GetParam().frameWidth, 1.0);
    EXPECT_EQ(picture.largestFont, GetParam().font);
    // Each grid point is on one row line and one column line.
    EXPECT_EQ(picture.linePoints, 2u * 17u * 33u);
    std::size_t outside = 0;
    for (const auto& [x, y] : picture.points) {
        outside += (x < 0.0 || y < 0.0 || x > picture.width || y > picture.height) ? 1u : 0u;
    }
    EXPECT_EQ(outside, 0u) << "of " << picture.points.size() << " points in a " << picture.width
                           << " x " << picture.height << " picture";
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, DrawOfTheBundledSample,
    testing::Values(
        // The grid reaches far beyond a PGU of half its size: the picture holds all of it.
        DrawCase{"HalfThePgu", "400x240", {}, 700.0, 1000.0, 400.0, 11},
        DrawCase{"ItsOwnPgu", "800x480", {}, 800.0, 900.0, 800.0, 11},
        // A tiny PGU under a grid made for a large one: all of the grid, the PGU small in it.
        DrawCase{"Tiny", "40x24", {}, 700.0, 1000.0, 40.0, 11},
        // Large: scaled down to about 2000 pixels, or to the scale asked for, text grown with it.
        DrawCase{"Large", "3840x2160", {}, 1900.0, 2100.0, 2000.0, 11},
        DrawCase{"LargeAtScaleOne", "3840x2160", {"--scale", "1"}, 3840.0, 3900.0, 3840.0, 33}),
    [](const auto& test) { return std::string(test.param.name); });

// A grid made for a small PGU is drawn scaled up, so that the grid and its labels can be read.
TEST(Draw, ScalesUpTheGridOfASmallPgu) {
    const std::filesystem::path folder = TestFolder();
    const ProgramResult made =
        RunQorwarp({"make-sample", "-w", folder / "small.warp", "--test-card", folder / "card.png",
                    "--pgu", "40x24", "--grid", "5x3", "--sections", "1", "--card-size", "16x16"});
    ASSERT_EQ(made.exitCode, 0) << made.output;
    const ProgramResult run = RunQorwarp({"draw", "-w", folder / "small.warp", "--section", "0",
                                          "--pgu", "40x24", "-o", folder / "grid.svg"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const SvgPicture picture = ReadSvg(ReadTextFile(folder / "grid.svg"));
    EXPECT_GE(picture.frameWidth, 300.0);
    EXPECT_GE(picture.width, picture.frameWidth);
    EXPECT_EQ(picture.linePoints, 2u * 5u * 3u);
}

} // namespace
} // namespace qorwarp::test
