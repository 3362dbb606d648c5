#pragma once

#include "warp/fast/group_lines.h"
#include "warp/fast/sample_lattice.h"
#include "warp/footprint/column_walk.h"
#include "warp/footprint/group_members.h"
#include "warp/footprint/rows_of_run.h"
#include "warp/footprint/walk_frame.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>

namespace qor {

// Neighbouring regular columns reading one input column between the same two grid columns.
struct ColumnGroup {
    SampleColumn columns[kMostMembers];
    std::uint32_t count = 0;

    bool Takes(const SampleColumn& column) const {
        return count == 0 || (count < kMostMembers && column.ix == columns[0].ix &&
                              column.c0 == columns[0].c0 && column.c1 == columns[0].c1);
    }
};

// The members of a column group that go through one row segment [first, end) together, row by
// row: inside the PGU somewhere, their rows in one direction, fewer boundaries than samples.
struct GroupInSegment {
    std::uint32_t first;
    std::uint32_t end;
    std::uint32_t ix;
    SearchedSegment searched; // [first, end)
    Member members[kMostMembers];
    std::uint32_t count = 0;
    bool rising = true;
    bool majorY = true;
};

// A column group through every row segment, where the order of the samples does not matter:
// destination row by destination row (or, where the members' lines cross more destination
// columns than rows, column by column). In each row, the members of one destination column whose
// runs all start on one input-row run and all end on one are counted by one
// visit.Rows(pguPixel, ix, rows); every other run by visit.Run(pguPixel, ix, first, end).
class ColumnGroupWalk {
  public:
    explicit ColumnGroupWalk(const WalkFrame& frame) : frame_(frame), columnWalk_(frame) {}

    // Stops at the first false of either visit.
    template <class Visit> bool Walk(const ColumnGroup& group, Visit& visit) const {
        float tx[kMostMembers];
        for (std::uint32_t k = 0; k < group.count; ++k) {
            tx[k] = group.columns[k].tx;
        }
        for (std::uint32_t s = 0; group.count != 0 && s < frame_.rows.segmentCount; ++s) {
            const RowSegment& segment = frame_.rows.segments[s];
            if (segment.r1 > segment.r0 && !Segment(group, tx, segment, visit)) {
                return false;
            }
        }
        return true;
    }

  private:
    template <class Visit>
    bool Segment(const ColumnGroup& group, const float* tx, const RowSegment& segment,
                 Visit& visit) const {
        SegmentLines lines[kMostMembers];
        MakeGroupLines(frame_.lines, frame_.CornersOf(group.columns[0], segment), segment, tx,
                       group.count, lines);
        GroupInSegment inSegment{
            segment.first, segment.end, group.columns[0].ix, {segment.first, segment.end}, {}};
        if (!Join(lines, group.count, inSegment, visit)) {
            return false;
        }
        return inSegment.count == 0 || Rows(inSegment, visit);
    }

    // The members that go row by row together, in the first such member's direction; the others
    // go on their own.
    template <class Visit>
    bool Join(const SegmentLines* lines, std::uint32_t columns, GroupInSegment& group,
              Visit& visit) const {
        for (std::uint32_t k = 0; k < columns; ++k) {
            if (frame_.Outside(lines[k])) {
                continue;
            }
            if (group.count == 0) {
                group.majorY = lines[k].y.changes >= lines[k].x.changes;
                group.rising = (group.majorY ? lines[k].y : lines[k].x).rising;
            }
            const AxisLine& major = group.majorY ? lines[k].y : lines[k].x;
            const AxisLine& minor = group.majorY ? lines[k].x : lines[k].y;
            if (major.rising != group.rising ||
                major.changes + std::uint64_t{minor.changes} >= group.end - group.first) {
                if (!columnWalk_.Walk(lines[k], group.ix, group.first, group.end, visit)) {
                    return false;
                }
                continue;
            }
            group.members[group.count++] = {
                &major, LineCursor(minor, frame_.ty(), group.first, group.end), group.first};
        }
        return true;
    }

    // The rows the members cross inside the PGU, y to lastY in their direction: rising from the
    // lowest first row, falling from the highest (or H - 1), where every member's row starts.
    void RowsCrossed(GroupInSegment& group, const WalkAxes& axes, std::uint32_t& y,
                     std::uint32_t& lastY) const {
        y = group.members[0].major->firstCategory;
        lastY = WalkFrame::LastRow(*group.members[0].major);
        for (std::uint32_t k = 1; k < group.count; ++k) {
            const AxisLine& lineY = *group.members[k].major;
            y = group.rising ? std::min(y, lineY.firstCategory) : std::max(y, lineY.firstCategory);
            lastY = group.rising ? std::max(lastY, WalkFrame::LastRow(lineY))
                                 : std::min(lastY, WalkFrame::LastRow(lineY));
        }
        if (group.rising) {
            lastY = std::min(lastY, axes.majorOutside - 1u);
        } else {
            y = std::min(y, axes.majorOutside - 1u);
            for (std::uint32_t k = 0; k < group.count; ++k) {
                Member& member = group.members[k];
                member.start = frame_.StartOfRow(*member.major, group.searched, y);
                member.column.MoveTo(member.start);
            }
        }
        // A member inside the PGU has a row inside it.
        assert(group.rising ? y <= lastY : y >= lastY);
    }

    // Row after row. Nearly always every member starts the row where the first does and leaves
    // it where the first does: one visit per destination column, besides the members whose
    // column changes within the row, piece by piece; other rows member by member.
    template <class Visit> bool Rows(GroupInSegment& group, Visit& visit) const {
        const WalkAxes axes = frame_.AxesOf(group.majorY);
        std::uint32_t y = 0;
        std::uint32_t lastY = 0;
        RowsCrossed(group, axes, y, lastY);
        MemberColumns columns;
        columns.Find(group.members, group.count, axes.minorOutside);
        MemberRowLines rowLines;
        rowLines.Set(group.members, group.count);
        for (;;) {
            const bool lastRow = y == lastY;
            const std::uint32_t next = group.rising ? y + 1u : y - 1u;
            const std::uint32_t rowEnd =
                lastRow && !group.rising
                    ? group.end
                    : frame_.StartOfRow(*group.members[0].major, group.searched, next);
            if (columns.sameStart &&
                ((lastRow && !group.rising) || AllLeaveAt(rowLines, group, rowEnd, next))) {
                if (!RowOfOneStart(group, columns, axes, y, rowEnd, visit)) {
                    return false;
                }
            } else {
                bool sameStart = false;
                if (!RowMemberByMember(group, axes, y, lastRow, sameStart, visit)) {
                    return false;
                }
                // Where the members part, the next row goes member by member too, without their
                // columns.
                if (sameStart) {
                    columns.Find(group.members, group.count, axes.minorOutside);
                } else {
                    columns.Apart();
                }
            }
            if (lastRow) {
                return true;
            }
            y = next;
        }
    }

    // Whether every member leaves its row at sample rowEnd for row `next`: its position short of
    // the boundary at the sample before, past it at rowEnd.
    bool AllLeaveAt(const MemberRowLines& lines, const GroupInSegment& group, std::uint32_t rowEnd,
                    std::uint32_t next) const {
        if (rowEnd == group.end || rowEnd == group.first) {
            return false;
        }
        const float target = static_cast<float>(next) + (group.rising ? -0.5f : 0.5f);
        return lines.AllLeave(frame_.ty()[rowEnd - 1u], frame_.ty()[rowEnd], target, group.rising);
    }

    // Row y where every member starts at one sample and leaves at rowEnd: the members of each
    // destination column counted at once, those whose column changes within the row piece by
    // piece.
    template <class Visit>
    bool RowOfOneStart(GroupInSegment& group, MemberColumns& columns, const WalkAxes& axes,
                       std::uint32_t y, std::uint32_t rowEnd, Visit& visit) const {
        const std::uint32_t start = group.members[0].start;
        const std::size_t row = std::size_t{y} * axes.majorStride;
        const RowsOfRun oneMember =
            rowEnd > start ? RowsOfSamples(frame_.rows, start, rowEnd) : RowsOfRun{};
        bool fits = true;
        if (columns.nextChange < rowEnd) {
            // A column changes after the members' start, so the row has samples.
            assert(rowEnd > start);
            // In one pass: the members whose column changes, piece by piece; the others by
            // their columns.
            MemberColumns staying;
            for (std::uint32_t k = 0; k < group.count; ++k) {
                Member& member = group.members[k];
                if (member.ColumnChange() < rowEnd) {
                    fits = RowPieceByPiece(member, group, axes, row, rowEnd, visit) && fits;
                } else if (member.Column() < axes.minorOutside) {
                    staying.Add(member.Column());
                }
            }
            fits = staying.Count(row, axes.minorStride, group.ix, oneMember, visit) && fits;
        } else if (rowEnd > start) {
            fits = columns.Count(row, axes.minorStride, group.ix, oneMember, visit);
        }
        if (columns.nextChange <= rowEnd && rowEnd < group.end) {
            columns.StartAllAt(group.members, group.count, axes.minorOutside, rowEnd);
        } else {
            for (std::uint32_t k = 0; k < group.count; ++k) {
                group.members[k].start = rowEnd;
            }
        }
        return fits;
    }

    // Row y of every member. Members keeping one destination column through the row are taken
    // together while they come one after another. sameStart: whether every member's next row
    // starts at one sample.
    template <class Visit>
    bool RowMemberByMember(GroupInSegment& group, const WalkAxes& axes, std::uint32_t y,
                           bool lastRow, bool& sameStart, Visit& visit) const {
        std::uint32_t rowEnds[kMostMembers];
        bool joined[kMostMembers];
        MembersTogether together;
        std::uint32_t firstJoined = 0;
        const std::size_t row = std::size_t{y} * axes.majorStride;
        const auto flush = [&](std::uint32_t upTo) {
            RowsOfRun counted{};
            if (together.members == 0) {
                return true;
            }
            const std::uint32_t ox = together.ox;
            const bool common = SharedInputRows(together, counted);
            together = MembersTogether{};
            if (common) {
                return visit.Rows(row + ox * axes.minorStride, group.ix, counted);
            }
            // Not on common input-row runs: each member on its own.
            bool fits = true;
            for (std::uint32_t k = firstJoined; k < upTo; ++k) {
                if (joined[k]) {
                    fits = visit.Run(row + ox * axes.minorStride, group.ix, group.members[k].start,
                                     rowEnds[k]) &&
                           fits;
                }
            }
            return fits;
        };
        bool fits = true;
        for (std::uint32_t k = 0; k < group.count; ++k) {
            Member& member = group.members[k];
            const AxisLine& lineY = *member.major;
            // Past the last row rising, the line leaves the PGU (or the segment ends); falling, the
            // segment ends.
            const std::uint32_t rowEnd =
                lastRow && !lineY.rising
                    ? group.end
                    : frame_.StartOfRow(lineY, group.searched, lineY.rising ? y + 1u : y - 1u);
            rowEnds[k] = rowEnd;
            joined[k] = rowEnd > member.start && member.ColumnChange() >= rowEnd &&
                        member.Column() < axes.minorOutside;
            if (joined[k]) {
                if (together.members != 0 && together.ox != member.Column()) {
                    fits = flush(k) && fits;
                }
                if (together.members == 0) {
                    together.ox = member.Column();
                    firstJoined = k;
                }
                together.Add(member.start, rowEnd);
            } else if (rowEnd > member.start) {
                fits = RowPieceByPiece(member, group, axes, row, rowEnd, visit) && fits;
            }
        }
        fits = flush(group.count) && fits;
        sameStart = true;
        for (std::uint32_t k = 0; k < group.count; ++k) {
            group.members[k].start = rowEnds[k];
            group.members[k].column.MoveTo(rowEnds[k]);
            sameStart = sameStart && rowEnds[k] == rowEnds[0];
        }
        return fits;
    }

    // A member's row whose destination column changes within it (or lies outside the PGU).
    template <class Visit>
    bool RowPieceByPiece(Member& member, const GroupInSegment& group, const WalkAxes& axes,
                         std::size_t row, std::uint32_t rowEnd, Visit& visit) const {
        std::uint32_t j = member.start;
        for (;;) {
            const std::uint32_t pieceEnd = std::min(member.ColumnChange(), rowEnd);
            if (pieceEnd > j && member.Column() < axes.minorOutside &&
                !visit.Run(row + member.Column() * axes.minorStride, group.ix, j, pieceEnd)) {
                return false;
            }
            if (pieceEnd == rowEnd) {
                return true;
            }
            j = pieceEnd;
            member.column.MoveTo(j);
        }
    }

    // The input rows of members whose runs all start on one input-row run and all end on one;
    // false where they do not.
    bool SharedInputRows(const MembersTogether& together, RowsOfRun& counted) const {
        const SampleRows& rows = frame_.rows;
        const std::uint32_t firstRun = rows.sampleRuns[together.lowestStart].run;
        const std::uint32_t lastRun = rows.sampleRuns[together.highestEnd - 1u].run;
        if (rows.sampleRuns[together.highestStart].run != firstRun ||
            rows.sampleRuns[together.lowestEnd - 1u].run != lastRun) {
            return false;
        }
        counted = {firstRun, lastRun, together.ends - together.starts, 0, together.members};
        if (lastRun != firstRun) {
            // Each member from its start to the end of the first run, and from the start of the
            // last run (the end of the one before) to its end.
            counted.onFirst =
                std::uint64_t{together.members} * rows.inputRowRuns[firstRun].end - together.starts;
            counted.onLast = together.ends -
                             std::uint64_t{together.members} * rows.inputRowRuns[lastRun - 1u].end;
        }
        return true;
    }

    const WalkFrame& frame_;
    ColumnWalk columnWalk_;
};

} // namespace qor
