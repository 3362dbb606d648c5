/*
 * Reads and writes JPEG through the stb library, with images in grey or RGB on both sides. The
 * size is checked from the header alone, before any pixels are decoded.
 */
#include "images/jpeg_file.h"

#include "common/tool_error.h"
#include "images/stb_support.h"

#include <stb_image_write.h>


namespace qorwarp {

Image DecodeJpeg(std::span<const std::uint8_t> bytes, const std::string& source) {
    const StbImageHeader header = ReadStbImageHeader(bytes, "JPEG", source);
    // Anything but a single channel is requested as RGB, so the size check counts the bytes that
    // the decoded image will really take.
    const int channels = header.channels == 1 ? 1 : 3;
    CheckImageSize(static_cast<std::uint64_t>(header.width),
                   static_cast<std::uint64_t>(header.height), static_cast<std::uint32_t>(channels),
                   source);
    return DecodeStbImage(bytes, channels, "JPEG", source);
}

std::vector<std::uint8_t> EncodeJpeg(const Image& image, int quality) {
    const Image colour = image.channels == 1 ? image : ToRgb(image);
    std::vector<std::uint8_t> bytes;
    // JPEG stores each side in 16 bits. The test comes first, so the encoder is not called for
    // larger images.
    if (colour.width > 65535 || colour.height > 65535 ||
        stbi_write_jpg_to_func(AppendStbBytes, &bytes, static_cast<int>(colour.width),
                               static_cast<int>(colour.height), static_cast<int>(colour.channels),
                               colour.pixels.data(), quality) == 0) {
        throw ToolError("cannot encode a JPEG image of " + std::to_string(image.width) + " x " +
                        std::to_string(image.height) +
                        " pixels: JPEG takes up to 65535 pixels a side; give a .png output.");
    }
    return bytes;
}

} // namespace qorwarp
