#include "images/png_file.h"

#include "common/tool_error.h"
#include "images/stb_support.h"

#include <stb_image_write.h>

#include <climits>
#include <cstring>

namespace qorwarp {
namespace {

// The size in the header chunk, checked before the decoder sees it: the decoder's own refusal of a
// large image does not say why.
void CheckPngHeaderSize(std::span<const std::uint8_t> bytes, const std::string& source) {
    // Signature (8), chunk length (4), "IHDR" (4), width (4), height (4), bit depth, colour type.
    if (bytes.size() < 26 || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) {
        return; // the decoder names what is wrong
    }
    const auto bigEndian = [&](std::size_t at) {
        return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
               (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
    };
    static constexpr std::uint32_t kChannelsOfColourType[] = {1, 0, 3, 3, 2, 0, 4};
    const std::uint8_t colourType = bytes[25];
    const std::uint32_t channels = colourType < 7 ? kChannelsOfColourType[colourType] : 0;
    if (channels != 0) {
        CheckImageSize(bigEndian(16), bigEndian(20), channels, source);
    }
}

} // namespace

Image DecodePng(std::span<const std::uint8_t> bytes, const std::string& source) {
    CheckPngHeaderSize(bytes, source);
    // The channels stored in the file: 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA (palette images
    // count as RGB, or RGBA with a transparency chunk). Asking for exactly those keeps them;
    // 16-bit samples are reduced to their high byte.
    const StbImageHeader header = ReadStbImageHeader(bytes, "PNG", source);
    return DecodeStbImage(bytes, header.channels, "PNG", source);
}

std::vector<std::uint8_t> EncodePng(const Image& image) {
    const std::size_t rowBytes = std::size_t{image.width} * image.channels;
    if (image.channels < 1 || image.channels > 4 || image.width > INT_MAX ||
        image.height > INT_MAX || rowBytes > INT_MAX ||
        image.pixels.size() != rowBytes * image.height) {
        throw ToolError("cannot encode a PNG image of " + std::to_string(image.width) + " x " +
                        std::to_string(image.height) + " pixels of " +
                        std::to_string(image.channels) + " channels.");
    }
    std::vector<std::uint8_t> bytes;
    if (stbi_write_png_to_func(AppendStbBytes, &bytes, static_cast<int>(image.width),
                               static_cast<int>(image.height), static_cast<int>(image.channels),
                               image.pixels.data(), static_cast<int>(rowBytes)) == 0) {
        throw ToolError("cannot encode a PNG image of " + std::to_string(image.width) + " x " +
                        std::to_string(image.height) + " pixels: out of memory.");
    }
    return bytes;
}

} // namespace qorwarp
