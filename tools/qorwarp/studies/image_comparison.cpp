/*
 * Measures how far one RGB image departs from another and draws the result as a heat map.
 * CompareImages fills an ImageDifference with one error per pixel, the largest error and the PSNR;
 * DrawDifferenceMap needs only that result, not the images. The map's colours and its legend both
 * run from 0 to the largest error found.
 */
#include "studies/image_comparison.h"

#include "studies/heat_legend.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace qorwarp {

// Both images must hold three interleaved channels, and view must have at least as many pixels as
// original, whose size drives the loop.
ImageDifference CompareImages(const Image& original, const Image& view) {
    ImageDifference difference;
    difference.width = original.width;
    difference.height = original.height;
    const std::size_t pixels = std::size_t{original.width} * original.height;
    difference.pixelErrors.assign(pixels, 0);
    double squares = 0.0;
    for (std::size_t i = 0; i < pixels; ++i) {
        std::uint8_t largest = 0;
        // A pixel is represented by its worst channel, while the PSNR uses all three: errors 3, 10
        // and 4 store 10 and add 125 to the squares.
        for (std::size_t k = 0; k < 3; ++k) {
            const int error =
                std::abs(int{original.pixels[3 * i + k]} - int{view.pixels[3 * i + k]});
            squares += static_cast<double>(error) * error;
            largest = std::max(largest, static_cast<std::uint8_t>(error));
        }
        difference.pixelErrors[i] = largest;
        difference.largestError = std::max(difference.largestError, largest);
    }
    // The mean is taken over channel samples, three per pixel. Equal or empty images give infinity
    // instead of a division by zero; a mean square of 1 gives about 48.1 dB.
    const double meanSquare = pixels == 0 ? 0.0 : squares / (3.0 * static_cast<double>(pixels));
    difference.psnr = meanSquare == 0.0 ? std::numeric_limits<double>::infinity()
                                        : 10.0 * std::log10(255.0 * 255.0 / meanSquare);
    return difference;
}

Image DrawDifferenceMap(const ImageDifference& difference) {
    Image map{difference.width, difference.height, 3, {}};
    map.pixels.resize(difference.pixelErrors.size() * 3);
    // At least 1, so equal images map to 0 instead of 0 / 0. As the scale follows the largest
    // error, the same colour can mean different errors in two maps.
    const double top = std::max<double>(difference.largestError, 1.0);
    for (std::size_t i = 0; i < difference.pixelErrors.size(); ++i) {
        const Colour colour = HeatColour(difference.pixelErrors[i] / top);
        map.pixels[3 * i] = colour.red;
        map.pixels[3 * i + 1] = colour.green;
        map.pixels[3 * i + 2] = colour.blue;
    }
    return AddHeatLegend(
        map,
        {"LARGEST BYTE ERROR", "0", std::to_string(std::max<int>(difference.largestError, 1)), {}});
}

} // namespace qorwarp
