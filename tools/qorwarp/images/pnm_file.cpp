/*
 * Reads and writes binary PPM and PGM. HeaderReader walks over the text header and leaves its
 * position just after the last number; DecodeBinaryPnm then steps over one separator and takes the
 * rest as pixels. Checks run in that order, so nothing is allocated before the size is accepted.
 */
#include "images/pnm_file.h"

#include "common/tool_error.h"

#include <cctype>
#include <optional>

namespace qorwarp {
namespace {

struct HeaderReader {
    std::span<const std::uint8_t> bytes;
    // Starts behind the two type characters, which DecodeBinaryPnm has checked before it creates
    // the reader.
    std::size_t position = 2;

    void SkipBlanksAndComments() {
        while (position < bytes.size()) {
            if (bytes[position] == '#') {
                while (position < bytes.size() && bytes[position] != '\n') {
                    ++position;
                }
            } else if (std::isspace(bytes[position]) != 0) {
                ++position;
            } else {
                return;
            }
        }
    }

    // Gives nothing when no digit follows the blanks or when the number reaches 2^24 (16777216).
    // The loop stops as soon as the value gets that large, so a long run of digits cannot
    // overflow: 99999999 is refused after its eighth digit.
    std::optional<std::uint32_t> ReadNumber() {
        SkipBlanksAndComments();
        std::uint64_t value = 0;
        const std::size_t start = position;
        while (position < bytes.size() && std::isdigit(bytes[position]) != 0 && value < 1u << 24) {
            value = value * 10 + (bytes[position] - std::uint8_t{'0'});
            ++position;
        }
        if (position == start || value >= 1u << 24) {
            return std::nullopt;
        }
        return static_cast<std::uint32_t>(value);
    }
};

} // namespace

Image DecodeBinaryPnm(std::span<const std::uint8_t> bytes, const std::string& source) {
    // Returns the error instead of throwing it, so that each `throw` stays visible where it
    // happens.
    const auto fail = [&](const std::string& what) {
        return ToolError("cannot read the PPM image " + source + ": " + what +
                         ". Give a binary PPM (P6) or PGM (P5) with 8-bit samples, or a PNG.");
    };
    if (bytes.size() < 2 || bytes[0] != 'P' || (bytes[1] != '6' && bytes[1] != '5')) {
        throw fail("it does not start with P6 or P5");
    }
    HeaderReader header{bytes};
    const auto width = header.ReadNumber();
    const auto height = header.ReadNumber();
    const auto maximum = header.ReadNumber();
    if (!width || !height || !maximum) {
        throw fail("its header lacks the width, height or maximum value");
    }
    if (*maximum != 255) {
        throw fail("its maximum value is " + std::to_string(*maximum) + ", not 255");
    }
    // Exactly one whitespace character separates the header from the pixels.
    if (header.position >= bytes.size() || std::isspace(bytes[header.position]) == 0) {
        throw fail("its header does not end with a blank");
    }
    // Only one character is skipped, because a first pixel byte such as 10 or 32 would itself look
    // like a blank.
    ++header.position;
    CheckImageSize(*width, *height, bytes[1] == '6' ? 3u : 1u, source);
    Image image{*width, *height, bytes[1] == '6' ? 3u : 1u, {}};
    const std::size_t size = std::size_t{image.width} * image.height * image.channels;
    // The position is at most the size of the data here, so the subtraction cannot wrap. A 2 x 2
    // PPM needs 12 bytes; bytes beyond those are ignored.
    if (bytes.size() - header.position < size) {
        throw fail("it holds fewer pixels than its header announces");
    }
    const auto pixels = bytes.subspan(header.position, size);
    image.pixels.assign(pixels.begin(), pixels.end());
    return image;
}

std::vector<std::uint8_t> EncodeBinaryPnm(const Image& image) {
    const Image pixels = image.channels == 1 ? image : ToRgb(image);
    // A 640 x 480 colour image starts with "P6", "640 480" and "255" on three lines. The last
    // newline is the single separator the decoder expects.
    const std::string header = std::string(pixels.channels == 1 ? "P5" : "P6") + "\n" +
                               std::to_string(pixels.width) + " " + std::to_string(pixels.height) +
                               "\n255\n";
    std::vector<std::uint8_t> bytes(header.begin(), header.end());
    bytes.insert(bytes.end(), pixels.pixels.begin(), pixels.pixels.end());
    return bytes;
}

} // namespace qorwarp
