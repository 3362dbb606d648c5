// qorwarp preview: a PGU image carried back through the grid into the input's geometry.
#include "images/image_file.h"
#include "qorwarp_runner.h"
#include "warping_file_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace qorwarp::test {
namespace {

constexpr std::uint32_t kWidth = 96;
constexpr std::uint32_t kHeight = 64;

// A smooth picture, different in each channel: every detail spans many pixels, so that a view
// that is carried back to the right place differs from it only by the resampling.
Image SmoothPicture() {
    Image image{kWidth, kHeight, 3, {}};
    constexpr double kTurn = 6.283185307179586;
    for (std::uint32_t y = 0; y < kHeight; ++y) {
        for (std::uint32_t x = 0; x < kWidth; ++x) {
            image.pixels.push_back(static_cast<std::uint8_t>(
                std::lround(128 + 100 * std::sin(kTurn * x / 48.0) * std::cos(kTurn * y / 32.0))));
            image.pixels.push_back(static_cast<std::uint8_t>(x * 255 / (kWidth - 1)));
            image.pixels.push_back(static_cast<std::uint8_t>(y * 255 / (kHeight - 1)));
        }
    }
    return image;
}

// The figure of the line "PSNR <spaces> <value> dB" that preview prints.
double PrintedPsnr(const std::string& output) {
    const std::size_t label = output.find("PSNR ");
    if (label != std::string::npos) {
        const std::size_t value = output.find_first_not_of(' ', label + 4);
        const std::size_t end = output.find(" dB", value);
        if (value != std::string::npos && end != std::string::npos && end > value) {
            return std::stod(output.substr(value, end - value));
        }
    }
    ADD_FAILURE() << "no PSNR in: " << output;
    return 0.0;
}

// One section whose grid puts input column x on PGU column x and input row y on PGU row y: the
// corners at 0 and W + 1 (H + 1), which the warp scales by W / (W + 1) to 0 and W.
std::filesystem::path OneToOneWarpingFile(const std::filesystem::path& folder) {
    const std::filesystem::path path = folder / "one-to-one.warp";
    WriteTextFile(path, qor::test::WarpingFileText(
                            {0.0f}, {1000.0f}, 2, 2,
                            {{0, kHeight + 1, kWidth + 1, kHeight + 1, 0, 0, kWidth + 1, 0}}));
    return path;
}

// The smooth picture as original.png, warped through the one-to-one grid into pgu.png.
std::filesystem::path WarpSmoothPicture(const std::filesystem::path& folder,
                                        const char* algorithm) {
    const std::filesystem::path warping = OneToOneWarpingFile(folder);
    WritePngFile(folder / "original.png", SmoothPicture());
    const ProgramResult warp = RunQorwarp(
        {"warp", "--warping", warping, "--input", folder / "original.png", "--output",
         folder / "pgu.png", "--pgu", "96x64", "--height", "1000", "--algorithm", algorithm});
    EXPECT_EQ(warp.exitCode, 0) << warp.output;
    return warping;
}

struct PreviewCase {
    const char* algorithm;
    double leastPsnr;
};

void PrintTo(const PreviewCase& preview, std::ostream* out) {
    *out << preview.algorithm;
}

class PreviewThroughOneToOneGrid : public testing::TestWithParam<PreviewCase> {};

TEST_P(PreviewThroughOneToOneGrid, GivesBackTheInput) {
    const std::filesystem::path folder = TestFolder();
    const std::filesystem::path warping = WarpSmoothPicture(folder, GetParam().algorithm);

    const ProgramResult preview =
        RunQorwarp({"preview", "-w", warping, "--height", "1000", "-i", folder / "pgu.png",
                    "--compare", folder / "original.png", "-o", folder / "view.png"});
    ASSERT_EQ(preview.exitCode, 0) << preview.output;
    const Image view = ReadImageFile(folder / "view.png");
    EXPECT_EQ(view.width, kWidth);
    EXPECT_EQ(view.height, kHeight);
    EXPECT_GE(PrintedPsnr(preview.output), GetParam().leastPsnr) << preview.output;
    const Image difference = ReadImageFile(folder / "view-difference.png");
    EXPECT_GE(difference.width, kWidth);
    EXPECT_GT(difference.height, kHeight) << "no legend under the difference map";
}

// Measured: 52.3 dB under "Bilinear", 36.9 dB under "Nearest", which takes each PGU pixel from the
// first input column that reaches it, half a pixel to the left of where "Bilinear" centres it.
INSTANTIATE_TEST_SUITE_P(BothAlgorithms, PreviewThroughOneToOneGrid,
                         testing::Values(PreviewCase{"bilinear", 45.0},
                                         PreviewCase{"nearest", 33.0}),
                         [](const testing::TestParamInfo<PreviewCase>& param) {
                             return std::string(param.param.algorithm);
                         });

// The same PGU image viewed through a grid mirrored left to right is far from the original: the
// comparison sees where the view goes wrong.
TEST(PreviewThroughMirroredGrid, IsFarFromTheOriginal) {
    const std::filesystem::path folder = TestFolder();
    WarpSmoothPicture(folder, "nearest");
    const std::filesystem::path mirrored = folder / "mirrored.warp";
    WriteTextFile(mirrored, qor::test::WarpingFileText(
                                {0.0f}, {1000.0f}, 2, 2,
                                {{kWidth + 1, kHeight + 1, 0, kHeight + 1, kWidth + 1, 0, 0, 0}}));
    const ProgramResult preview =
        RunQorwarp({"preview", "-w", mirrored, "--height", "1000", "-i", folder / "pgu.png",
                    "--compare", folder / "original.png", "-o", folder / "view.png"});
    ASSERT_EQ(preview.exitCode, 0) << preview.output;
    EXPECT_LT(PrintedPsnr(preview.output), 20.0) << preview.output;
}

#ifndef _WIN32
// A warp to standard output piped into a preview of standard input: the view of the file.
TEST(PreviewOfStandardInput, IsTheViewOfTheFile) {
    const std::filesystem::path folder = TestFolder();
    const std::filesystem::path warping = WarpSmoothPicture(folder, "bilinear");
    const std::string program = QORWARP_PROGRAM;
    const std::string pipe =
        program + " warp -w " + warping.string() + " -i " + (folder / "original.png").string() +
        " -o - --pgu 96x64 --height 1000 --algorithm bilinear -q | " + program + " preview -w " +
        warping.string() + " --height 1000 -i - -o " + (folder / "piped.png").string() + " -q";
    ASSERT_EQ(std::system(pipe.c_str()), 0);
    const ProgramResult file = RunQorwarp({"preview", "-w", warping, "--height", "1000", "-i",
                                           folder / "pgu.png", "-o", folder / "file.png"});
    ASSERT_EQ(file.exitCode, 0) << file.output;
    EXPECT_TRUE(ReadImageFile(folder / "piped.png").pixels ==
                ReadImageFile(folder / "file.png").pixels);
}
#endif

} // namespace
} // namespace qorwarp::test
