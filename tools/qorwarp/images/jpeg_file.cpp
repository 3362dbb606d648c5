#include "images/jpeg_file.h"

#include "common/tool_error.h"
#include "images/stb_support.h"

#include <stb_image_write.h>

#include <climits>
#include <memory>

namespace qorwarp {

Image DecodeJpeg(std::span<const std::uint8_t> bytes, const std::string& source) {
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        throw ToolError("the JPEG image " + source + " is too large to read.");
    }
    const int length = static_cast<int>(bytes.size());
    int width = 0;
    int height = 0;
    int channels = 0;
    if (stbi_info_from_memory(bytes.data(), length, &width, &height, &channels) == 0) {
        throw ToolError("cannot read the JPEG image " + source + ": " + StbFailureReason() +
                        ". Give an intact JPEG file.");
    }
    channels = channels == 1 ? 1 : 3;
    CheckImageSize(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height),
                   static_cast<std::uint32_t>(channels), source);
    int decodedChannels = 0;
    const std::unique_ptr<stbi_uc, FreeStbImage> pixels(
        stbi_load_from_memory(bytes.data(), length, &width, &height, &decodedChannels, channels));
    if (pixels == nullptr) {
        throw ToolError("cannot decode the JPEG image " + source + ": " + StbFailureReason() +
                        ". Give an intact JPEG file.");
    }
    Image image;
    image.width = static_cast<std::uint32_t>(width);
    image.height = static_cast<std::uint32_t>(height);
    image.channels = static_cast<std::uint32_t>(channels);
    const std::size_t size = std::size_t{image.width} * image.height * image.channels;
    image.pixels.assign(pixels.get(), pixels.get() + size);
    return image;
}

std::vector<std::uint8_t> EncodeJpeg(const Image& image, int quality) {
    const Image colour = image.channels == 1 ? image : ToRgb(image);
    std::vector<std::uint8_t> bytes;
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
