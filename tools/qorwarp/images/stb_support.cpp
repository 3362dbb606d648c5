/*
 * Reads encoded image bytes held in memory through stb_image, giving either just the header or a
 * decoded Image, and turns the reader's failures into ToolError. Both functions first pass the
 * byte count through ReaderLength, and both build their message from the reader's own reason.
 */
#include "images/stb_support.h"

#include "common/tool_error.h"

#include <climits>
#include <memory>

namespace qorwarp {
namespace {

// stb takes the length as an int, so a count above INT_MAX is refused before the cast could change
// its value.
int ReaderLength(std::span<const std::uint8_t> bytes, const std::string& kind,
                 const std::string& source) {
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        throw ToolError("the " + kind + " image " + source + " is too large to read.");
    }
    return static_cast<int>(bytes.size());
}

} // namespace

StbImageHeader ReadStbImageHeader(std::span<const std::uint8_t> bytes, const std::string& kind,
                                  const std::string& source) {
    const int length = ReaderLength(bytes, kind, source);
    StbImageHeader header;
    if (stbi_info_from_memory(bytes.data(), length, &header.width, &header.height,
                              &header.channels) == 0) {
        throw ToolError("cannot read the " + kind + " image " + source + ": " + StbFailureReason() +
                        ". Give an intact " + kind + " file.");
    }
    return header;
}

Image DecodeStbImage(std::span<const std::uint8_t> bytes, int channels, const std::string& kind,
                     const std::string& source) {
    const int length = ReaderLength(bytes, kind, source);
    int width = 0;
    int height = 0;
    int decodedChannels = 0;
    // The owner frees the stb buffer on every way out, including a throw while the pixels are
    // copied below.
    const std::unique_ptr<stbi_uc, FreeStbImage> pixels(
        stbi_load_from_memory(bytes.data(), length, &width, &height, &decodedChannels, channels));
    if (pixels == nullptr) {
        throw ToolError("cannot decode the " + kind + " image " + source + ": " +
                        StbFailureReason() + ". Give an intact " + kind + " file.");
    }
    Image image;
    image.width = static_cast<std::uint32_t>(width);
    image.height = static_cast<std::uint32_t>(height);
    // stb converts to the requested channel count, while decodedChannels receives what the file
    // stores, so the buffer is laid out by `channels`.
    image.channels = static_cast<std::uint32_t>(channels);
    // Starting from size_t keeps the product out of 32-bit arithmetic.
    const std::size_t size = std::size_t{image.width} * image.height * image.channels;
    image.pixels.assign(pixels.get(), pixels.get() + size);
    return image;
}

} // namespace qorwarp
