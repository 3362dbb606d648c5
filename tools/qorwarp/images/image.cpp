#include "images/image.h"

#include <cstddef>

namespace qorwarp {

Image ToRgb(const Image& image) {
    if (image.channels == 3) {
        return image;
    }
    Image rgb{image.width, image.height, 3, {}};
    const std::size_t pixelCount = std::size_t{image.width} * image.height;
    rgb.pixels.resize(pixelCount * 3);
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

} // namespace qorwarp
