/*
 * Compares two images byte by byte in one pass, which gathers the squared errors for the PSNR
 * along with the largest error per pixel and overall.
 */
#include "analysis/image_comparison.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qorwarp {

// The sizes come from `original` alone, so `view` must hold at least as many pixels.
ImageDifference CompareImages(const Image& original, const Image& view) {
    ImageDifference difference;
    difference.width = original.width;
    difference.height = original.height;
    const std::size_t pixels = std::size_t{original.width} * original.height;
    difference.pixelErrors.assign(pixels, 0);
    double squares = 0.0;
    for (std::size_t i = 0; i < pixels; ++i) {
        std::uint8_t largest = 0;
        for (std::size_t k = 0; k < 3; ++k) {
            const int error =
                std::abs(int{original.pixels[3 * i + k]} - int{view.pixels[3 * i + k]});
            squares += static_cast<double>(error) * error;
            largest = std::max(largest, static_cast<std::uint8_t>(error));
        }
        difference.pixelErrors[i] = largest;
        difference.largestError = std::max(difference.largestError, largest);
    }
    const double meanSquare = pixels == 0 ? 0.0 : squares / (3.0 * static_cast<double>(pixels));
    // Identical or empty images would divide by zero here. One pixel with errors 3, 4 and 0 has a
    // mean square of 25 / 3, about 38.9 dB.
    difference.psnr = meanSquare == 0.0 ? std::numeric_limits<double>::infinity()
                                        : 10.0 * std::log10(255.0 * 255.0 / meanSquare);
    return difference;
}

} // namespace qorwarp
