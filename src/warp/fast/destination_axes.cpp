#include "warp/fast/destination_axes.h"

#include <cstdlib>

namespace qor {
namespace {

// A grid value of point (r, c), component 0 (horizontal) or 1 (vertical).
std::int64_t Value(const WarpInputs& inputs, std::uint32_t r, std::uint32_t c, unsigned component) {
    return inputs.grid[2u * (std::size_t{r} * inputs.gridColumns + c) + component];
}

} // namespace

DestinationAxes ChooseDestinationAxes(const WarpInputs& inputs) {
    // How far the scaled position moves across each PGU axis from grid row to grid row; in whole
    // grid units, scaled by a factor of about 1 per side, as doubles (no sum can overflow).
    double along[2] = {0.0, 0.0};
    for (std::uint32_t r = 0; r + 1u < inputs.gridRows; ++r) {
        for (std::uint32_t c = 0; c < inputs.gridColumns; ++c) {
            for (unsigned component = 0; component < 2u; ++component) {
                along[component] += static_cast<double>(std::llabs(
                    Value(inputs, r + 1u, c, component) - Value(inputs, r, c, component)));
            }
        }
    }
    along[0] *= ScaleOf(inputs.pguWidth);
    along[1] *= ScaleOf(inputs.pguHeight);
    const auto columnAxis = along[0] > along[1] ? DestinationAxes::ColumnAxis::Vertical
                                                : DestinationAxes::ColumnAxis::Horizontal;
    const unsigned columnComponent =
        columnAxis == DestinationAxes::ColumnAxis::Horizontal ? 0u : 1u;
    // How far the engine's columns move from grid column to grid column, either way.
    std::int64_t across = 0;
    for (std::uint32_t r = 0; r < inputs.gridRows; ++r) {
        for (std::uint32_t c = 0; c + 1u < inputs.gridColumns; ++c) {
            across +=
                Value(inputs, r, c + 1u, columnComponent) - Value(inputs, r, c, columnComponent);
        }
    }
    return DestinationAxes(inputs.pguWidth, inputs.pguHeight, columnAxis, across < 0);
}

} // namespace qor
