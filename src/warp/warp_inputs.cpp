#include "warp/warp_inputs.h"

#include "QORPlugin.h"

#include <bit>

namespace qor {

namespace {

// Whether 3 x width x height stays within QOR_MAX_IMAGE_BYTES, without forming a product that could
// pass 2^64 (both sides of an input image may be near 2^32).
bool WithinImageBytes(std::uint64_t width, std::uint64_t height) {
    return width == 0 || height <= QOR_MAX_IMAGE_BYTES / 3 / width;
}

} // namespace

std::uint32_t CheckWarpInputs(const WarpInputs& inputs) {
    const std::uint32_t w = inputs.pguWidth;
    const std::uint32_t h = inputs.pguHeight;
    const std::uint32_t wi = inputs.inputWidth;
    const std::uint32_t hi = inputs.inputHeight;
    if (w > QOR_MAX_PGU_SIDE || h > QOR_MAX_PGU_SIDE || !WithinImageBytes(w, h) ||
        !WithinImageBytes(wi, hi) || (w >= 1 && h >= 1 && (wi == 0 || hi == 0))) {
        return QOR_STATUS_EMPTY_OR_INCONSISTENT_DATA;
    }
    if (inputs.gridColumns < QOR_MIN_GRID_SIDE || inputs.gridRows < QOR_MIN_GRID_SIDE) {
        return QOR_STATUS_EMPTY_OR_INCONSISTENT_DATA;
    }
    return 0;
}

std::uint32_t SampleCountPerAxis(std::uint32_t n) {
    const auto limit = static_cast<float>(n);
    const float step = std::bit_cast<float>(kSampleStepBits);
    if (!(limit > 0.0f)) {
        return 0;
    }
    std::uint32_t count = 0;
    float position = 0.0f;
    do {
        ++count;
        position = position + step;
    } while (limit > position);
    return count;
}

} // namespace qor
