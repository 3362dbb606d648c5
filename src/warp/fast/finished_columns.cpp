#include "warp/fast/finished_columns.h"

#include "warp/exact_rounding.h"

#include <algorithm>
#include <new>

namespace qor {

std::uint64_t FinishedColumnsBytes(const WarpInputs& inputs) {
    return std::uint64_t{inputs.gridColumns} * sizeof(float);
}

FinishedColumns MeasureFinishedColumns(const WarpInputs& inputs, float scaleX) {
    constexpr std::uint32_t kExact = std::uint32_t{1} << 24;
    FinishedColumns finished;
    const std::uint32_t columns = inputs.gridColumns;
    finished.leftmostFrom.reset(new (std::nothrow) float[columns]);
    if (!finished.leftmostFrom) {
        return finished;
    }
    std::uint32_t leftmost = kExact;
    for (std::uint32_t c = columns; c-- > 0;) {
        for (std::uint32_t r = 0; r < inputs.gridRows; ++r) {
            const std::size_t index = 2u * (std::size_t{r} * columns + c);
            if (inputs.grid[index] >= kExact || inputs.grid[index + 1] >= kExact) {
                finished.leftmostFrom.reset();
                return finished;
            }
            leftmost = std::min(leftmost, inputs.grid[index]);
        }
        finished.leftmostFrom[c] = static_cast<float>(leftmost) * scaleX;
    }
    return finished;
}

std::uint32_t FinishedBefore(const FinishedColumns& finished, std::uint32_t c,
                             std::uint32_t pguWidth) {
    if (!finished.leftmostFrom) {
        return 0;
    }
    const std::int64_t before = RoundHalfAwayFromZero(finished.leftmostFrom[c]) - 2;
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(before, 0, pguWidth));
}

std::uint32_t ColumnsInFlight(const FinishedColumns& finished, const WarpInputs& inputs,
                              float scaleX) {
    const std::uint32_t width = inputs.pguWidth;
    if (!finished.leftmostFrom) {
        return width;
    }
    // The rounding margin, the column after the last reached (which a group of columns adds
    // nothing to) and the columns zeroed ahead of the warp, with room to spare.
    constexpr std::int64_t kMargin = 16;
    const std::uint32_t columns = inputs.gridColumns;
    std::uint32_t rightmost = 0;
    std::int64_t span = 0;
    for (std::uint32_t c = 0; c < columns; ++c) {
        for (const std::uint32_t g : {c, std::min(c + 1u, columns - 1u)}) {
            for (std::uint32_t r = 0; r < inputs.gridRows; ++r) {
                rightmost = std::max(rightmost, inputs.grid[2u * (std::size_t{r} * columns + g)]);
            }
        }
        const std::int64_t reach =
            RoundHalfAwayFromZero(static_cast<float>(rightmost) * scaleX) + kMargin;
        // Nothing is averaged before the warp leaves the first grid column.
        const std::int64_t done = c == 0 ? 0 : FinishedBefore(finished, c, width);
        span = std::max(span, reach - done);
    }
    std::uint64_t ring = 1;
    while (ring < static_cast<std::uint64_t>(span)) {
        ring *= 2u;
    }
    return ring < width ? static_cast<std::uint32_t>(ring) : width;
}

} // namespace qor
