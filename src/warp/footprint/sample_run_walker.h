#pragma once

#include "warp/fast/column_lines.h"
#include "warp/fast/group_lines.h"
#include "warp/fast/sample_lattice.h"
#include "warp/footprint/column_group_walk.h"
#include "warp/footprint/column_walk.h"
#include "warp/footprint/walk_frame.h"
#include "warp/warp_inputs.h"

#include <bit>
#include <cstdint>

namespace qor {

// Every column of samples through every row segment, found run by run (ColumnWalk), or, where
// the order of the samples does not matter, column group by column group (ColumnGroupWalk).
class SampleRunWalker {
  public:
    SampleRunWalker(const WarpInputs& inputs, const SampleRows& rows)
        : frame_(inputs, rows), pguWidthF_(static_cast<float>(inputs.pguWidth)) {}

    // Calls visit.Run(pguPixel, ix, first, end) for each run of samples first to end - 1 of a
    // column reading input column ix that reach PGU pixel pguPixel, in the warp's order (u, then
    // v), but for runs to pixels where visit.Passes(pguPixel) (a run would add nothing there);
    // stops at the first false. Each column's lines are made in `columnLines` (allocated).
    template <class Visit> bool Walk(ColumnLines& columnLines, Visit& visit) const {
        const ColumnWalk columnWalk(frame_);
        const float step = std::bit_cast<float>(kSampleStepBits);
        float u = 0.0f;
        do {
            const SampleColumn column = MakeSampleColumn(frame_.in, u, pguWidthF_);
            // A column whose weight is not a number drops every sample; so does a row segment.
            const SegmentLines* lines =
                column.regular ? columnLines.Of(frame_.lines, frame_.rows, column,
                                                [this](const SampleColumn& c, const RowSegment& s) {
                                                    return frame_.CornersOf(c, s);
                                                })
                               : nullptr;
            for (std::uint32_t s = 0; column.regular && s < frame_.rows.segmentCount; ++s) {
                const RowSegment& segment = frame_.rows.segments[s];
                if (segment.r1 > segment.r0 &&
                    !columnWalk.Walk(lines[s], column.ix, segment.first, segment.end, visit)) {
                    return false;
                }
            }
            u = u + step;
        } while (pguWidthF_ > u);
        return true;
    }

    // The same samples where their order does not matter (every sample is counted): neighbouring
    // columns that read one input column between the same two grid columns go through each row
    // segment together (ColumnGroupWalk), their runs counted by visit.Rows(pguPixel, ix, rows) or
    // visit.Run as in Walk. Stops at the first false of either.
    template <class Visit> bool WalkInGroups(Visit& visit) const {
        const ColumnGroupWalk groupWalk(frame_);
        const float step = std::bit_cast<float>(kSampleStepBits);
        ColumnGroup group;
        float u = 0.0f;
        do {
            const SampleColumn column = MakeSampleColumn(frame_.in, u, pguWidthF_);
            if (!group.Takes(column)) {
                if (!groupWalk.Walk(group, visit)) {
                    return false;
                }
                group.count = 0;
            }
            // A column whose weight is not a number drops every sample.
            if (column.regular) {
                group.columns[group.count++] = column;
            }
            u = u + step;
        } while (pguWidthF_ > u);
        return groupWalk.Walk(group, visit);
    }

  private:
    WalkFrame frame_;
    float pguWidthF_;
};

} // namespace qor
