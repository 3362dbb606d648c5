#pragma once

#include <cstdint>

namespace qor {

// Everything one warp reads: the PGU (output) and input resolutions, the input image (3 bytes per
// pixel, rows without padding) and the selected section's grid of GridColumns x GridRows points.
struct WarpInputs {
    std::uint32_t pguWidth = 0;
    std::uint32_t pguHeight = 0;
    std::uint32_t inputWidth = 0;
    std::uint32_t inputHeight = 0;
    const std::uint8_t* input = nullptr;
    std::uint32_t gridColumns = 0;
    std::uint32_t gridRows = 0;
    const std::uint32_t* grid = nullptr; // 2 x gridColumns x gridRows values
};

// A width and a height in pixels.
struct ImageSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// A grid's points per row (columns) and rows.
struct GridSize {
    std::uint32_t columns = 0;
    std::uint32_t rows = 0;
};

// The inputs of one warp of the input image (its size and pixels) through a grid of 2 x columns x
// rows values into an image of the PGU's size.
constexpr WarpInputs MakeWarpInputs(ImageSize pgu, ImageSize inputSize, const std::uint8_t* input,
                                    GridSize gridSize, const std::uint32_t* grid) noexcept {
    return WarpInputs{pgu.width, pgu.height,       inputSize.width, inputSize.height,
                      input,     gridSize.columns, gridSize.rows,   grid};
}

// 0 when a warp of these inputs is well defined, otherwise 4: a PGU width or height above 2^21 (the
// sampling loop would not end), 3 x width x height of either image at or above 2^32, an empty input
// with a non-empty PGU, or a grid of fewer than 2 columns or rows.
std::uint32_t CheckWarpInputs(const WarpInputs& inputs);

// The algorithms of the catalogue, by their index: under Nearest each PGU pixel averages its first
// kNearestSampleLimit samples (in the order u, then v), under Bilinear all of them. The warps take
// the index Run received; any index but Nearest's warps as Bilinear.
enum class Algorithm : std::int32_t { Nearest = 0, Bilinear = 1 };
inline constexpr std::uint32_t kNearestSampleLimit = 5;

constexpr bool TakesFirstSamplesOnly(std::int32_t algorithm) {
    return algorithm == static_cast<std::int32_t>(Algorithm::Nearest);
}

// The scale factor of a PGU side: float(size) / float(size + 1), the sum formed in 32 bits.
inline float ScaleOf(std::uint32_t size) {
    return static_cast<float>(size) / static_cast<float>(size + 1u);
}

// The sample step constant: the float nearest 0.1.
inline constexpr std::uint32_t kSampleStepBits = 0x3DCCCCCDu;

// How many samples a PGU width (or height) of n pixels gets: the sums of the step in single
// precision that stay below n.
std::uint32_t SampleCountPerAxis(std::uint32_t n);

} // namespace qor
