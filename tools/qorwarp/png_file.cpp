/*
 * Converts between PNG bytes in memory and an Image of 8-bit channels through libpng's simplified
 * API. DecodePng reads the header, chooses a channel count and lets libpng convert to it;
 * EncodePng asks for the size first and then writes. Both keep libpng's state in a PngImage and
 * turn a failure into a ToolError carrying libpng's message.
 */
#include "png_file.h"

#include "tool_error.h"

#include <png.h>

namespace qorwarp {
namespace {

// libpng's simplified formats for 1 to 4 channels of 8 bits.
png_uint_32 FormatOfChannels(std::uint32_t channels) {
    switch (channels) {
    case 1:
        return PNG_FORMAT_GRAY;
    case 2:
        return PNG_FORMAT_GA;
    case 3:
        return PNG_FORMAT_RGB;
    default:
        return PNG_FORMAT_RGBA;
    }
}

// Frees libpng's state on every way out, including a throw. Copying is disabled because two copies
// would free the same state.
struct PngImage {
    png_image image{};
    // libpng checks the version, so it has to be set before the first call.
    PngImage() { image.version = PNG_IMAGE_VERSION; }
    ~PngImage() { png_image_free(&image); }
    PngImage(const PngImage&) = delete;
    PngImage& operator=(const PngImage&) = delete;
};

} // namespace

Image DecodePng(std::span<const std::uint8_t> bytes, const std::string& source) {
    PngImage png;
    if (png_image_begin_read_from_memory(&png.image, bytes.data(), bytes.size()) == 0) {
        throw ToolError("cannot read the PNG image " + source + ": " + png.image.message +
                        ". Give an intact PNG file.");
    }
    Image image;
    image.width = png.image.width;
    image.height = png.image.height;
    const bool colour = (png.image.format & PNG_FORMAT_FLAG_COLOR) != 0;
    const bool alpha = (png.image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.channels = (colour ? 3u : 1u) + (alpha ? 1u : 0u);
    // Reading the header filled in the file's own format; replacing it before the final read makes
    // libpng convert, so palette and 16-bit files also arrive with 8 bits per channel.
    png.image.format = FormatOfChannels(image.channels);
    // Widening the first factor makes the whole product a size_t instead of a 32-bit value that
    // could wrap.
    image.pixels.resize(std::size_t{image.width} * image.height * image.channels);
    if (png_image_finish_read(&png.image, nullptr, image.pixels.data(), 0, nullptr) == 0) {
        throw ToolError("cannot decode the PNG image " + source + ": " + png.image.message +
                        ". Give an intact PNG file.");
    }
    return image;
}

std::vector<std::uint8_t> EncodePng(const Image& image) {
    PngImage png;
    png.image.width = image.width;
    png.image.height = image.height;
    png.image.format = FormatOfChannels(image.channels);
    png_alloc_size_t size = 0;
    // With a null buffer libpng only reports the number of bytes needed in size.
    if (png_image_write_to_memory(&png.image, nullptr, &size, 0, image.pixels.data(), 0, nullptr) ==
        0) {
        throw ToolError(std::string("cannot encode a PNG image: ") + png.image.message);
    }
    std::vector<std::uint8_t> bytes(size);
    if (png_image_write_to_memory(&png.image, bytes.data(), &size, 0, image.pixels.data(), 0,
                                  nullptr) == 0) {
        throw ToolError(std::string("cannot encode a PNG image: ") + png.image.message);
    }
    // The second call stores the number of bytes actually written in size.
    bytes.resize(size);
    return bytes;
}

} // namespace qorwarp
