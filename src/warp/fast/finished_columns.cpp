#include "warp/fast/finished_columns.h"

#include "warp/exact_rounding.h"

#include <algorithm>
#include <new>

namespace qor {
namespace {

// The rounding margin of a finished column (see FinishedColumns).
constexpr std::int64_t kRoundingMargin = 2;

// The place in warp order of the engine column a scaled value rounds to, as a signed number (a
// value beyond the PGU has a place from the column count on, or below 0 where columns fall).
std::int64_t PlaceOf(float scaled, const DestinationAxes& axes) {
    const std::int64_t column = RoundHalfAwayFromZero(scaled);
    return axes.ColumnsFall() ? std::int64_t{axes.ColumnCount()} - 1 - column : column;
}

// The value of a and b that comes first in warp order.
std::uint32_t FirstInOrder(std::uint32_t a, std::uint32_t b, const DestinationAxes& axes) {
    return axes.ColumnsFall() ? std::max(a, b) : std::min(a, b);
}

// The value of a and b that comes last in warp order.
std::uint32_t LastInOrder(std::uint32_t a, std::uint32_t b, const DestinationAxes& axes) {
    return axes.ColumnsFall() ? std::min(a, b) : std::max(a, b);
}

} // namespace

std::uint64_t FinishedColumnsBytes(const WarpInputs& inputs) {
    return std::uint64_t{inputs.gridColumns} * sizeof(float);
}

FinishedColumns MeasureFinishedColumns(const WarpInputs& inputs, const DestinationAxes& axes) {
    constexpr std::uint32_t kExact = std::uint32_t{1} << 24;
    FinishedColumns finished;
    const std::uint32_t columns = inputs.gridColumns;
    finished.firstFrom.reset(new (std::nothrow) float[columns]);
    if (!finished.firstFrom) {
        return finished;
    }
    std::uint32_t first = axes.ColumnsFall() ? 0u : kExact;
    for (std::uint32_t c = columns; c-- > 0;) {
        for (std::uint32_t r = 0; r < inputs.gridRows; ++r) {
            const std::size_t index = 2u * (std::size_t{r} * columns + c);
            if (inputs.grid[index] >= kExact || inputs.grid[index + 1] >= kExact) {
                finished.firstFrom.reset();
                return finished;
            }
            first = FirstInOrder(first, inputs.grid[index + axes.ColumnComponent()], axes);
        }
        finished.firstFrom[c] = static_cast<float>(first) * axes.ColumnScale();
    }
    return finished;
}

std::uint32_t FinishedBefore(const FinishedColumns& finished, std::uint32_t c,
                             const DestinationAxes& axes) {
    if (!finished.firstFrom) {
        return 0;
    }
    const std::int64_t before = PlaceOf(finished.firstFrom[c], axes) - kRoundingMargin;
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(before, 0, axes.ColumnCount()));
}

std::uint32_t ColumnsInFlight(const FinishedColumns& finished, const WarpInputs& inputs,
                              const DestinationAxes& axes) {
    const std::uint32_t count = axes.ColumnCount();
    if (!finished.firstFrom) {
        return count;
    }
    // The rounding margin, the column after the last reached (which a group of columns adds
    // nothing to) and the columns zeroed ahead of the warp, with room to spare.
    constexpr std::int64_t kMargin = 16;
    const std::uint32_t columns = inputs.gridColumns;
    // The value of the grid columns up to c + 1 that comes last in warp order.
    std::uint32_t last = axes.ColumnsFall() ? ~std::uint32_t{0} : 0u;
    std::int64_t span = 0;
    for (std::uint32_t c = 0; c < columns; ++c) {
        for (const std::uint32_t g : {c, std::min(c + 1u, columns - 1u)}) {
            for (std::uint32_t r = 0; r < inputs.gridRows; ++r) {
                const std::uint32_t value =
                    inputs.grid[2u * (std::size_t{r} * columns + g) + axes.ColumnComponent()];
                last = LastInOrder(last, value, axes);
            }
        }
        const std::int64_t reach =
            PlaceOf(static_cast<float>(last) * axes.ColumnScale(), axes) + kMargin;
        // Nothing is averaged before the warp leaves the first grid column.
        const std::int64_t done = c == 0 ? 0 : FinishedBefore(finished, c, axes);
        span = std::max(span, reach - done);
    }
    std::uint64_t ring = 1;
    while (ring < static_cast<std::uint64_t>(span)) {
        ring *= 2u;
    }
    return ring < count ? static_cast<std::uint32_t>(ring) : count;
}

} // namespace qor
