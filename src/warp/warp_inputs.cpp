#include "warp/warp_inputs.h"

#include "QORPlugin.h"

#include <bit>

namespace qor {

std::uint32_t CheckWarpInputs(const WarpInputs& inputs) {
    constexpr std::uint64_t kMaximumPguSide = std::uint64_t{1} << 21;
    constexpr std::uint64_t kIndexLimit = std::uint64_t{1} << 32;
    const std::uint64_t w = inputs.pguWidth;
    const std::uint64_t h = inputs.pguHeight;
    const std::uint64_t wi = inputs.inputWidth;
    const std::uint64_t hi = inputs.inputHeight;
    if (w > kMaximumPguSide || h > kMaximumPguSide || 3 * w * h >= kIndexLimit ||
        3 * wi * hi >= kIndexLimit || (w >= 1 && h >= 1 && (wi == 0 || hi == 0))) {
        return QOR_STATUS_EMPTY_OR_INCONSISTENT_DATA;
    }
    if (inputs.gridColumns < 2 || inputs.gridRows < 2) {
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
