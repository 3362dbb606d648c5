#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace qor::bench {

// An RGB test image: gradients with a fine checker pattern, so that neighbouring pixels differ.
inline std::vector<std::uint8_t> MakeInputImage(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> image(std::size_t{3} * width * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint8_t* pixel = image.data() + 3 * (std::size_t{y} * width + x);
            const std::uint32_t checker = ((x / 8u + y / 8u) % 2u) * 60u;
            pixel[0] = static_cast<std::uint8_t>(
                (x * 255u / (width > 1 ? width - 1u : 1u) + checker) % 256u);
            pixel[1] = static_cast<std::uint8_t>(
                (y * 255u / (height > 1 ? height - 1u : 1u) + checker) % 256u);
            pixel[2] = static_cast<std::uint8_t>((x ^ y) & 0xFFu);
        }
    }
    return image;
}

// The barrel-like distortion both the grid and the remap use: unit square to unit square.
inline void Distort(double s, double t, double& x, double& y) {
    const double dx = s - 0.5;
    const double dy = t - 0.5;
    const double factor = 1.0 - 0.12 * (dx * dx + dy * dy);
    x = 0.5 + dx * factor * 0.97;
    y = 0.5 + dy * factor * 0.97;
}

// A smooth grid of columns x rows points over a PGU of width x height pixels.
inline std::vector<std::uint32_t> MakeSmoothGrid(std::uint32_t columns, std::uint32_t rows,
                                                 std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint32_t> grid(std::size_t{2} * columns * rows);
    for (std::uint32_t r = 0; r < rows; ++r) {
        for (std::uint32_t c = 0; c < columns; ++c) {
            double x = 0.0;
            double y = 0.0;
            Distort(static_cast<double>(c) / (columns - 1u), static_cast<double>(r) / (rows - 1u),
                    x, y);
            grid[2 * (std::size_t{r} * columns + c)] =
                static_cast<std::uint32_t>(std::lround(x * (width - 1u)));
            grid[2 * (std::size_t{r} * columns + c) + 1] =
                static_cast<std::uint32_t>(std::lround(y * (height - 1u)));
        }
    }
    return grid;
}

} // namespace qor::bench
