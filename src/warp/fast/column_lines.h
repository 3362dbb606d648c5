#pragma once

#include "warp/fast/axis_line.h"
#include "warp/fast/cell_corners.h"
#include "warp/fast/group_lines.h"
#include "warp/fast/sample_lattice.h"
#include "warp/warp_inputs.h"

#include <cstdint>
#include <memory>
#include <new>

namespace qor {

// The lines of one column through every row segment, made four segments at a time from the cells
// of the two grid columns it lies between, which are kept while the columns stay between the same
// two (hundreds of columns in a row): what a walk column by column needs of each column.
class ColumnLines {
  public:
    // False where the memory cannot be had.
    bool Allocate(const WarpInputs& inputs) {
        const std::uint32_t capacity = RowSegmentCapacity(inputs);
        corners_.reset(new (std::nothrow) CellCorners[capacity]);
        cells_.reset(new (std::nothrow) FourCells[FourCellsCount(capacity)]);
        lines_.reset(new (std::nothrow) SegmentLines[capacity]);
        return corners_ && cells_ && lines_;
    }

    // The lines of a regular column through each row segment, by the segment's index (those of the
    // segments without a second grid row are made but not to be used); cornersOf(column, segment)
    // gives a segment's cell as the lines' coordinates take it.
    template <typename CornersOf>
    const SegmentLines* Of(const LineFrame& frame, const SampleRows& rows,
                           const SampleColumn& column, CornersOf cornersOf) {
        CellsOf(frame, rows, column, cornersOf);
        MakeColumnLines(frame, cells_.get(), rows.segmentCount, column.tx, lines_.get());
        return lines_.get();
    }

    // The cells of the two grid columns a regular column lies between, made where they are not
    // those of the column before.
    template <typename CornersOf>
    void CellsOf(const LineFrame& frame, const SampleRows& rows, const SampleColumn& column,
                 CornersOf cornersOf) {
        if (column.c0 != c0_ || column.c1 != c1_) {
            for (std::uint32_t s = 0; s < rows.segmentCount; ++s) {
                corners_[s] = cornersOf(column, rows.segments[s]);
            }
            MakeFourCells(frame, corners_.get(), rows.segments.get(), rows.segmentCount,
                          cells_.get());
            c0_ = column.c0;
            c1_ = column.c1;
        }
    }

    // The cell of row segment s of the column the cells were made of last.
    const CellCorners& Corners(std::uint32_t s) const { return corners_[s]; }

  private:
    std::unique_ptr<CellCorners[]> corners_;
    std::unique_ptr<FourCells[]> cells_;
    std::unique_ptr<SegmentLines[]> lines_;
    std::uint32_t c0_ = ~0u; // the grid columns the cells are of (none yet)
    std::uint32_t c1_ = ~0u;
};

} // namespace qor
