#pragma once

#include "images/image.h"

#include <cstdint>
#include <vector>

namespace qorwarp {

// How far one RGB image lies from another of the same size.
struct ImageDifference {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Peak signal-to-noise ratio over all bytes, in dB: 10 log10(255^2 / mean squared error);
    // infinite for identical images.
    double psnr = 0.0;
    std::uint8_t largestError = 0; // the largest difference of one byte
    // Per pixel (rows top first), the largest difference of its three bytes.
    std::vector<std::uint8_t> pixelErrors;
};

// Both images RGB and of the same size.
ImageDifference CompareImages(const Image& original, const Image& view);

} // namespace qorwarp
