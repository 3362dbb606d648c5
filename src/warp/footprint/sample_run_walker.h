#pragma once

#include "warp/fast/axis_line.h"
#include "warp/fast/cell_corners.h"
#include "warp/fast/group_lines.h"
#include "warp/fast/sample_lattice.h"
#include "warp/warp_inputs.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>

namespace qor {

// Samples of a PGU pixel from one input column, on input-row runs firstRun to lastRun (indices
// into SampleRows::inputRowRuns): onFirst on the first, onLast on the last (when it is another),
// and `members` times each run's length on those between: what `members` neighbouring columns add
// whose runs of samples all start on the first input-row run and all end on the last.
struct RowsOfRun {
    std::uint32_t firstRun;
    std::uint32_t lastRun;
    std::uint64_t onFirst;
    std::uint64_t onLast;
    std::uint32_t members;
};

// The input-row runs of samples first to end - 1 of one column.
inline RowsOfRun RowsOfSamples(const SampleRows& rows, std::uint32_t first, std::uint32_t end) {
    const std::uint32_t firstRun = rows.sampleRuns[first].run;
    const SampleRun last = rows.sampleRuns[end - 1u];
    if (last.run == firstRun) {
        return {firstRun, firstRun, end - first, 0, 1};
    }
    return {firstRun, last.run, rows.inputRowRuns[firstRun].end - first, last.place + 1u, 1};
}

// The destination columns x0 to x1 and rows y0 to y1 (categories: W or H beyond the PGU) that
// some samples of a row segment may reach.
struct DestinationBox {
    std::uint32_t x0;
    std::uint32_t x1;
    std::uint32_t y0;
    std::uint32_t y1;
};

// Every column of samples through every row segment, found run by run: within a row segment a
// column's destination column and row are each monotone in v (the fast engine's lines through the
// cell), so a destination once left never comes back and the samples of one column reaching a PGU
// pixel are one run. A run ends at the next category boundary of either line, each found from the
// line's linear estimate checked at the sample before and at the sample itself.
class SampleRunWalker {
  public:
    SampleRunWalker(const WarpInputs& inputs, const SampleRows& rows)
        : in_(inputs), rows_(rows),
          pguWidthF_(static_cast<float>(inputs.pguWidth)), frame_{ScaleOf(inputs.pguWidth),
                                                                  ScaleOf(inputs.pguHeight),
                                                                  inputs.pguWidth, inputs.pguHeight,
                                                                  rows.ty.get()} {}

    // Calls visit.Run(pguPixel, ix, first, end) for each run of samples first to end - 1 of a
    // column reading input column ix that reach PGU pixel pguPixel, in the warp's order (u, then
    // v), but for runs to pixels where visit.Passes(pguPixel) (a run would add nothing there)
    // and for row segments whose destinations lie where !visit.Reaches(box); stops at the first
    // false.
    template <class Visit> bool Walk(Visit& visit) const {
        const float step = std::bit_cast<float>(kSampleStepBits);
        float u = 0.0f;
        do {
            const SampleColumn column = MakeSampleColumn(in_, u, pguWidthF_);
            // A column whose weight is not a number drops every sample; so does a row segment.
            for (std::uint32_t s = 0; column.regular && s < rows_.segmentCount; ++s) {
                const RowSegment& segment = rows_.segments[s];
                if (segment.r1 > segment.r0) {
                    SegmentLines lines{};
                    MakeGroupLines(frame_, CornersOf(column, segment), segment, &column.tx, 1,
                                   &lines);
                    if (visit.Reaches(BoxOf(&lines, 1)) &&
                        !WalkLines(lines, column.ix, segment.first, segment.end, visit)) {
                        return false;
                    }
                }
            }
            u = u + step;
        } while (pguWidthF_ > u);
        return true;
    }

    // The same samples where their order does not matter (every sample is counted): neighbouring
    // columns that read one input column between the same two grid columns go through each row
    // segment together, destination row by destination row. In each row, the columns of one
    // destination column whose runs all start on one input-row run and all end on one are counted
    // by one visit.Rows(pguPixel, ix, rows); every other run by visit.Run as in Walk. Stops at the
    // first false of either.
    template <class Visit> bool WalkInGroups(Visit& visit) const {
        const float step = std::bit_cast<float>(kSampleStepBits);
        ColumnGroup group;
        float u = 0.0f;
        do {
            const SampleColumn column = MakeSampleColumn(in_, u, pguWidthF_);
            if (!group.Takes(column)) {
                if (!WalkGroup(group, visit)) {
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
        return WalkGroup(group, visit);
    }

  private:
    // Neighbouring regular columns reading one input column between the same two grid columns
    // (about as many as sample columns read one input column).
    struct ColumnGroup {
        static constexpr std::uint32_t kCapacity = 32;
        SampleColumn columns[kCapacity];
        std::uint32_t count = 0;

        bool Takes(const SampleColumn& column) const {
            return count == 0 || (count < kCapacity && column.ix == columns[0].ix &&
                                  column.c0 == columns[0].c0 && column.c1 == columns[0].c1);
        }
    };

    // Which way a column group goes through a row segment: across the destination rows (Y major),
    // or across the destination columns where its columns run along the PGU's rows (X major, a
    // picture turned a quarter). In the walk's code the major line's categories are
    // "rows" and the other's "columns"; pixel = row x majorStride + column x minorStride.
    struct GroupAxes {
        std::uint32_t majorOutside;
        std::uint32_t minorOutside;
        std::size_t majorStride;
        std::size_t minorStride;
    };

    // One column of a column group (a member) through one row segment, row by row: its two lines,
    // where its current row starts, its column there and the sample where that column next changes.
    struct Member {
        const AxisLine* major;
        const AxisLine* minor;
        std::uint32_t start;
        std::uint32_t ox;
        std::uint32_t passedX;
        std::uint32_t changeX;
    };

    // The members of one row that keep one destination column through it, side by side: how many,
    // the sums of their runs' starts and ends, and the lowest and highest of each.
    struct MembersTogether {
        std::uint32_t ox = 0;
        std::uint32_t members = 0;
        std::uint64_t starts = 0;
        std::uint64_t ends = 0;
        std::uint32_t lowestStart = 0;
        std::uint32_t highestStart = 0;
        std::uint32_t lowestEnd = 0;
        std::uint32_t highestEnd = 0;

        void Add(std::uint32_t start, std::uint32_t end) {
            if (members == 0) {
                lowestStart = highestStart = start;
                lowestEnd = highestEnd = end;
            }
            ++members;
            starts += start;
            ends += end;
            lowestStart = std::min(lowestStart, start);
            highestStart = std::max(highestStart, start);
            lowestEnd = std::min(lowestEnd, end);
            highestEnd = std::max(highestEnd, end);
        }
    };

    // The destination columns of a column group's members while none changes: how many members
    // each, whether every member's row starts at one sample, and the first sample where some
    // member's column changes.
    struct MemberColumns {
        std::uint32_t ox[ColumnGroup::kCapacity];
        std::uint32_t members[ColumnGroup::kCapacity];
        std::uint32_t count = 0;
        bool sameStart = false;
        std::uint32_t nextChange = 0;

        // Of the members that keep their column up to sample keptTo.
        void Find(const Member* all, std::uint32_t memberCount, std::uint32_t width,
                  std::uint32_t keptTo = 0) {
            count = 0;
            sameStart = true;
            nextChange = all[0].changeX;
            for (std::uint32_t k = 0; k < memberCount; ++k) {
                sameStart = sameStart && all[k].start == all[0].start;
                nextChange = std::min(nextChange, all[k].changeX);
                if (all[k].ox >= width || all[k].changeX < keptTo) {
                    continue;
                }
                if (count != 0 && ox[count - 1u] == all[k].ox) {
                    ++members[count - 1u];
                } else {
                    ox[count] = all[k].ox;
                    members[count++] = 1;
                }
            }
        }

        // The same samples of every member, to each destination column of row `row`.
        template <class Visit>
        bool Count(std::size_t row, std::size_t stride, std::uint32_t ix,
                   const RowsOfRun& oneMember, Visit& visit) const {
            for (std::uint32_t c = 0; c < count; ++c) {
                RowsOfRun rows = oneMember;
                rows.onFirst *= members[c];
                rows.onLast *= members[c];
                rows.members = members[c];
                if (!visit.Rows(row + ox[c] * stride, ix, rows)) {
                    return false;
                }
            }
            return true;
        }
    };

    template <class Visit> bool WalkGroup(const ColumnGroup& group, Visit& visit) const {
        float tx[ColumnGroup::kCapacity];
        for (std::uint32_t k = 0; k < group.count; ++k) {
            tx[k] = group.columns[k].tx;
        }
        for (std::uint32_t s = 0; group.count != 0 && s < rows_.segmentCount; ++s) {
            const RowSegment& segment = rows_.segments[s];
            if (segment.r1 > segment.r0 && !GroupSegment(group, tx, segment, visit)) {
                return false;
            }
        }
        return true;
    }

    template <class Visit>
    bool GroupSegment(const ColumnGroup& group, const float* tx, const RowSegment& segment,
                      Visit& visit) const {
        const std::uint32_t first = segment.first;
        const std::uint32_t end = segment.end;
        const std::uint32_t ix = group.columns[0].ix;
        SegmentLines lines[ColumnGroup::kCapacity];
        MakeGroupLines(frame_, CornersOf(group.columns[0], segment), segment, tx, group.count,
                       lines);
        if (!visit.Reaches(BoxOf(lines, group.count))) {
            return true;
        }
        // The members that go row by row together: inside the PGU somewhere, rows in the first such
        // member's direction, fewer boundaries than samples. The others go on their own.
        Member members[ColumnGroup::kCapacity];
        std::uint32_t memberCount = 0;
        bool rising = true;
        bool majorY = true;
        for (std::uint32_t k = 0; k < group.count; ++k) {
            if (Outside(lines[k])) {
                continue;
            }
            if (memberCount == 0) {
                majorY = lines[k].y.changes >= lines[k].x.changes;
                rising = (majorY ? lines[k].y : lines[k].x).rising;
            }
            const AxisLine& major = majorY ? lines[k].y : lines[k].x;
            const AxisLine& minor = majorY ? lines[k].x : lines[k].y;
            if (major.rising != rising ||
                major.changes + std::uint64_t{minor.changes} >= end - first) {
                if (!WalkLines(lines[k], ix, first, end, visit)) {
                    return false;
                }
                continue;
            }
            members[memberCount++] = {
                &major, &minor,
                first,  minor.firstCategory,
                0,      minor.changes != 0 ? Boundary(minor, ty(), first, end, 1) : end};
        }
        if (memberCount == 0) {
            return true;
        }
        const GroupAxes axes = AxesOf(majorY);
        // The rows the members cross inside the PGU, in their direction: rising from the lowest
        // first row, falling from the highest (or H - 1).
        std::uint32_t y = members[0].major->firstCategory;
        std::uint32_t lastY = LastRow(*members[0].major);
        for (std::uint32_t k = 1; k < memberCount; ++k) {
            const AxisLine& lineY = *members[k].major;
            y = rising ? std::min(y, lineY.firstCategory) : std::max(y, lineY.firstCategory);
            lastY = rising ? std::max(lastY, LastRow(lineY)) : std::min(lastY, LastRow(lineY));
        }
        if (rising) {
            lastY = std::min(lastY, axes.majorOutside - 1u);
        } else {
            y = std::min(y, axes.majorOutside - 1u);
            for (std::uint32_t k = 0; k < memberCount; ++k) {
                members[k].start = StartOfRow(*members[k].major, first, end, y);
                MoveColumnTo(members[k], first, end, members[k].start);
            }
        }
        // A member inside the PGU has a row inside it.
        assert(rising ? y <= lastY : y >= lastY);
        MemberColumns columns;
        columns.Find(members, memberCount, axes.minorOutside);
        MemberRowLines rowLines;
        rowLines.Set(members, memberCount);
        for (;;) {
            const bool lastRow = y == lastY;
            // Nearly always every member starts the row where the first does and leaves it where
            // the first does: one visit per destination column, besides the members whose column
            // changes within the row, piece by piece.
            const std::uint32_t rowEnd =
                lastRow && !rising
                    ? end
                    : StartOfRow(*members[0].major, first, end, rising ? y + 1u : y - 1u);
            if (columns.sameStart &&
                ((lastRow && !rising) ||
                 AllLeaveAt(rowLines, first, end, rowEnd, rising ? y + 1u : y - 1u, rising))) {
                if (!RowOfOneStart(members, memberCount, columns, axes, ix, first, end, y, rowEnd,
                                   visit)) {
                    return false;
                }
            } else {
                if (!GroupRow(members, memberCount, axes, ix, first, end, y, lastRow, visit)) {
                    return false;
                }
                columns.Find(members, memberCount, axes.minorOutside);
            }
            if (lastRow) {
                return true;
            }
            y = rising ? y + 1u : y - 1u;
        }
    }

    // Row y where every member starts at one sample and leaves at rowEnd: the members of each
    // destination column counted at once, those whose column changes within the row piece by
    // piece.
    template <class Visit>
    bool RowOfOneStart(Member* members, std::uint32_t memberCount, MemberColumns& columns,
                       const GroupAxes& axes, std::uint32_t ix, std::uint32_t first,
                       std::uint32_t end, std::uint32_t y, std::uint32_t rowEnd,
                       Visit& visit) const {
        const std::uint32_t start = members[0].start;
        const std::size_t row = std::size_t{y} * axes.majorStride;
        const RowsOfRun oneMember =
            rowEnd > start ? RowsOfSamples(rows_, start, rowEnd) : RowsOfRun{};
        bool fits = true;
        if (columns.nextChange < rowEnd) {
            // A column changes after the members' start, so the row has samples.
            assert(rowEnd > start);
            MemberColumns staying;
            staying.Find(members, memberCount, axes.minorOutside, rowEnd);
            for (std::uint32_t k = 0; k < memberCount; ++k) {
                if (members[k].changeX < rowEnd) {
                    fits = RowPieceByPiece(members[k], axes, ix, first, end, row, rowEnd, visit) &&
                           fits;
                }
            }
            fits = staying.Count(row, axes.minorStride, ix, oneMember, visit) && fits;
        } else if (rowEnd > start) {
            fits = columns.Count(row, axes.minorStride, ix, oneMember, visit);
        }
        for (std::uint32_t k = 0; k < memberCount; ++k) {
            members[k].start = rowEnd;
        }
        if (columns.nextChange <= rowEnd && rowEnd < end) {
            for (std::uint32_t k = 0; k < memberCount; ++k) {
                MoveColumnTo(members[k], first, end, rowEnd);
            }
            columns.Find(members, memberCount, axes.minorOutside);
        }
        return fits;
    }

    // The members' row lines side by side, four to a vector (the last vector filled with the first
    // member's), to test where they all leave a row in one pass.
    struct MemberRowLines {
        alignas(16) float d[ColumnGroup::kCapacity];
        alignas(16) float l[ColumnGroup::kCapacity];
        std::uint32_t quads = 0;
        float scale = 0.0f;

        void Set(const Member* members, std::uint32_t memberCount) {
            quads = (memberCount + 3u) / 4u;
            scale = members[0].major->scale;
            for (std::uint32_t k = 0; k < 4u * quads; ++k) {
                const AxisLine& line = *members[k < memberCount ? k : 0].major;
                d[k] = line.d;
                l[k] = line.l;
            }
        }

        // Whether every member's position is short of `target` at weight `before` and past it at
        // `at`, in the members' direction: each member leaves its row at that sample.
        bool AllLeave(float before, float at, float target, bool rising) const {
            const lanes::Float4 t = lanes::SplatFloat(target);
            const lanes::Float4 factor = lanes::SplatFloat(scale);
            const lanes::Float4 tBefore = lanes::SplatFloat(before);
            const lanes::Float4 tAt = lanes::SplatFloat(at);
            lanes::Int4 fails = lanes::Zero();
            for (std::uint32_t q = 0; q < quads; ++q) {
                const lanes::Float4 slope = lanes::LoadFloats(d + 4u * q);
                const lanes::Float4 offset = lanes::LoadFloats(l + 4u * q);
                const lanes::Float4 zBefore =
                    lanes::Multiply(lanes::Add(lanes::Multiply(slope, tBefore), offset), factor);
                const lanes::Float4 zAt =
                    lanes::Multiply(lanes::Add(lanes::Multiply(slope, tAt), offset), factor);
                // Positions are finite: a not-a-number weight drops the whole column.
                fails = lanes::Or(
                    fails, rising ? lanes::Or(lanes::AtLeast(zBefore, t), lanes::LessThan(zAt, t))
                                  : lanes::Or(lanes::LessThan(zBefore, t), lanes::AtLeast(zAt, t)));
            }
            return lanes::AllZero(fails);
        }
    };

    // Whether every member leaves its row at sample rowEnd for row `next`: its position short of
    // the boundary at the sample before, past it at rowEnd.
    bool AllLeaveAt(const MemberRowLines& lines, std::uint32_t first, std::uint32_t end,
                    std::uint32_t rowEnd, std::uint32_t next, bool rising) const {
        if (rowEnd == end || rowEnd == first) {
            return false;
        }
        const float target = static_cast<float>(next) + (rising ? -0.5f : 0.5f);
        return lines.AllLeave(ty()[rowEnd - 1u], ty()[rowEnd], target, rising);
    }

    // Row y of every member. Members keeping one destination column through the row are taken
    // together while they come one after another.
    template <class Visit>
    bool GroupRow(Member* members, std::uint32_t memberCount, const GroupAxes& axes,
                  std::uint32_t ix, std::uint32_t first, std::uint32_t end, std::uint32_t y,
                  bool lastRow, Visit& visit) const {
        std::uint32_t rowEnds[ColumnGroup::kCapacity];
        bool joined[ColumnGroup::kCapacity];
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
                return visit.Rows(row + ox * axes.minorStride, ix, counted);
            }
            // Not on common input-row runs: each member on its own.
            bool fits = true;
            for (std::uint32_t k = firstJoined; k < upTo; ++k) {
                if (joined[k]) {
                    fits =
                        visit.Run(row + ox * axes.minorStride, ix, members[k].start, rowEnds[k]) &&
                        fits;
                }
            }
            return fits;
        };
        bool fits = true;
        for (std::uint32_t k = 0; k < memberCount; ++k) {
            Member& member = members[k];
            const AxisLine& lineY = *member.major;
            // Past the last row rising, the line leaves the PGU (or the segment ends); falling, the
            // segment ends.
            const std::uint32_t rowEnd =
                lastRow && !lineY.rising
                    ? end
                    : StartOfRow(lineY, first, end, lineY.rising ? y + 1u : y - 1u);
            rowEnds[k] = rowEnd;
            joined[k] =
                rowEnd > member.start && member.changeX >= rowEnd && member.ox < axes.minorOutside;
            if (joined[k]) {
                if (together.members != 0 && together.ox != member.ox) {
                    fits = flush(k) && fits;
                }
                if (together.members == 0) {
                    together.ox = member.ox;
                    firstJoined = k;
                }
                together.Add(member.start, rowEnd);
            } else if (rowEnd > member.start) {
                fits = RowPieceByPiece(member, axes, ix, first, end, row, rowEnd, visit) && fits;
            }
        }
        fits = flush(memberCount) && fits;
        for (std::uint32_t k = 0; k < memberCount; ++k) {
            members[k].start = rowEnds[k];
            MoveColumnTo(members[k], first, end, rowEnds[k]);
        }
        return fits;
    }

    // A member's row whose destination column changes within it (or lies outside the PGU).
    template <class Visit>
    bool RowPieceByPiece(Member& member, const GroupAxes& axes, std::uint32_t ix,
                         std::uint32_t first, std::uint32_t end, std::size_t row,
                         std::uint32_t rowEnd, Visit& visit) const {
        std::uint32_t j = member.start;
        for (;;) {
            const std::uint32_t pieceEnd = std::min(member.changeX, rowEnd);
            if (pieceEnd > j && member.ox < axes.minorOutside &&
                !visit.Run(row + member.ox * axes.minorStride, ix, j, pieceEnd)) {
                return false;
            }
            if (pieceEnd == rowEnd) {
                return true;
            }
            j = pieceEnd;
            MoveColumnTo(member, first, end, j);
        }
    }

    // The input rows of members whose runs all start on one input-row run and all end on one;
    // false where they do not.
    bool SharedInputRows(const MembersTogether& together, RowsOfRun& counted) const {
        const std::uint32_t firstRun = rows_.sampleRuns[together.lowestStart].run;
        const std::uint32_t lastRun = rows_.sampleRuns[together.highestEnd - 1u].run;
        if (rows_.sampleRuns[together.highestStart].run != firstRun ||
            rows_.sampleRuns[together.lowestEnd - 1u].run != lastRun) {
            return false;
        }
        counted = {firstRun, lastRun, together.ends - together.starts, 0, together.members};
        if (lastRun != firstRun) {
            // Each member from its start to the end of the first run, and from the start of the
            // last run (the end of the one before) to its end.
            counted.onFirst = std::uint64_t{together.members} * rows_.inputRowRuns[firstRun].end -
                              together.starts;
            counted.onLast = together.ends -
                             std::uint64_t{together.members} * rows_.inputRowRuns[lastRun - 1u].end;
        }
        return true;
    }

    // The first sample of the segment [first, end) in row y or past it, in the line's direction.
    std::uint32_t StartOfRow(const AxisLine& line, std::uint32_t first, std::uint32_t end,
                             std::uint32_t y) const {
        if (line.rising ? y <= line.firstCategory : y >= line.firstCategory) {
            return first;
        }
        if (line.rising ? y > LastRow(line) : y < LastRow(line)) {
            return end;
        }
        return Boundary(line, ty(), first, end,
                        line.rising ? y - line.firstCategory : line.firstCategory - y);
    }

    static std::uint32_t LastRow(const AxisLine& line) { return line.CategoryAfter(line.changes); }

    // The member's destination column at sample j and where it next changes.
    void MoveColumnTo(Member& member, std::uint32_t first, std::uint32_t end,
                      std::uint32_t j) const {
        const AxisLine& lineX = *member.minor;
        while (member.changeX <= j && member.changeX < end) {
            member.ox = lineX.CategoryAfter(++member.passedX);
            member.changeX = member.passedX < lineX.changes
                                 ? Boundary(lineX, ty(), first, end, member.passedX + 1u)
                                 : end;
        }
    }

    // Where the lines of `count` columns through one row segment may take its samples.
    static DestinationBox BoxOf(const SegmentLines* lines, std::uint32_t count) {
        DestinationBox box{~0u, 0, ~0u, 0};
        for (std::uint32_t k = 0; k < count; ++k) {
            const std::uint32_t xFirst = lines[k].x.firstCategory;
            const std::uint32_t xLast = LastRow(lines[k].x);
            const std::uint32_t yFirst = lines[k].y.firstCategory;
            const std::uint32_t yLast = LastRow(lines[k].y);
            box = {std::min({box.x0, xFirst, xLast}), std::max({box.x1, xFirst, xLast}),
                   std::min({box.y0, yFirst, yLast}), std::max({box.y1, yFirst, yLast})};
        }
        return box;
    }

    bool Outside(const SegmentLines& lines) const {
        return (lines.x.changes == 0 && lines.x.firstCategory == in_.pguWidth) ||
               (lines.y.changes == 0 && lines.y.firstCategory == in_.pguHeight);
    }

    // One column through one row segment [first, end), run by run, across the rows of the line
    // that crosses more categories (GroupAxes: the destination rows, or the columns where the
    // column runs along the PGU's rows).
    template <class Visit>
    bool WalkLines(const SegmentLines& lines, std::uint32_t ix, std::uint32_t first,
                   std::uint32_t end, Visit& visit) const {
        if (Outside(lines)) {
            return true;
        }
        if (lines.x.changes + std::uint64_t{lines.y.changes} >= end - first) {
            return SampleBySample(lines.x, lines.y, ix, first, end, visit);
        }
        const bool majorY = lines.y.changes >= lines.x.changes;
        const AxisLine& major = majorY ? lines.y : lines.x;
        const AxisLine& minor = majorY ? lines.x : lines.y;
        const GroupAxes axes = AxesOf(majorY);
        // The next boundary of each line past sample j, and the categories before it.
        std::uint32_t passedColumns = 0;
        std::uint32_t passedRows = 0;
        std::uint32_t column = minor.firstCategory;
        std::uint32_t row = major.firstCategory;
        std::uint32_t changeColumn =
            minor.changes != 0 ? Boundary(minor, ty(), first, end, 1) : end;
        std::uint32_t changeRow = major.changes != 0 ? Boundary(major, ty(), first, end, 1) : end;
        // On past the next boundary of the minor line (a column) or of the major one (a row).
        const auto nextColumn = [&] {
            column = minor.CategoryAfter(++passedColumns);
            changeColumn = passedColumns < minor.changes
                               ? Boundary(minor, ty(), first, end, passedColumns + 1u)
                               : end;
        };
        const auto rowBoundaryAfter = [&] {
            return passedRows < major.changes ? Boundary(major, ty(), first, end, passedRows + 1u)
                                              : end;
        };
        std::uint32_t j = first;
        for (;;) {
            // Runs that would add nothing are passed over: where the column lies outside the
            // PGU, and the rows of pixels that take no more samples.
            const std::uint32_t passTo =
                PassOver(major, axes, column, row, j, changeColumn, first, end, visit);
            if (passTo > j) {
                j = passTo;
                if (j == end) {
                    return true;
                }
                while (changeColumn <= j) {
                    nextColumn();
                }
                row = major.Category(major.At(ty()[j]));
                passedRows = major.rising ? row - major.firstCategory : major.firstCategory - row;
                changeRow = rowBoundaryAfter();
                continue;
            }
            const std::uint32_t runEnd = std::min(changeColumn, changeRow);
            if (runEnd > j && column < axes.minorOutside && row < axes.majorOutside &&
                !visit.Run(row * axes.majorStride + column * axes.minorStride, ix, j, runEnd)) {
                return false;
            }
            if (runEnd == end) {
                return true;
            }
            j = runEnd;
            // A line may pass several boundaries at one sample (it jumps a category).
            while (changeColumn == j) {
                nextColumn();
            }
            while (changeRow == j) {
                row = major.CategoryAfter(++passedRows);
                changeRow = rowBoundaryAfter();
            }
        }
    }

    GroupAxes AxesOf(bool majorY) const {
        return majorY ? GroupAxes{in_.pguHeight, in_.pguWidth, in_.pguWidth, 1}
                      : GroupAxes{in_.pguWidth, in_.pguHeight, 1, in_.pguWidth};
    }

    // Where the walk of a column from sample j (in `column`, `row`, the column kept up to
    // pieceEnd) goes on when the runs from j add nothing: pieceEnd where the column lies outside
    // the PGU, the start of the first row whose pixel still takes samples where the pixel at
    // `row` takes none (pieceEnd where no row up to the piece's last does); j otherwise.
    template <class Visit>
    std::uint32_t PassOver(const AxisLine& major, const GroupAxes& axes, std::uint32_t column,
                           std::uint32_t row, std::uint32_t j, std::uint32_t pieceEnd,
                           std::uint32_t first, std::uint32_t end, Visit& visit) const {
        if (column >= axes.minorOutside) {
            return pieceEnd;
        }
        const std::size_t columnAt = column * axes.minorStride;
        if (row >= axes.majorOutside || !visit.Passes(row * axes.majorStride + columnAt)) {
            return j;
        }
        const std::uint32_t lastRow = major.Category(major.At(ty()[pieceEnd - 1u]));
        std::uint32_t y = row;
        while (y != lastRow) {
            y = major.rising ? y + 1u : y - 1u;
            if (y >= axes.majorOutside) {
                return pieceEnd; // rising out of the PGU
            }
            if (!visit.Passes(y * axes.majorStride + columnAt)) {
                return StartOfRow(major, first, end, y);
            }
        }
        return pieceEnd;
    }

    // A segment crossing more pixels than it has samples: each sample's destination on its own,
    // samples with one destination taken together.
    template <class Visit>
    bool SampleBySample(const AxisLine& lineX, const AxisLine& lineY, std::uint32_t ix,
                        std::uint32_t first, std::uint32_t end, Visit& visit) const {
        const auto destination = [&](std::uint32_t j) {
            const std::uint32_t ox = lineX.Category(lineX.At(ty()[j]));
            const std::uint32_t oy = lineY.Category(lineY.At(ty()[j]));
            return ox < in_.pguWidth && oy < in_.pguHeight ? std::size_t{oy} * in_.pguWidth + ox
                                                           : kOutside;
        };
        std::size_t here = destination(first);
        std::uint32_t runStart = first;
        for (std::uint32_t j = first + 1u; j <= end; ++j) {
            const std::size_t next = j < end ? destination(j) : kOutside;
            if (j < end && next == here) {
                continue;
            }
            if (here != kOutside && !visit.Run(here, ix, runStart, j)) {
                return false;
            }
            here = next;
            runStart = j;
        }
        return true;
    }

    CellCorners CornersOf(const SampleColumn& column, const RowSegment& segment) const {
        const auto point = [&](std::uint32_t r, std::uint32_t c) {
            const std::uint32_t index = 2u * (r * in_.gridColumns + c);
            return GridPoint{static_cast<float>(in_.grid[index]),
                             static_cast<float>(in_.grid[index + 1])};
        };
        return {point(segment.r0, column.c0), point(segment.r0, column.c1),
                point(segment.r1, column.c0), point(segment.r1, column.c1)};
    }

    const float* ty() const { return rows_.ty.get(); }

    static constexpr std::size_t kOutside = ~std::size_t{0};

    const WarpInputs& in_;
    const SampleRows& rows_;
    float pguWidthF_;
    LineFrame frame_;
};

// Calls take(iy, samples) for each input row of `rows`, as many samples as its share.
template <class Take> void TakeRows(const SampleRows& samples, const RowsOfRun& rows, Take& take) {
    const InputRowRun* runs = samples.inputRowRuns.get();
    if (rows.lastRun == rows.firstRun) {
        take(runs[rows.firstRun].iy, rows.onFirst);
        return;
    }
    take(runs[rows.firstRun].iy, rows.onFirst);
    for (std::uint32_t run = rows.firstRun + 1u; run < rows.lastRun; ++run) {
        take(runs[run].iy, std::uint64_t{rows.members} * (runs[run].end - runs[run - 1u].end));
    }
    take(runs[rows.lastRun].iy, rows.onLast);
}

} // namespace qor
