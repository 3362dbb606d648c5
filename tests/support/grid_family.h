#pragma once

// The grids that makers ship, as a family of cases: rising and upright grids, mirrored left-right,
// pictures turned a quarter for portrait PGUs, mild to strong keystone and barrel, the noise of a
// measured calibration, pictures shrunk inside the PGU and pictures filling it with their edge
// points clamped, inputs of half, the same and twice the PGU's size. Shared by the benchmark, which
// times every case, and the tests, which hold every case (on small PGUs) to the reference warp.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace qor::family {

struct GridShape {
    double picture = 0.97;  // the picture's size as a fraction of the PGU; above 1 it is clamped
    double barrel = 0.12;   // how much the picture's corners are pulled in
    double keystone = 0.0;  // how much narrower the picture's top is than its bottom
    bool upright = false;   // first grid row at the bottom of the PGU image, as HUD files store it
    bool mirrored = false;  // left and right swapped
    bool turned = false;    // the picture turned a quarter (input columns along the PGU's height)
    double noise = 0.0;     // uniform noise of a calibration, in PGU pixels, either way
    std::uint32_t seed = 1; // of the noise
};

struct GridCase {
    std::string name;
    std::uint32_t pguWidth;
    std::uint32_t pguHeight;
    std::uint32_t inputWidth;
    std::uint32_t inputHeight;
    GridShape shape;
    std::uint32_t columns = 33;
    std::uint32_t rows = 17;
};

// Where grid point (s, t) of the unit square lands, in units of the PGU.
inline void Place(const GridShape& shape, double s, double t, double& x, double& y) {
    double dx = s - 0.5;
    double dy = t - 0.5;
    const double pull = 1.0 - shape.barrel * (dx * dx + dy * dy);
    dx *= pull * (1.0 - shape.keystone * (0.5 - dy)) * shape.picture;
    dy *= pull * shape.picture;
    x = 0.5 + dx;
    y = 0.5 + dy;
    if (shape.turned) {
        const double across = x;
        x = 1.0 - y;
        y = across;
    }
    if (shape.mirrored) {
        x = 1.0 - x;
    }
    if (shape.upright) {
        y = 1.0 - y;
    }
}

// The grid of a case: two PGU pixel positions per point, points row after row.
inline std::vector<std::uint32_t> MakeGrid(const GridCase& c) {
    std::mt19937 random(c.shape.seed);
    std::uniform_real_distribution<double> noise(-c.shape.noise, c.shape.noise);
    std::vector<std::uint32_t> grid(std::size_t{2} * c.columns * c.rows);
    const double right = c.pguWidth - 1.0;
    const double top = c.pguHeight - 1.0;
    for (std::uint32_t r = 0; r < c.rows; ++r) {
        for (std::uint32_t k = 0; k < c.columns; ++k) {
            double x = 0.0;
            double y = 0.0;
            Place(c.shape, static_cast<double>(k) / (c.columns - 1u),
                  static_cast<double>(r) / (c.rows - 1u), x, y);
            const double px = std::clamp(std::round(x * right + noise(random)), 0.0, right);
            const double py = std::clamp(std::round(y * top + noise(random)), 0.0, top);
            grid[2 * (std::size_t{r} * c.columns + k)] = static_cast<std::uint32_t>(px);
            grid[2 * (std::size_t{r} * c.columns + k) + 1] = static_cast<std::uint32_t>(py);
        }
    }
    return grid;
}

// The family on a PGU of width x height (the portrait case turns it), inputs in proportion.
inline std::vector<GridCase> Family(std::uint32_t width, std::uint32_t height) {
    const GridShape smooth{};
    GridShape upright = smooth;
    upright.upright = true;
    GridShape mirrored = upright;
    mirrored.mirrored = true;
    GridShape shrunk = upright;
    shrunk.picture = 0.80;
    shrunk.keystone = 0.04;
    GridShape filling = upright;
    filling.picture = 1.08;
    GridShape keystone = upright;
    keystone.keystone = 0.12;
    GridShape strongBarrel = upright;
    strongBarrel.barrel = 0.35;
    strongBarrel.picture = 1.05;
    GridShape measured = shrunk;
    measured.noise = 1.5;
    measured.seed = 17;
    GridShape turned = upright;
    turned.turned = true;
    turned.picture = 0.92;
    return {
        {"rising", width, height, width, height, smooth},
        {"upright", width, height, width, height, upright},
        {"mirrored", width, height, width, height, mirrored},
        {"shrunk 80%", width, height, width, height, shrunk},
        {"filling, clamped", width, height, width, height, filling},
        {"strong keystone", width, height, width, height, keystone},
        {"strong barrel", width, height, width, height, strongBarrel},
        {"measured noise", width, height, width, height, measured},
        {"portrait", height, width, width, height, turned},
        {"half input", width, height, width / 2u, height / 2u, shrunk},
        {"twice input", width, height, 2u * width, 2u * height, shrunk},
    };
}

} // namespace qor::family
