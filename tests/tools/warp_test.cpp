// qorwarp warp against the straightforward warp of the same inputs.
#include "qorwarp_runner.h"

#include "images/image.h"
#include "images/image_file.h"
#include "warp/reference_warp.h"
#include "warping_files/warping_file.h"

#include <gtest/gtest.h>

namespace qorwarp::test {
namespace {

// Runs the warp command on single images and on a folder, decodes what it writes and counts the
// bytes that differ from ReferenceWarp, which calls the library's reference function directly on
// the same section of the sample. A test therefore has to name the section and algorithm index
// that its command-line options should lead to. The expected count is zero in every comparison.
// Pattern supplies repeatable input in sizes and channel counts that the bundled card does not
// cover.
constexpr std::uint32_t kPguWidth = 800;
constexpr std::uint32_t kPguHeight = 480;

// The reference warp of an image through one section of the bundled sample.
std::vector<std::uint8_t> ReferenceWarp(const Image& image, std::uint32_t section,
                                        std::int32_t algorithm) {
    const WarpingFile file = ReadWarpingFileAt(ExamplePath("sample.warp"));
    EXPECT_EQ(file.read.status, 0u);
    // Grey and RGBA images are brought to three channels first. The result needs a name of its own
    // because a raw pointer to its pixels is passed on below.
    const Image rgb = ToRgb(image);
    const qor::WarpingData& data = file.read.data;
    const qor::WarpInputs inputs =
        qor::MakeWarpInputs({kPguWidth, kPguHeight}, {rgb.width, rgb.height}, rgb.pixels.data(),
                            {data.GridColumns, data.GridRows}, data.Grids.at(section).data());
    // Filled with a non-zero value so that a byte the reference left unwritten would not pass for
    // black.
    std::vector<std::uint8_t> output(std::size_t{kPguWidth} * kPguHeight * 3, 0xCD);
    EXPECT_EQ(qor::WarpImageReference(inputs, algorithm, output.data()), 0u);
    return output;
}

// Counts the mismatches in the common length and adds the difference in length, so zero means
// identical. Sizes 6 and 4 with one mismatch give 3.
std::size_t DifferingBytes(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    // The larger size comes first in either case, since an unsigned subtraction would wrap around
    // below zero.
    std::size_t differing = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        differing += a[i] != b[i] ? 1u : 0u;
    }
    return differing;
}

// Ties together the three forms of one algorithm: the text given to --algorithm, the index the
// reference takes and the name expected in the program's report.
struct AlgorithmCase {
    const char* option;
    std::int32_t index;
    const char* name;
};

void PrintTo(const AlgorithmCase& algorithm, std::ostream* out) {
    *out << algorithm.option;
}

class WarpOfBundledSample : public testing::TestWithParam<AlgorithmCase> {};

TEST_P(WarpOfBundledSample, MatchesTheStraightforwardWarpOfTheChosenSection) {
    const std::filesystem::path output = TestFolder() / "warped.png";
    // 1275 mm and 0.75 degrees are the labels of section 3.
    const ProgramResult run =
        RunQorwarp({"warp", "--warping", ExamplePath("sample.warp"), "--input",
                    ExamplePath("test-card.png"), "--output", output, "--pgu", "800x480",
                    "--height", "1275", "--rotation", "0.75", "--algorithm", GetParam().option});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(Contains(run.output, "chosen section 3 of 5: mirror rotation 0.75 deg, driver "
                                     "height 1275 mm"))
        << run.output;
    EXPECT_TRUE(Contains(run.output, std::string("with ") + GetParam().name + " in "))
        << run.output;
    EXPECT_TRUE(Contains(run.output, "wrote " + output.string())) << run.output;

    const Image warped = ReadImageFile(output);
    ASSERT_EQ(warped.width, kPguWidth);
    ASSERT_EQ(warped.height, kPguHeight);
    // The loop over lit pixels below reads three bytes at each step, so another channel count has
    // to end the test here.
    ASSERT_EQ(warped.channels, 3u);
    const std::vector<std::uint8_t> expected =
        ReferenceWarp(ReadImageFile(ExamplePath("test-card.png")), 3, GetParam().index);
    EXPECT_EQ(DifferingBytes(warped.pixels, expected), 0u);
    // The card covers most of the PGU, so a blank output cannot pass for a match.
    std::size_t lit = 0;
    // A pixel counts as lit when any of its channels is non-zero; more than 192,000 of the 384,000
    // have to be.
    for (std::size_t i = 0; i < warped.pixels.size(); i += 3) {
        lit += (warped.pixels[i] | warped.pixels[i + 1] | warped.pixels[i + 2]) != 0 ? 1u : 0u;
    }
    EXPECT_GT(lit, std::size_t{kPguWidth} * kPguHeight / 2);
}

// The upper-case spelling also checks that the option's case does not matter. The option doubles
// as the test's name, so it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(BothAlgorithms, WarpOfBundledSample,
                         testing::Values(AlgorithmCase{"nearest", 0, "Nearest"},
                                         AlgorithmCase{"BILINEAR", 1, "Bilinear"}),
                         [](const auto& test) { return std::string(test.param.name); });

// A pattern that differs in every channel and from pixel to pixel.
Image Pattern(std::uint32_t width, std::uint32_t height, std::uint32_t channels) {
    Image image{width, height, channels, {}};
    // The i / 7 term keeps the bytes from repeating every 256: byte 7 is 7 * 37 + 1 = 260, stored
    // as 4.
    for (std::uint32_t i = 0; i < width * height * channels; ++i) {
        image.pixels.push_back(static_cast<std::uint8_t>((i * 37u + i / 7u) & 0xFFu));
    }
    return image;
}

// Puts a grey PGM, an RGBA PNG and a text file in one folder, so that different channel counts,
// the change of extension to .png and the skipping of other files are covered by one run.
TEST(WarpOfAFolder, WarpsEveryImageIntoTheOutputFolderWithAProgressLine) {
    const std::filesystem::path folder = TestFolder();
    std::filesystem::create_directories(folder / "in");
    const Image grey = Pattern(97, 61, 1);
    const Image rgba = Pattern(101, 37, 4);
    // The header of a binary PGM: width, height and largest value as text, then one raw byte per
    // pixel. The size must match that of the grey pattern, and the comment line has to be skipped
    // by the reader.
    std::string pgm = "P5\n# grey input\n97 61\n255\n";
    pgm.append(grey.pixels.begin(), grey.pixels.end());
    WriteTextFile(folder / "in" / "grey.pgm", pgm);
    WritePngFile(folder / "in" / "rgba.png", rgba);
    WriteTextFile(folder / "in" / "notes.txt", "not an image");

    // Only the rotation given: -1.4 degrees is nearest to section 0 (-1.5).
    const ProgramResult run =
        RunQorwarp({"warp", "--warping", ExamplePath("sample.warp"), "--input", folder / "in",
                    "--output", folder / "out", "--pgu", "800x480", "--rotation", "-1.4"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(Contains(run.output, "chosen section 0 of 5")) << run.output;
    // The total is 2 although the folder holds three files, as the text file is not counted. The
    // fixed numbers also pin the order, grey before rgba, which a plain directory iteration would
    // not promise.
    EXPECT_TRUE(Contains(run.output, "[1/2] " + (folder / "in" / "grey.pgm").string() + " -> " +
                                         (folder / "out" / "grey.png").string()))
        << run.output;
    EXPECT_TRUE(Contains(run.output, "[2/2] " + (folder / "in" / "rgba.png").string()))
        << run.output;
    EXPECT_FALSE(std::filesystem::exists(folder / "out" / "notes.png"));
    EXPECT_TRUE(Contains(run.output, "skipped " + (folder / "in" / "notes.txt").string() +
                                         ": not an image type qorwarp reads (.png, .ppm, .pgm, "
                                         ".jpg and .jpeg)"))
        << run.output;

    // Section 0 is the one chosen by rotation, and index 0 is nearest, which the command has to
    // use by default as no algorithm was given.
    EXPECT_EQ(DifferingBytes(ReadImageFile(folder / "out" / "grey.png").pixels,
                             ReferenceWarp(grey, 0, 0)),
              0u);
    EXPECT_EQ(DifferingBytes(ReadImageFile(folder / "out" / "rgba.png").pixels,
                             ReferenceWarp(rgba, 0, 0)),
              0u);
}

TEST(WarpOfOneImage, TakesPathsWithNonAsciiCharacters) {
    const std::filesystem::path folder = TestFolder() / std::filesystem::path(u8"Prüfbild-日本");
    std::filesystem::create_directories(folder);
    // The sample is copied so that the warping file's own path has such characters too; input,
    // output and the folder have them as well.
    std::filesystem::copy_file(ExamplePath("sample.warp"), folder / u8"Spiegel-ß.warp");
    WritePngFile(folder / u8"Eingang-é.png", Pattern(31, 17, 3));

    const ProgramResult run = RunQorwarp(
        {"warp", "--warping", folder / u8"Spiegel-ß.warp", "--input", folder / u8"Eingang-é.png",
         "--output", folder / u8"Ausgabe-ø.png", "--pgu", "800x480", "--rotation", "-1.4"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // Pattern gives the same pixels for the same arguments, so it can be called again here in
    // place of the image written above.
    EXPECT_EQ(DifferingBytes(ReadImageFile(folder / u8"Ausgabe-ø.png").pixels,
                             ReferenceWarp(Pattern(31, 17, 3), 0, 0)),
              0u);
}

} // namespace
} // namespace qorwarp::test
