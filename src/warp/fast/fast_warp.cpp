#include "warp/fast/fast_warp.h"

#include "QORPlugin.h"
#include "warp/fast/axis_line.h"
#include "warp/fast/cell_corners.h"
#include "warp/fast/column_lines.h"
#include "warp/fast/column_pixels.h"
#include "warp/fast/column_prefix.h"
#include "warp/fast/destination_axes.h"
#include "warp/fast/finished_columns.h"
#include "warp/fast/group_lines.h"
#include "warp/fast/lockstep.h"
#include "warp/fast/nearest_walk.h"
#include "warp/fast/pixel_sums.h"
#include "warp/fast/sample_lattice.h"
#include "warp/reference_warp.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <limits>
#include <new>

namespace qor {
namespace {

constexpr std::uint64_t kReferenceBytesPerPixel = 32;

// Neighbouring columns (up to kCapacity, about as many as sample columns read one input column
// at 1:1, or two where the input is twice as wide) that read one input column, or two neighbouring
// ones, between the same two grid columns.
struct ColumnGroup {
    static constexpr std::uint32_t kCapacity = kLockstepMembers;
    SampleColumn columns[kCapacity];
    std::uint32_t count = 0;
};

// All the neighbouring columns that read one input column, or two neighbouring ones whose prefix
// sums are at hand together, between the same two grid columns (up to kCapacity of them), as they
// come; they go through the cells in groups as even as can be: 13 columns as 7 and 6 rather than
// 12 and 1, since a column on its own searches every row.
struct ColumnRun {
    static constexpr std::uint32_t kCapacity = 4 * ColumnGroup::kCapacity;
    SampleColumn columns[kCapacity];
    std::uint32_t count = 0;

    // `pairs`: whether the input column after the run's first may join it.
    bool Takes(const SampleColumn& column, bool pairs) const {
        return count < kCapacity && column.regular &&
               (count == 0 || ((column.ix == columns[0].ix || (pairs && Pairs(column))) &&
                               column.c0 == columns[0].c0 && column.c1 == columns[0].c1));
    }

  private:
    // A column of the next input column joins a run of at most half a group's columns of the
    // first, as long as the run stays one group: where a few sample columns read each input
    // column, as from an input wider than the PGU, or where a grid column cuts the run short.
    bool Pairs(const SampleColumn& column) const {
        return column.ix == columns[0].ix + 1u && count < ColumnGroup::kCapacity &&
               (columns[count - 1u].ix != columns[0].ix || count <= ColumnGroup::kCapacity / 2u);
    }
};

// The pieces of a column's segment [first, end) through a grid cell, in sample order, each the
// samples in one destination column: samples Begin() to End() - 1, in column Column(), from row
// FirstRow() on (under "Bilinear"; "Nearest" walks its own, fast/nearest_walk). A piece ends at the
// X line's next boundary, which is found one piece ahead, with the rows on either side of it (a
// piece's last and the next one's first) from one vector evaluation, so that its search need not
// wait for the piece.
class ColumnPieces {
  public:
    ColumnPieces(const AxisLine& x, const AxisLine& y, const float* ty, std::uint32_t first,
                 std::uint32_t end)
        : x_(x), y_(y), ty_(ty), first_(first), end_(end), begin_(first), column_(x.firstCategory),
          firstRow_(y.firstCategory),
          pieceEnd_(x.changes != 0 ? Boundary(x, ty, first, end, 1) : end),
          around_(RowsAround(pieceEnd_)) {
        LookAhead();
    }

    std::uint32_t Begin() const { return begin_; }
    std::uint32_t End() const { return pieceEnd_; }
    std::uint32_t Column() const { return column_; }
    std::uint32_t FirstRow() const { return firstRow_; }
    bool IsLast() const { return pieceEnd_ == end_; }

    // On to the next piece; not after the last.
    void Next() {
        begin_ = pieceEnd_;
        firstRow_ = around_.at;
        column_ = x_.CategoryAfter(++passed_);
        pieceEnd_ = nextEnd_;
        around_ = nextAround_;
        LookAhead();
    }

  private:
    void LookAhead() {
        nextEnd_ = passed_ + 1u < x_.changes ? Boundary(x_, ty_, first_, end_, passed_ + 2u) : end_;
        nextAround_ = RowsAround(nextEnd_);
    }

    // The rows of the samples before and at a boundary (at the segment's end, the last row).
    CategoryPair RowsAround(std::uint32_t boundary) const {
        return boundary == end_ ? CategoryPair{y_.CategoryAfter(y_.changes), 0}
                                : CategoriesAround(y_, ty_, boundary);
    }

    const AxisLine& x_;
    const AxisLine& y_;
    const float* ty_;
    std::uint32_t first_;
    std::uint32_t end_;
    std::uint32_t passed_ = 0; // the X line's boundaries before this piece
    std::uint32_t begin_;
    std::uint32_t column_;
    std::uint32_t firstRow_;
    std::uint32_t pieceEnd_;
    CategoryPair around_;
    std::uint32_t nextEnd_ = 0;
    CategoryPair nextAround_{};
};

struct FastWarp {
    const WarpInputs& in;
    bool limitToFiveSamples;
    const DestinationAxes& axes;
    const SampleRows& rows;
    ColumnPrefix& prefix;
    PixelSums& sums;
    ColumnPixels& columnPixels; // under "Nearest"
    ColumnLines& columnLines;   // a column's lines through every row segment
    bool narrowInputColumns;    // kInputColumns or more input columns per engine column
    // The lines' x is the engine's column axis, their y its row axis.
    LineFrame lineFrame{axes.ColumnScale(), axes.RowScale(), axes.ColumnCount(), axes.RowCount(),
                        rows.ty.get()};

    // Grid point (row, column) as engine column and row values.
    GridPoint Point(std::uint32_t row, std::uint32_t column) const {
        const std::uint32_t index = 2u * (row * in.gridColumns + column);
        return axes.Point(in.grid, index);
    }

    void Column(const SampleColumn& column) {
        if (limitToFiveSamples && columnPixels.ix != column.ix) {
            SelectColumnPixels(columnPixels, rows, in, column.ix);
            nearest = NearestTargetOfColumn();
        }
        if (column.regular && !limitToFiveSamples && prefix.ix != column.ix) {
            SelectColumnPrefix(prefix, rows, in, column.ix);
        }
        const SegmentLines* segmentLines = nullptr;
        if (column.regular) {
            // The lines of every segment at once (those without a second grid row go unused).
            segmentLines = LinesOf(column);
        }
        if (column.regular && limitToFiveSamples) {
            FollowNearestColumn(nearest, sums, segmentLines, rows.segments.get(),
                                rows.segmentCount);
            return;
        }
        // A column or row segment whose weight is not a number (its upper neighbour coincides
        // with the lower one, which happens only where the position is that neighbour exactly, so
        // the weight is 0 / 0) has no sample with a position: every one of them is dropped.
        for (std::uint32_t s = 0; column.regular && s < rows.segmentCount; ++s) {
            const RowSegment& segment = rows.segments[s];
            if (segment.r1 > segment.r0) {
                FollowSegment(segmentLines[s].x, segmentLines[s].y, segment.first, segment.end);
            }
        }
    }

    const LineFrame& Frame() const { return lineFrame; }

    // A segment's cell from the grid points in the engine's axes.
    auto CornersOf() const {
        return [this](const SampleColumn& c, const RowSegment& cell) -> CellCorners {
            return {Point(cell.r0, c.c0), Point(cell.r0, c.c1), Point(cell.r1, c.c0),
                    Point(cell.r1, c.c1)};
        };
    }

    // A column's lines through every row segment, from the grid points around each segment's cell
    // in the engine's axes (kept while the columns stay between the same two grid columns).
    const SegmentLines* LinesOf(const SampleColumn& column) {
        return columnLines.Of(Frame(), rows, column, CornersOf());
    }

    const CellCorners& Corners(const SampleColumn& column, const RowSegment& segment) {
        columnLines.CellsOf(Frame(), rows, column, CornersOf());
        return columnLines.Corners(static_cast<std::uint32_t>(&segment - rows.segments.get()));
    }

    // Follows a column through one grid cell run by run: a run ends where the destination column
    // or row changes.
    void FollowSegment(const AxisLine& lineX, const AxisLine& lineY, std::uint32_t first,
                       std::uint32_t end) {
        const float* ty = rows.ty.get();
        if ((lineX.changes == 0 && lineX.firstCategory == axes.ColumnCount()) ||
            (lineY.changes == 0 && lineY.firstCategory == axes.RowCount())) {
            return; // the whole segment lies outside the PGU
        }
        // The line stays between its first and last column.
        const std::uint32_t lastX = lineX.CategoryAfter(lineX.changes);
        PrepareColumns(sums, std::min(lineX.firstCategory, lastX),
                       std::max(lineX.firstCategory, lastX));
        if (lineX.changes + std::uint64_t{lineY.changes} >= end - first) {
            RunsSampleBySample(lineX, lineY, first, end);
            return;
        }
        // Pieces of one destination column, each cut into runs of one destination row.
        for (ColumnPieces piece(lineX, lineY, ty, first, end);; piece.Next()) {
            if (piece.End() > piece.Begin() && piece.Column() < axes.ColumnCount()) {
                ColumnPiece(lineY, first, end, piece.Begin(), piece.End(), piece.Column(),
                            piece.FirstRow());
            }
            if (piece.IsLast()) {
                return;
            }
        }
    }

    // A run of columns under "Bilinear", in groups of nearly the same size.
    void FollowRun(const ColumnRun& run) {
        const std::uint32_t groups =
            (run.count + ColumnGroup::kCapacity - 1u) / ColumnGroup::kCapacity;
        std::uint32_t begin = 0;
        for (std::uint32_t g = 1; g <= groups; ++g) {
            const std::uint32_t end = run.count * g / groups;
            ColumnGroup group;
            std::copy(run.columns + begin, run.columns + end, group.columns);
            group.count = end - begin;
            Group(group);
            begin = end;
        }
    }

    // A group of columns under "Bilinear", where the order of the samples does not matter: through
    // each grid cell the columns go together, row boundary by row boundary, while they cross each
    // one at the same sample.
    void Group(const ColumnGroup& group) {
        if (group.count == 1) {
            Column(group.columns[0]);
            return;
        }
        const std::uint32_t ix = group.columns[0].ix;
        SelectPrefix(ix);
        // The members reading the next input column come after those of the first.
        std::uint32_t firstCount = 0;
        while (firstCount < group.count && group.columns[firstCount].ix == ix) {
            ++firstCount;
        }
        PrefixTables tables[kInputColumns] = {TablesOf(prefix), TablesOf(prefix)};
        if (firstCount != group.count) {
            if (!AtHand(ix + 1u)) {
                // The next column's sums are not built with the first's: each column on its own.
                Group(Part(group, 0, firstCount));
                Group(Part(group, firstCount, group.count));
                return;
            }
            SelectPrefix(ix + 1u);
            tables[1] = TablesOf(prefix);
        }
        const std::uint32_t second = ((1u << group.count) - 1u) & ~((1u << firstCount) - 1u);
        for (std::uint32_t s = 0; s < rows.segmentCount; ++s) {
            const RowSegment& segment = rows.segments[s];
            if (segment.r1 > segment.r0) {
                // The others' samples are all dropped (see Column).
                GroupSegment(group, segment, tables, second);
            }
        }
    }

    // Whether the prefix sums of input column ix were built with those selected.
    bool AtHand(std::uint32_t ix) const { return ix - prefix.block.firstIx < prefix.block.count; }

    // Whether a run of columns starting on input column ix may take the next column too: where
    // the input has at least two columns per engine column (the sample columns of two neighbouring
    // input columns then mostly reach one or two engine columns, as the steady run wants), and the
    // next column's sums are at hand with ix's, or ix's are not, so that a block of columns will be
    // built from ix on.
    bool PairsAfter(std::uint32_t ix) const {
        return narrowInputColumns && (AtHand(ix + 1u) || !AtHand(ix));
    }

    void SelectPrefix(std::uint32_t ix) {
        if (prefix.ix != ix) {
            SelectColumnPrefix(prefix, rows, in, ix);
        }
    }

    // Members begin to end - 1 of a group.
    static ColumnGroup Part(const ColumnGroup& group, std::uint32_t begin, std::uint32_t end) {
        ColumnGroup part;
        std::copy(group.columns + begin, group.columns + end, part.columns);
        part.count = end - begin;
        return part;
    }

    // The group's members on their own through one segment, each with its input column's sums.
    void FollowEachMember(const ColumnGroup& group, const SegmentLines* lines, std::uint32_t first,
                          std::uint32_t end) {
        for (std::uint32_t member = 0; member < group.count; ++member) {
            SelectPrefix(group.columns[member].ix);
            FollowSegment(lines[member].x, lines[member].y, first, end);
        }
    }

    void GroupSegment(const ColumnGroup& group, const RowSegment& segment,
                      const PrefixTables* tables, std::uint32_t second) {
        const std::uint32_t first = segment.first;
        const std::uint32_t end = segment.end;
        SegmentLines lines[ColumnGroup::kCapacity];
        // All members' runs may be added at once: kLongestRun bounds their sum.
        bool together = end - first >= 2 && end - first <= kLongestRun / ColumnGroup::kCapacity;
        // The members share their grid columns, so the cell's corners.
        float tx[ColumnGroup::kCapacity];
        for (std::uint32_t member = 0; member < group.count; ++member) {
            tx[member] = group.columns[member].tx;
        }
        MakeGroupLines(Frame(), Corners(group.columns[0], segment), segment, tx, group.count,
                       lines);
        for (std::uint32_t member = 0; member < group.count; ++member) {
            const SegmentLines& l = lines[member];
            together = together && l.y.rising == lines[0].y.rising && l.y.changes != 0 &&
                       l.x.changes + std::uint64_t{l.y.changes} < end - first;
        }
        if (!together) {
            FollowEachMember(group, lines, first, end);
            return;
        }
        const LockstepGroup lockstep{lines, group.count, first, end, second};
        const LockstepTarget target{rows.ty.get(), {tables[0], tables[1]}, prefix.shortRuns,
                                    &sums,         axes.ColumnCount(),     axes.RowCount()};
        if (!AddLockstep(lockstep, target)) {
            FollowEachMember(group, lines, first, end);
        }
    }

    // Samples j to pieceEnd - 1 of the segment [first, end), all in destination column ox, from
    // row oy on, under "Bilinear".
    void ColumnPiece(const AxisLine& lineY, std::uint32_t first, std::uint32_t end, std::uint32_t j,
                     std::uint32_t pieceEnd, std::uint32_t ox, std::uint32_t oy) {
        const float* ty = rows.ty.get();
        const std::size_t columnStart = ColumnStart(sums, ox);
        std::uint32_t passedY = lineY.rising ? oy - lineY.firstCategory : lineY.firstCategory - oy;
        const SearchedSegment segment{first, end};
        for (;;) {
            const std::uint32_t changeY =
                passedY < lineY.changes ? Boundary(lineY, ty, segment, passedY + 1u) : end;
            const std::uint32_t runEnd = std::min(changeY, pieceEnd);
            if (runEnd > j && oy < axes.RowCount()) {
                AddSamples(j, runEnd, columnStart + oy);
            }
            if (runEnd == pieceEnd) {
                return;
            }
            j = runEnd;
            oy = lineY.CategoryAfter(++passedY);
        }
    }

    NearestTarget NearestTargetOfColumn() const {
        return {{sums.fiveTallies.get(), sums.complete.get(), columnPixels.pixel,
                 rows.sampleRuns.get(), rows.inputRowRuns.get()},
                &sums,
                rows.ty.get(),
                axes.ColumnCount(),
                axes.RowCount(),
                &pairedCoordinates};
    }

    // What the lines of every segment share, in the lanes of a "Nearest" segment's two lines.
    const PairedCoordinates pairedCoordinates{lineFrame};

    // Under "Nearest", where the samples of the input column selected last go.
    NearestTarget nearest{};

    // A segment crossing more pixels than it has samples: each sample's destination on its own.
    void RunsSampleBySample(const AxisLine& lineX, const AxisLine& lineY, std::uint32_t first,
                            std::uint32_t end) {
        const float* ty = rows.ty.get();
        for (std::uint32_t j = first; j < end; ++j) {
            const std::uint32_t ox = lineX.Category(lineX.At(ty[j]));
            const std::uint32_t oy = lineY.Category(lineY.At(ty[j]));
            if (ox < axes.ColumnCount() && oy < axes.RowCount()) {
                AddSamples(j, j + 1u, ColumnStart(sums, ox) + oy);
            }
        }
    }

    // Samples first to end - 1 of the column, all on one pixel.
    void AddSamples(std::uint32_t first, std::uint32_t end, std::size_t pixel) {
        while (end - first > kLongestRun) {
            AddRun(sums, pixel,
                   lanes::Subtract(PrefixAt(prefix, first + kLongestRun), PrefixAt(prefix, first)));
            first += kLongestRun;
        }
        AddRun(sums, pixel, lanes::Subtract(PrefixAt(prefix, end), PrefixAt(prefix, first)));
    }
};

struct FastWarpSizes {
    std::uint32_t columnSamples;
    std::uint32_t rowSamples;
    std::uint64_t pixelCount;
    std::uint32_t ringColumns; // PGU columns whose sums are kept at once
    std::uint64_t fastBytes;
};

FastWarpSizes MeasureFastWarp(const WarpInputs& inputs, std::int32_t algorithm,
                              const DestinationAxes& axes, const FinishedColumns& finished) {
    FastWarpSizes sizes{};
    sizes.columnSamples = SampleCountPerAxis(inputs.pguWidth);
    sizes.rowSamples = SampleCountPerAxis(inputs.pguHeight);
    sizes.pixelCount = std::uint64_t{inputs.pguWidth} * inputs.pguHeight;
    sizes.ringColumns = ColumnsInFlight(finished, inputs, axes);
    sizes.fastBytes =
        SampleRowsBytes(inputs) + FinishedColumnsBytes(inputs) +
        std::uint64_t{RowSegmentCapacity(inputs)} * (sizeof(CellCorners) + sizeof(SegmentLines)) +
        std::uint64_t{FourCellsCount(RowSegmentCapacity(inputs))} * sizeof(FourCells) +
        (TakesFirstSamplesOnly(algorithm) ? ColumnPixelsBytes(inputs) : ColumnPrefixBytes(inputs)) +
        PixelSumsBytes(std::uint64_t{sizes.ringColumns} * axes.RowCount(),
                       std::uint64_t{sizes.columnSamples} * sizes.rowSamples,
                       TakesFirstSamplesOnly(algorithm));
    return sizes;
}

FastWarpSizes MeasureFastWarp(const WarpInputs& inputs, std::int32_t algorithm) {
    const DestinationAxes axes = ChooseDestinationAxes(inputs);
    return MeasureFastWarp(inputs, algorithm, axes, MeasureFinishedColumns(inputs, axes));
}

bool FitsWorkingMemory(const FastWarpSizes& sizes) {
    return sizes.fastBytes <= kReferenceBytesPerPixel * sizes.pixelCount;
}

// What one warp of the fast engine allocates.
struct EngineMemory {
    SampleRows rows;
    ColumnPrefix prefix; // under "Bilinear"
    // Under "Nearest" a pixel takes at most five samples, read from a table of the input column:
    // no prefix sums.
    ColumnPixels columnPixels;
    PixelSums sums;
    ColumnLines lines;

    // False when some of it cannot be had.
    bool Allocate(const WarpInputs& inputs, std::int32_t algorithm, const DestinationAxes& axes,
                  const FastWarpSizes& sizes) {
        const bool firstSamplesOnly = TakesFirstSamplesOnly(algorithm);
        return lines.Allocate(inputs) && BuildSampleRows(inputs, rows) &&
               (firstSamplesOnly ? AllocateColumnPixels(columnPixels, inputs)
                                 : AllocateColumnPrefix(prefix, inputs, rows)) &&
               AllocatePixelSums(sums, axes, sizes.ringColumns,
                                 std::uint64_t{sizes.columnSamples} * sizes.rowSamples,
                                 firstSamplesOnly);
    }
};

// Every column of samples in increasing u: under "Nearest" one by one; under "Bilinear" those
// that read one input column between the same grid columns gathered into a run that goes through
// the cells in groups. Once the columns leave a grid column, the engine columns no later sample
// reaches are averaged.
void SweepSampleColumns(FastWarp& warp, const FinishedColumns& finished, std::uint8_t* output) {
    const WarpInputs& inputs = warp.in;
    const auto pguWidthF = static_cast<float>(inputs.pguWidth);
    const float step = std::bit_cast<float>(kSampleStepBits);
    std::uint32_t gridColumn = 0;
    ColumnRun run;
    const auto followRun = [&] {
        if (run.count != 0) {
            warp.FollowRun(run);
            run.count = 0;
        }
    };
    float u = 0.0f;
    do {
        const SampleColumn column = MakeSampleColumn(inputs, u, pguWidthF);
        if (column.c0 != gridColumn) {
            // Every column before it has been followed, the run included.
            followRun();
            gridColumn = column.c0;
            WriteAverages(warp.sums, FinishedBefore(finished, gridColumn, warp.axes), output);
        }
        // The run's first column decides whether the next input column may join it.
        const bool pairs =
            !warp.limitToFiveSamples && run.count != 0 && warp.PairsAfter(run.columns[0].ix);
        if (!warp.limitToFiveSamples && !run.Takes(column, pairs)) {
            followRun();
        }
        if (!warp.limitToFiveSamples && run.Takes(column, pairs)) {
            run.columns[run.count++] = column;
        } else {
            warp.Column(column);
        }
        u = u + step;
    } while (pguWidthF > u);
    followRun();
}

// The run-by-run warp with its axes, finished columns and sizes measured.
std::uint32_t WarpByRuns(const WarpInputs& inputs, std::int32_t algorithm, std::uint8_t* output,
                         const DestinationAxes& axes, const FinishedColumns& finished,
                         const FastWarpSizes& sizes) {
    EngineMemory memory;
    if (!memory.Allocate(inputs, algorithm, axes, sizes)) {
        return QOR_STATUS_WARP_ALLOCATION_ERROR;
    }
    FastWarp warp{inputs,
                  TakesFirstSamplesOnly(algorithm),
                  axes,
                  memory.rows,
                  memory.prefix,
                  memory.sums,
                  memory.columnPixels,
                  memory.lines,
                  std::uint64_t{kInputColumns} * axes.ColumnCount() <= inputs.inputWidth};
    SweepSampleColumns(warp, finished, output);
    WriteAverages(memory.sums, axes.ColumnCount(), output);
    return 0;
}

} // namespace

std::uint64_t FastWarpWorkingBytes(const WarpInputs& inputs, std::int32_t algorithm) {
    const FastWarpSizes sizes = MeasureFastWarp(inputs, algorithm);
    if (sizes.pixelCount == 0) {
        return 0;
    }
    return FitsWorkingMemory(sizes) ? sizes.fastBytes : kReferenceBytesPerPixel * sizes.pixelCount;
}

std::uint32_t WarpImageFast(const WarpInputs& inputs, std::int32_t algorithm,
                            std::uint8_t* output) {
    const DestinationAxes axes = ChooseDestinationAxes(inputs);
    const FinishedColumns finished = MeasureFinishedColumns(inputs, axes);
    const FastWarpSizes sizes = MeasureFastWarp(inputs, algorithm, axes, finished);
    if (sizes.pixelCount == 0) {
        return 0;
    }
    if (!FitsWorkingMemory(sizes)) {
        // A PGU only a few pixels wide: the tables of a column would outweigh the pixels.
        return WarpImageReference(inputs, algorithm, output);
    }
    return WarpByRuns(inputs, algorithm, output, axes, finished, sizes);
}

std::uint32_t WarpImageByRuns(const WarpInputs& inputs, std::int32_t algorithm,
                              std::uint8_t* output) {
    return WarpImageByRuns(inputs, algorithm, output, ChooseDestinationAxes(inputs));
}

std::uint32_t WarpImageByRuns(const WarpInputs& inputs, std::int32_t algorithm,
                              std::uint8_t* output, const DestinationAxes& axes) {
    const FinishedColumns finished = MeasureFinishedColumns(inputs, axes);
    const FastWarpSizes sizes = MeasureFastWarp(inputs, algorithm, axes, finished);
    if (sizes.pixelCount == 0) {
        return 0;
    }
    return WarpByRuns(inputs, algorithm, output, axes, finished, sizes);
}

} // namespace qor
