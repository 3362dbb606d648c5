/*
 * Scatters input pixels onto the output and averages what lands there. WarpImageReference steps u
 * across the PGU and Column steps v down it. Each position (u, v) picks one input pixel by plain
 * scaling and one destination by interpolating the grid, and Sample adds the pixel to that
 * destination's accumulator. Only after every sample is in are the sums divided and written, so
 * the accumulators are the one state the steps share. The u-then-v order decides which samples
 * count when a pixel takes only its first ones.
 */
#include "warp/reference_warp.h"

#include "QORPlugin.h"
#include "warp/exact_rounding.h"

#include <algorithm>
#include <bit>
#include <memory>
#include <new>

namespace qor {
namespace {

struct GridPoint {
    float x;
    float y;
};

// Per PGU pixel: the three channel sums and the one sample count they share. 64 bits keep every
// average exact, even when all samples of the largest PGU land on one pixel.
struct PixelAccumulator {
    std::uint64_t sum[3];
    std::uint64_t count;
};

// Borrows the inputs and the accumulators, which must outlive it. The methods are const yet add to
// the accumulators through the pointer.
struct ReferenceWarp {
    const WarpInputs& in;
    bool limitToFiveSamples;
    PixelAccumulator* accumulators;
    float pguWidthF;
    float pguHeightF;
    float scaleX;
    float scaleY;

    GridPoint Point(std::uint32_t row, std::uint32_t column) const {
        // Grid nodes lie row after row, x before y: with 5 columns, row 2 and column 3 give index
        // 26 for x and 27 for y.
        const std::uint32_t index = 2u * (row * in.gridColumns + column);
        return {static_cast<float>(in.grid[index]), static_cast<float>(in.grid[index + 1])};
    }

    // The upper neighbour can come out one beyond the last grid column (or row) when the position
    // is the float just below a power of two; the last column (row) stands in for it.
    static std::uint32_t Neighbours(float g, std::uint32_t last, std::uint32_t& upper) {
        const auto lower =
            static_cast<std::uint32_t>(std::min<std::int64_t>(FloorToInteger(g), last));
        upper = static_cast<std::uint32_t>(std::min<std::int64_t>(FloorToInteger(g + 1.0f), last));
        return lower;
    }

    // Everything that depends on u alone (grid columns, input column) is found once here and
    // passed to each sample.
    void Column(float u) const {
        const float a = u / pguWidthF;
        const float gx = static_cast<float>(in.gridColumns - 1u) * a;
        std::uint32_t c1 = 0;
        const std::uint32_t c0 = Neighbours(gx, in.gridColumns - 1u, c1);
        const float px = static_cast<float>(in.inputWidth) * a;
        const auto ix = static_cast<std::uint32_t>(
            std::min<std::int64_t>(TruncateToInteger(px), in.inputWidth - 1u));
        const float step = std::bit_cast<float>(kSampleStepBits);
        // v is the running sum of rounded additions. Computing it as index times step can round
        // differently and move samples.
        float v = 0.0f;
        do {
            Sample(v, gx, c0, c1, ix);
            v = v + step;
        } while (pguHeightF > v);
    }

    void Sample(float v, float gx, std::uint32_t c0, std::uint32_t c1, std::uint32_t ix) const {
        const float b = v / pguHeightF;
        const float gy = static_cast<float>(in.gridRows - 1u) * b;
        std::uint32_t r1 = 0;
        const std::uint32_t r0 = Neighbours(gy, in.gridRows - 1u, r1);
        const GridPoint p00 = Point(r0, c0);
        const GridPoint p01 = Point(r0, c1);
        const GridPoint p10 = Point(r1, c0);
        const GridPoint p11 = Point(r1, c1);
        // The divisor is not always 1: for gx = 0.99999994, gx + 1 rounds to 2, so c0 is 0 and c1
        // can be 2. Where both neighbours are the same column, 0 / 0 gives NaN, which carries
        // through to the drop test below.
        const float tx = (gx - static_cast<float>(c0)) / static_cast<float>(c1 - c0);
        const float ty = (gy - static_cast<float>(r0)) / static_cast<float>(r1 - r0);
        // Interpolates along the cell's top and bottom edges, then between them. Each operation
        // rounds, so regrouping or fusing them can change a destination.
        const float topX = (p01.x - p00.x) * tx + p00.x;
        const float topY = (p01.y - p00.y) * tx + p00.y;
        const float bottomX = (p11.x - p10.x) * tx + p10.x;
        const float bottomY = (p11.y - p10.y) * tx + p10.y;
        const float x = (bottomX - topX) * ty + topX;
        const float y = (bottomY - topY) * ty + topY;
        const float scaledX = x * scaleX;
        const float scaledY = y * scaleY;
        // Beyond the PGU, or not a number at all (a degenerate grid cell): the sample is dropped.
        if (!(scaledX <= pguWidthF) || !(scaledY <= pguHeightF)) {
            return;
        }
        // Rounded only after the test above, so no NaN gets here. Negative positions do: -0.4
        // rounds to 0 and stays, -0.5 rounds to -1 and is dropped.
        const std::int64_t ox = RoundHalfAwayFromZero(scaledX);
        const std::int64_t oy = RoundHalfAwayFromZero(scaledY);
        // A position from W - 0.5 up to W rounds to column W, outside the image: dropped as well.
        if (ox < 0 || oy < 0 || ox >= in.pguWidth || oy >= in.pguHeight) {
            return;
        }
        const float py = static_cast<float>(in.inputHeight) * b;
        const auto iy = static_cast<std::uint32_t>(
            std::min<std::int64_t>(TruncateToInteger(py), in.inputHeight - 1u));
        const std::uint32_t source = 3u * (iy * in.inputWidth + ix);
        PixelAccumulator& pixel = accumulators[static_cast<std::uint32_t>(oy) * in.pguWidth +
                                               static_cast<std::uint32_t>(ox)];
        // Checked after the drops, so samples outside the image do not use up a pixel's limit.
        if (limitToFiveSamples && pixel.count >= kNearestSampleLimit) {
            return;
        }
        pixel.sum[0] += in.input[source];
        pixel.sum[1] += in.input[source + 1];
        pixel.sum[2] += in.input[source + 2];
        ++pixel.count;
    }
};

} // namespace

std::uint32_t WarpImageReference(const WarpInputs& inputs, std::int32_t algorithm,
                                 std::uint8_t* output) {
    const std::uint32_t width = inputs.pguWidth;
    const std::uint32_t height = inputs.pguHeight;
    const std::size_t pixelCount = std::size_t{width} * height;
    // The trailing parentheses zero the sums and counts, which Sample relies on.
    std::unique_ptr<PixelAccumulator[]> accumulators(new (std::nothrow)
                                                         PixelAccumulator[pixelCount]());
    if (!accumulators) {
        return QOR_STATUS_WARP_ALLOCATION_ERROR;
    }

    ReferenceWarp warp{inputs,
                       TakesFirstSamplesOnly(algorithm),
                       accumulators.get(),
                       static_cast<float>(width),
                       static_cast<float>(height),
                       0.0f,
                       0.0f};
    // For width 4 the factor is 0.8: a grid x of 2 becomes 1.6 and lands in column 2, while 5
    // becomes 4 and is dropped.
    warp.scaleX = warp.pguWidthF / static_cast<float>(width + 1u);
    warp.scaleY = warp.pguHeightF / static_cast<float>(height + 1u);

    const float step = std::bit_cast<float>(kSampleStepBits);
    // The do loops take their first sample unconditionally, so an empty width or height must be
    // caught beforehand.
    if (warp.pguWidthF > 0.0f) {
        float u = 0.0f;
        do {
            if (warp.pguHeightF > 0.0f) {
                warp.Column(u);
            }
            u = u + step;
        } while (warp.pguWidthF > u);
    }

    for (std::uint32_t y = 0; y < height; ++y) {
        std::uint8_t* row = output + std::size_t{3} * (height - 1u - y) * width;
        for (std::uint32_t x = 0; x < width; ++x) {
            // A pixel no sample reached is written black, which also avoids dividing by zero.
            // Otherwise the quotient is truncated: a sum of 11 over 4 samples gives 2.
            const PixelAccumulator& pixel = accumulators[std::size_t{y} * width + x];
            for (int k = 0; k < 3; ++k) {
                row[3 * x + static_cast<std::uint32_t>(k)] =
                    pixel.count == 0 ? std::uint8_t{0}
                                     : static_cast<std::uint8_t>(pixel.sum[k] / pixel.count);
            }
        }
    }
    return 0;
}

} // namespace qor
