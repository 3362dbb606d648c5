// PNG, JPEG and PPM/PGM files as qorwarp reads and writes them, and the conversion to the plug-in's
// RGB.
#include "common/tool_error.h"
#include "images/image.h"
#include "images/image_file.h"
#include "images/jpeg_file.h"
#include "images/png_file.h"
#include "images/pnm_file.h"
#include "qorwarp_runner.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace qorwarp::test {
namespace {

// The span only points into the string and copies nothing, so the string has to outlive it; the
// tests pass named strings or table entries. The length comes from size(), so NUL bytes inside the
// text are kept.
std::span<const std::uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(PngFile, RoundTripKeepsSizeChannelsAndEveryByte) {
    const std::filesystem::path folder = TestFolder();
    // Odd widths give rows whose byte counts are often not a multiple of four, such as 3 bytes for
    // width 3 in grey, so padding added to a row would show up as a difference.
    for (const auto& [width, height] : {std::pair{1u, 1u}, {3u, 5u}, {17u, 9u}, {641u, 3u}}) {
        for (std::uint32_t channels = 1; channels <= 4; ++channels) {
            Image image{width, height, channels, {}};
            for (std::uint32_t i = 0; i < width * height * channels; ++i) {
                // 151 is odd, so the pattern passes through all 256 byte values before it repeats:
                // 7, 158, 53 and so on. A swapped channel or a shifted row therefore changes the
                // pixels.
                image.pixels.push_back(static_cast<std::uint8_t>((i * 151u + 7u) % 256u));
            }
            // Size and channel count go into the name, so each combination has its own file and
            // the trace below tells which one failed.
            const std::filesystem::path path =
                folder / ("image-" + std::to_string(width) + "x" + std::to_string(height) + "-" +
                          std::to_string(channels) + ".png");
            WritePngFile(path, image);
            const Image read = ReadImageFile(path);
            SCOPED_TRACE(path.filename().string());
            EXPECT_EQ(read.width, width);
            EXPECT_EQ(read.height, height);
            // The reader must keep the channel count of the file: a grey image stays at 1 and is
            // not widened to RGB.
            EXPECT_EQ(read.channels, channels);
            EXPECT_EQ(read.pixels, image.pixels);
        }
    }
}

// A PNG file made by hand: the header, optional palette and transparency chunks, and the image
// rows (each led by its filter byte) in one stored (uncompressed) deflate block.
class HandMadePng {
  public:
    // The signature and IHDR must come first, so the constructor writes both. The header data is
    // 13 bytes: two sizes of 4 bytes, then depth, colour type and three zeros for compression,
    // filter and no interlacing.
    HandMadePng(std::uint32_t width, std::uint8_t bitDepth, std::uint8_t colourType) {
        bytes_ = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        std::vector<std::uint8_t> header;
        AppendBigEndian(header, width);
        AppendBigEndian(header, 1); // one row
        header.insert(header.end(), {bitDepth, colourType, 0, 0, 0});
        AddChunk("IHDR", header);
    }

    // Empty data adds no chunk, so a test case without a palette or transparency passes an empty
    // vector. Chunks land in the file in call order: PLTE has to come before tRNS, and both before
    // WithRow.
    HandMadePng& Chunk(const char* type, const std::vector<std::uint8_t>& data) {
        if (!data.empty()) {
            AddChunk(type, data);
        }
        return *this;
    }

    // Completes the file, so it is called last and once: it appends IDAT and IEND and returns a
    // copy of all the bytes. The samples are already packed at the bit depth of the header.
    std::vector<std::uint8_t> WithRow(const std::vector<std::uint8_t>& samples) {
        std::vector<std::uint8_t> row = {0}; // filter: none
        row.insert(row.end(), samples.begin(), samples.end());
        // A stored deflate block has a 16-bit length, so the row with its filter byte can be at
        // most 65535 bytes.
        const auto length = static_cast<std::uint16_t>(row.size());
        // Two bytes of zlib header, then 1 for a final stored block, then the length and its
        // complement, low byte first. Two 16-bit RGB pixels make a row of 13 bytes, which gives 0D
        // 00 F2 FF.
        std::vector<std::uint8_t> zlib = {0x78,
                                          0x01,
                                          0x01,
                                          static_cast<std::uint8_t>(length),
                                          static_cast<std::uint8_t>(length >> 8),
                                          static_cast<std::uint8_t>(~length),
                                          static_cast<std::uint8_t>((~length) >> 8)};
        zlib.insert(zlib.end(), row.begin(), row.end());
        // Adler-32 of the uncompressed row, filter byte included, as the zlib stream must end with
        // it. For the row 0, 10, 200, a becomes 1, 11, 211 and b becomes 1, 12, 223, so the sum is
        // 0x00DF00D3. It is stored high byte first, unlike the block length.
        std::uint32_t a = 1;
        std::uint32_t b = 0;
        for (const std::uint8_t byte : row) {
            a = (a + byte) % 65521u;
            b = (b + a) % 65521u;
        }
        AppendBigEndian(zlib, (b << 16) | a);
        AddChunk("IDAT", zlib);
        // IEND has no data, so it goes straight to AddChunk; Chunk would leave it out.
        AddChunk("IEND", {});
        return bytes_;
    }

  private:
    static void AppendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
        // The cast keeps the low eight bits of each shifted value, so 13 is written as 00 00 00
        // 0D.
        for (int shift = 24; shift >= 0; shift -= 8) {
            out.push_back(static_cast<std::uint8_t>(value >> shift));
        }
    }

    // Reads exactly four characters of the type. The length field counts the data alone, while the
    // checksum covers type and data, which is why the two are joined in one vector first.
    void AddChunk(const char* type, const std::vector<std::uint8_t>& data) {
        AppendBigEndian(bytes_, static_cast<std::uint32_t>(data.size()));
        std::vector<std::uint8_t> typed(type, type + 4);
        typed.insert(typed.end(), data.begin(), data.end());
        // CRC-32 as PNG uses it, worked out bit by bit from the low end: it starts with all bits
        // set and is inverted when stored. A decoder can refuse a chunk whose checksum does not
        // match.
        std::uint32_t crc = 0xFFFFFFFFu;
        for (const std::uint8_t byte : typed) {
            crc ^= byte;
            for (int bit = 0; bit < 8; ++bit) {
                crc = (crc >> 1) ^ ((crc & 1u) != 0 ? 0xEDB88320u : 0u);
            }
        }
        bytes_.insert(bytes_.end(), typed.begin(), typed.end());
        AppendBigEndian(bytes_, ~crc);
    }

    // The file so far. It holds the signature and IHDR from construction on, and grows only at its
    // end.
    std::vector<std::uint8_t> bytes_;
};

TEST(PngFile, ReadsEveryColourTypeAndBitDepthAsEightBitChannels) {
    struct Case {
        const char* name;
        std::uint8_t bitDepth;
        std::uint8_t colourType;
        std::vector<std::uint8_t> palette;
        std::vector<std::uint8_t> transparency;
        std::vector<std::uint8_t> row; // two pixels
        std::uint32_t channels;
        std::vector<std::uint8_t> pixels;
    };
    // Samples below 8 bits are scaled to the full range: 0x70 starts with the bits 01 11, so 1 of
    // 3 becomes 0x55 and 3 of 3 becomes 0xFF. Of 16-bit samples the high byte is kept, 0x1234
    // giving 0x12. Palette indices become colours, so the row 1, 0 yields the second entry and
    // then the first. In the last case 0x40 holds the indices 0 and 1; the single transparency
    // byte covers entry 0, and entry 1 is opaque with 0xFF.
    const Case cases[] = {
        {"grey", 8, 0, {}, {}, {10, 200}, 1, {10, 200}},
        {"2-bit grey", 2, 0, {}, {}, {0x70}, 1, {0x55, 0xFF}},
        {"16-bit grey", 16, 0, {}, {}, {0x12, 0x34, 0xAB, 0xCD}, 1, {0x12, 0xAB}},
        {"grey and alpha", 8, 4, {}, {}, {10, 1, 200, 2}, 2, {10, 1, 200, 2}},
        {"16-bit RGB",
         16,
         2,
         {},
         {},
         {1, 2, 3, 4, 5, 6, 0xF0, 0xF1, 0xE0, 0xE1, 0xD0, 0xD1},
         3,
         {1, 3, 5, 0xF0, 0xE0, 0xD0}},
        {"palette", 8, 3, {9, 8, 7, 1, 2, 3}, {}, {1, 0}, 3, {1, 2, 3, 9, 8, 7}},
        {"1-bit palette with transparency",
         1,
         3,
         {9, 8, 7, 1, 2, 3},
         {0x80},
         {0x40},
         4,
         {9, 8, 7, 0x80, 1, 2, 3, 0xFF}},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> png = HandMadePng(2, c.bitDepth, c.colourType)
                                                  .Chunk("PLTE", c.palette)
                                                  .Chunk("tRNS", c.transparency)
                                                  .WithRow(c.row);
        const Image image = DecodePng(png, c.name);
        EXPECT_EQ(image.width, 2u) << c.name;
        EXPECT_EQ(image.height, 1u) << c.name;
        EXPECT_EQ(image.channels, c.channels) << c.name;
        EXPECT_EQ(image.pixels, c.pixels) << c.name;
    }
}

TEST(ImageConversion, GreyIsRepeatedAndAlphaDropped) {
    struct Case {
        std::uint32_t channels;
        std::vector<std::uint8_t> pixels; // two pixels
        std::vector<std::uint8_t> rgb;
    };
    // In the last case the first pixel has alpha 0 and still gives 1, 2, 3: alpha is dropped
    // without being multiplied into the colour or blended with a background.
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
    // A comment line stands between the magic number and the size, and has to be skipped. The last
    // three samples are above 127, so they would go wrong if they were treated as signed
    // characters.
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
    // Each text has one reason to be refused. The first holds all 6 bytes that one pixel of three
    // 16-bit samples needs, so only its maximum value is at issue. The second needs 2 x 2 x 3 = 12
    // bytes and has 3. The last is a complete text image.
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
    // The name ends in .png for both contents, so a matching extension must not be enough. The
    // second content has the full PNG signature and fails only after it.
    const std::filesystem::path path = TestFolder() / "image.png";
    WriteTextFile(path, "GIF89a");
    EXPECT_THROW(ReadImageFile(path), ToolError);
    WriteTextFile(path, "\x89PNG\r\n\x1a\n truncated");
    EXPECT_THROW(ReadImageFile(path), ToolError);
}

std::filesystem::path FixturePath(const char* name) {
    // QORWARP_FIXTURES_DIR has to be defined as a path string when this is compiled.
    return std::filesystem::path(QORWARP_FIXTURES_DIR) / name;
}

// The mean difference of two images of one size, per channel value.
double MeanDifference(const Image& a, const Image& b) {
    // An ASSERT cannot be used in a function that returns a value, so a size mismatch is recorded
    // as a failure and the loop then stays within the shorter image.
    EXPECT_EQ(a.pixels.size(), b.pixels.size());
    double sum = 0.0;
    for (std::size_t i = 0; i < std::min(a.pixels.size(), b.pixels.size()); ++i) {
        // The difference is taken in int, so 10 against 200 counts as 190 and does not wrap
        // around.
        sum += std::abs(int{a.pixels[i]} - int{b.pixels[i]});
    }
    // Dividing by at least 1 makes two empty images differ by 0 and not by 0/0.
    return sum / static_cast<double>(std::max<std::size_t>(a.pixels.size(), 1));
}

// The fixtures: a 24 x 16 colour pattern as PPM, as a baseline JPEG of it, the same JPEG made
// progressive without loss (the same coefficients), and a grey JPEG of it.
TEST(JpegFile, ReadsBaselineAndProgressiveAlike) {
    const Image source = ReadImageFile(FixturePath("pattern.ppm"));
    const Image baseline = ReadImageFile(FixturePath("pattern-baseline.jpg"));
    const Image progressive = ReadImageFile(FixturePath("pattern-progressive.jpg"));
    const Image grey = ReadImageFile(FixturePath("pattern-grey.jpg"));
    ASSERT_EQ(baseline.width, 24u);
    ASSERT_EQ(baseline.height, 16u);
    EXPECT_EQ(baseline.channels, 3u);
    // Equal coefficients must decode to equal bytes, so this comparison is exact. Against the
    // source only a bound can hold, as JPEG loses detail.
    EXPECT_EQ(progressive.pixels, baseline.pixels);
    EXPECT_LT(MeanDifference(baseline, source), 6.0);
    EXPECT_EQ(grey.channels, 1u);
    // The grey JPEG has one value per pixel, 384 in all, so the source is reduced to grey first;
    // otherwise the sizes would not match.
    EXPECT_LT(MeanDifference(grey, ToGrey(source)), 6.0);
}

TEST(ImageEncoding, WritesEachTypeAsItReadsBack) {
    const Image source = ReadImageFile(FixturePath("pattern.ppm"));
    // PNG and PPM must give back the exact bytes although a quality of 95 is passed.
    EXPECT_EQ(DecodeImage(EncodeImage(source, ImageFormat::Png, 95), "png").pixels, source.pixels);
    EXPECT_EQ(DecodeImage(EncodeImage(source, ImageFormat::Ppm, 95), "ppm").pixels, source.pixels);
    const Image fine = DecodeImage(EncodeImage(source, ImageFormat::Jpeg, 100), "fine");
    const Image coarse = DecodeImage(EncodeImage(source, ImageFormat::Jpeg, 5), "coarse");
    EXPECT_LT(MeanDifference(fine, source), 3.0);
    // The limit is relative to the fine image, so the test fails if the quality has no effect on
    // the encoder.
    EXPECT_GT(MeanDifference(coarse, source), MeanDifference(fine, source) + 3.0);

    // Grey by the luma weights, rounded: red 76.245, green 149.685, blue 29.07, white 255.
    const Image primaries{4, 1, 3, {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}};
    const std::vector<std::uint8_t> pgm = EncodeImage(primaries, ImageFormat::Pgm, 95);
    const std::string header = "P5\n4 1\n255\n";
    // The header is 3 + 4 + 4 = 11 bytes and the four pixels add one byte each, 15 in all. This
    // has to be an ASSERT, because the iterators below step 11 bytes into the vector.
    ASSERT_EQ(pgm.size(), header.size() + 4);
    EXPECT_EQ(std::string(pgm.begin(), pgm.begin() + 11), header);
    // Green tells rounding from truncation: 149.685 must become 150, not 149.
    EXPECT_EQ(std::vector<std::uint8_t>(pgm.begin() + 11, pgm.end()),
              (std::vector<std::uint8_t>{76, 150, 29, 255}));
}

// A PNG signature and header chunk announcing a size; no pixels follow.
std::string PngHeader(std::uint32_t width, std::uint32_t height, std::uint8_t colourType) {
    std::string bytes = "\x89PNG\r\n\x1a\n";
    // The explicit length 4 is needed because the literal starts with NUL bytes and would
    // otherwise give an empty string. The value is 13, the size of the header data.
    bytes += std::string("\0\0\0\x0d", 4) + "IHDR";
    for (const std::uint32_t value : {width, height}) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            bytes.push_back(static_cast<char>((value >> shift) & 0xFFu));
        }
    }
    bytes.push_back(8);
    bytes.push_back(static_cast<char>(colourType));
    // Three zeros finish the header data and four fill the checksum field, which is not computed
    // here.
    bytes += std::string(7, '\0');
    return bytes;
}

TEST(ImageFile, SaysWhyItCannotReadAnImage) {
    // The PNG of 70000 x 1 needs only 70000 bytes, so it gets past the size limit and must fail in
    // decoding. The PPM needs 2700000000 bytes, more than a signed 32-bit integer holds, so the
    // size has to be computed in a wider or unsigned type to be refused as too large.
    const std::pair<std::string, std::string> cases[] = {
        {"", "is empty (0 bytes)"},
        {PngHeader(20000, 20000, 2),
         "is too large: 20000 x 20000 pixels of 3 channels need 1200000000 bytes; qorwarp reads "
         "images of up to 2^30 bytes (1073741824)"},
        {PngHeader(70000, 1, 0), "cannot decode the PNG image"},
        {"P6\n30000 30000\n255\n", "is too large: 30000 x 30000 pixels of 3 channels"},
        {"P5\n0 5\n255\n", "has no pixels (0 x 5)"},
        {"GIF89a", "is none of the types qorwarp reads (PNG, JPEG, binary PPM/PGM)"},
        {"\xFF\xD8\xFF\xE0 broken", "cannot read the JPEG image"},
    };
    for (const auto& [bytes, message] : cases) {
        // The exception is caught by hand because its text is checked too. If nothing is thrown,
        // ADD_FAILURE records it and the loop goes on to the next case.
        try {
            DecodeImage(Bytes(bytes), "the image");
            ADD_FAILURE() << "read " << bytes.size() << " bytes that should fail with " << message;
        } catch (const ToolError& error) {
            EXPECT_TRUE(Contains(error.what(), message)) << error.what();
        }
    }
}

} // namespace
} // namespace qorwarp::test
