/*
 * Converts images between channel counts and guards their size. ToGrey goes through ToRgb, so one
 * formula serves all inputs, and CheckImageSize lets the decoders refuse an image before they
 * allocate its pixels.
 */
#include "images/image.h"

#include "common/tool_error.h"

#include <cstddef>

namespace qorwarp {

Image ToRgb(const Image& image) {
    if (image.channels == 3) {
        return image;
    }
    Image rgb{image.width, image.height, 3, {}};
    const std::size_t pixelCount = std::size_t{image.width} * image.height;
    rgb.pixels.resize(pixelCount * 3);
    // With one or two channels the first byte is the grey value; in a two-channel image the second
    // is alpha and must not reach the green channel.
    const bool grey = image.channels < 3;
    for (std::size_t i = 0; i < pixelCount; ++i) {
        const std::uint8_t* from = &image.pixels[i * image.channels];
        std::uint8_t* to = &rgb.pixels[i * 3];
        to[0] = from[0];
        to[1] = grey ? from[0] : from[1];
        to[2] = grey ? from[0] : from[2];
    }
    return rgb;
}

Image ToGrey(const Image& image) {
    if (image.channels == 1) {
        return image;
    }
    const Image rgb = ToRgb(image);
    Image grey{rgb.width, rgb.height, 1, {}};
    const std::size_t pixelCount = std::size_t{rgb.width} * rgb.height;
    grey.pixels.resize(pixelCount);
    for (std::size_t i = 0; i < pixelCount; ++i) {
        // Adding 500 before the division rounds to nearest: pure green 255 gives 149685 + 500 =
        // 150185, so 150 instead of 149. White gives 255500 / 1000 = 255, so the result fits a
        // byte.
        const std::uint8_t* from = &rgb.pixels[i * 3];
        // Integer weights in thousandths, so that every system rounds alike.
        grey.pixels[i] = static_cast<std::uint8_t>(
            (299u * from[0] + 587u * from[1] + 114u * from[2] + 500u) / 1000u);
    }
    return grey;
}

void CheckImageSize(std::uint64_t width, std::uint64_t height, std::uint32_t channels,
                    const std::string& source) {
    if (width == 0 || height == 0) {
        throw ToolError("the image " + source + " has no pixels (" + std::to_string(width) + " x " +
                        std::to_string(height) + ").");
    }
    // This product can wrap for huge sides, so each side is tested as well. With both sides at
    // most 2^30 and up to four channels it stays within 2^62 and is exact.
    const std::uint64_t bytes = width * height * channels;
    if (width > kLargestImageBytes || height > kLargestImageBytes || bytes > kLargestImageBytes) {
        throw ToolError("the image " + source + " is too large: " + std::to_string(width) + " x " +
                        std::to_string(height) + " pixels of " + std::to_string(channels) +
                        " channels need " + std::to_string(bytes) +
                        " bytes; qorwarp reads images of up to 2^30 bytes (" +
                        std::to_string(kLargestImageBytes) + "). Scale it down first.");
    }
}

} // namespace qorwarp
