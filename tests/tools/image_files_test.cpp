// PNG and PPM files as qorwarp reads and writes them, and the conversion to the plug-in's RGB.
#include "image.h"
#include "image_file.h"
#include "png_file.h"
#include "pnm_file.h"
#include "qorwarp_runner.h"
#include "tool_error.h"

#include <gtest/gtest.h>

namespace qorwarp::test {
namespace {

std::span<const std::uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(PngFile, RoundTripKeepsSizeChannelsAndEveryByte) {
    const std::filesystem::path folder = TestFolder();
    for (const auto& [width, height] : {std::pair{1u, 1u}, {3u, 5u}, {17u, 9u}, {641u, 3u}}) {
        for (std::uint32_t channels = 1; channels <= 4; ++channels) {
            Image image{width, height, channels, {}};
            for (std::uint32_t i = 0; i < width * height * channels; ++i) {
                image.pixels.push_back(static_cast<std::uint8_t>((i * 151u + 7u) % 256u));
            }
            const std::filesystem::path path =
                folder / ("image-" + std::to_string(width) + "x" + std::to_string(height) + "-" +
                          std::to_string(channels) + ".png");
            WritePngFile(path, image);
            const Image read = ReadImageFile(path);
            SCOPED_TRACE(path.filename().string());
            EXPECT_EQ(read.width, width);
            EXPECT_EQ(read.height, height);
            EXPECT_EQ(read.channels, channels);
            EXPECT_EQ(read.pixels, image.pixels);
        }
    }
}

TEST(ImageConversion, GreyIsRepeatedAndAlphaDropped) {
    struct Case {
        std::uint32_t channels;
        std::vector<std::uint8_t> pixels; // two pixels
        std::vector<std::uint8_t> rgb;
    };
    const Case cases[] = {
        {1, {10, 200}, {10, 10, 10, 200, 200, 200}},
        {2, {10, 1, 200, 2}, {10, 10, 10, 200, 200, 200}},
        {3, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
        {4, {1, 2, 3, 0, 4, 5, 6, 255}, {1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        const Image rgb = ToRgb(Image{2, 1, c.channels, c.pixels});
        EXPECT_EQ(rgb.channels, 3u);
        EXPECT_EQ(rgb.pixels, c.rgb) << c.channels << " channels";
    }
}

TEST(PnmFile, ReadsBinaryPpmAndPgmWithComments) {
    const std::string ppm =
        std::string("P6\n# made by hand\n2 1\n255\n") + "\x01\x02\x03\xfd\xfe\xff";
    const Image rgb = DecodeBinaryPnm(Bytes(ppm), "ppm");
    EXPECT_EQ(rgb.width, 2u);
    EXPECT_EQ(rgb.height, 1u);
    EXPECT_EQ(rgb.channels, 3u);
    EXPECT_EQ(rgb.pixels, (std::vector<std::uint8_t>{1, 2, 3, 253, 254, 255}));

    // The single blank after 255 ends the header, so a pixel of value 10 (a line feed) is kept.
    const std::string pgm = std::string("P5 1 3 255\n") + "\n\x20\x09";
    const Image grey = DecodeBinaryPnm(Bytes(pgm), "pgm");
    EXPECT_EQ(grey.channels, 1u);
    EXPECT_EQ(grey.pixels, (std::vector<std::uint8_t>{10, 32, 9}));
}

TEST(PnmFile, RefusesWhatItCannotRead) {
    const std::pair<const char*, std::string> cases[] = {
        {"sixteen-bit samples", "P6\n1 1\n65535\n\x01\x02\x03\x04\x05\x06"},
        {"fewer pixels than announced", "P6\n2 2\n255\n\x01\x02\x03"},
        {"no maximum value", "P5\n2 2\n"},
        {"text form", "P3\n1 1\n255\n1 2 3\n"},
    };
    for (const auto& [name, text] : cases) {
        EXPECT_THROW(DecodeBinaryPnm(Bytes(text), name), ToolError) << name;
    }
}

TEST(ImageFile, RefusesAFileThatIsNeitherPngNorPpm) {
    const std::filesystem::path path = TestFolder() / "image.png";
    WriteTextFile(path, "GIF89a");
    EXPECT_THROW(ReadImageFile(path), ToolError);
    WriteTextFile(path, "\x89PNG\r\n\x1a\n truncated");
    EXPECT_THROW(ReadImageFile(path), ToolError);
}

} // namespace
} // namespace qorwarp::test
