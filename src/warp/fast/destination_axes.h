#pragma once

#include "warp/fast/cell_corners.h"
#include "warp/warp_inputs.h"

#include <cstddef>
#include <cstdint>

namespace qor {

// Which PGU axis the fast engine follows as its destination columns and which as its rows, and in
// which order its columns come. The warp computes each axis alike and on its own (the
// interpolation of that axis's grid values, scaled by that side's factor, dropped beyond that
// side, rounded), so the engine may take either axis for its columns: its pieces (lines, runs,
// tallies, finished columns) see only engine columns and rows, and this type alone knows which PGU
// pixel and output bytes an engine (column, row) is. The lattice (u over the PGU width, v over its
// height) and the order of the samples stay as they are.
//
// Engine columns are kept in warp order: where they fall as u grows, column c is the
// (ColumnCount() - 1 - c)-th, so that the columns the sample columns have passed are always the
// first ones in that order.
class DestinationAxes {
  public:
    // Engine columns along the PGU's width (x) or along its height (y).
    enum class ColumnAxis { Horizontal, Vertical };

    DestinationAxes(std::uint32_t pguWidth, std::uint32_t pguHeight, ColumnAxis columnAxis,
                    bool columnsFall)
        : pguWidth_(pguWidth), pguHeight_(pguHeight),
          columnComponent_(columnAxis == ColumnAxis::Horizontal ? 0u : 1u),
          columnCount_(columnAxis == ColumnAxis::Horizontal ? pguWidth : pguHeight),
          rowCount_(columnAxis == ColumnAxis::Horizontal ? pguHeight : pguWidth),
          columnsFall_(columnsFall), orderFlip_(columnsFall ? ~std::size_t{0} : 0),
          orderShift_(columnsFall ? columnCount_ : 0) {}

    bool ColumnsAlongHeight() const { return columnComponent_ == 1u; }
    bool ColumnsFall() const { return columnsFall_; }

    // The sizes of the two axes: an engine column or row from these on lies outside the PGU.
    std::uint32_t ColumnCount() const { return columnCount_; }
    std::uint32_t RowCount() const { return rowCount_; }
    float ColumnScale() const { return ScaleOf(columnCount_); }
    float RowScale() const { return ScaleOf(rowCount_); }

    // Which of a grid point's two values (0 horizontal, 1 vertical) each axis takes.
    unsigned ColumnComponent() const { return columnComponent_; }
    unsigned RowComponent() const { return 1u - columnComponent_; }

    // The grid point whose horizontal value is grid[index], as (engine column, engine row) values.
    GridPoint Point(const std::uint32_t* grid, std::size_t index) const {
        return {static_cast<float>(grid[index + ColumnComponent()]),
                static_cast<float>(grid[index + RowComponent()])};
    }

    // The place of engine column c in warp order, and (the same mapping) the engine column in
    // place c. A column outside the PGU maps outside [0, ColumnCount()).
    std::size_t InOrder(std::size_t column) const { return (column ^ orderFlip_) + orderShift_; }

    // The output pixel (3 bytes from 3 x the value) of engine column `column` and row `row`, both
    // inside: PGU pixel (x, y) is output pixel (H - 1 - y) x W + x.
    std::size_t OutputPixel(std::uint32_t column, std::uint32_t row) const {
        const std::uint32_t x = columnComponent_ == 0u ? column : row;
        const std::uint32_t y = columnComponent_ == 0u ? row : column;
        return (std::size_t{pguHeight_} - 1u - y) * pguWidth_ + x;
    }

  private:
    std::uint32_t pguWidth_;
    std::uint32_t pguHeight_;
    unsigned columnComponent_;
    std::uint32_t columnCount_;
    std::uint32_t rowCount_;
    bool columnsFall_;
    // InOrder(c) = (c ^ flip) + shift: c itself, or ColumnCount() - 1 - c modulo 2^64.
    std::size_t orderFlip_;
    std::size_t orderShift_;
};

// The axes a warp of these inputs runs fastest with, from the grid alone: the engine's rows along
// the PGU axis that the grid's columns (grid row r to r + 1, the way a column of samples goes)
// move across more, its columns falling where the grid's rows (grid column c to c + 1, the way u
// goes) move toward lower columns on the whole.
DestinationAxes ChooseDestinationAxes(const WarpInputs& inputs);

} // namespace qor
