#pragma once

#include "warp/fast/axis_line.h"
#include "warp/fast/vector/lanes.h"
#include "warp/footprint/line_cursor.h"
#include "warp/footprint/rows_of_run.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace qor {

// The most members of a column group: neighbouring columns reading one input column between the
// same two grid columns (about as many as sample columns read one input column).
inline constexpr std::uint32_t kMostMembers = 32;

// One column of a column group (a member) through one row segment, row by row: its row line, where
// its current row starts, and its column line's cursor (its destination column there and the
// sample where that column next changes).
struct Member {
    const AxisLine* major = nullptr;
    LineCursor column;
    std::uint32_t start = 0;

    std::uint32_t Column() const { return column.Category(); }
    std::uint32_t ColumnChange() const { return column.Change(); }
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
    std::uint32_t ox[kMostMembers];
    std::uint32_t members[kMostMembers];
    std::uint32_t count = 0;
    bool sameStart = false;
    std::uint32_t nextChange = 0;

    void Find(const Member* all, std::uint32_t memberCount, std::uint32_t width) {
        count = 0;
        sameStart = true;
        nextChange = all[0].ColumnChange();
        for (std::uint32_t k = 0; k < memberCount; ++k) {
            sameStart = sameStart && all[k].start == all[0].start;
            nextChange = std::min(nextChange, all[k].ColumnChange());
            if (all[k].Column() < width) {
                Add(all[k].Column());
            }
        }
    }

    // One more member, in destination column `column`, after the members of the columns so far.
    void Add(std::uint32_t column) {
        if (count != 0 && ox[count - 1u] == column) {
            ++members[count - 1u];
        } else {
            ox[count] = column;
            members[count++] = 1;
        }
    }

    // Every member's row starting at sample j, its column moved on to that of j: Find where the
    // members start at one sample.
    void StartAllAt(Member* all, std::uint32_t memberCount, std::uint32_t width, std::uint32_t j) {
        count = 0;
        sameStart = true;
        nextChange = ~0u;
        for (std::uint32_t k = 0; k < memberCount; ++k) {
            Member& member = all[k];
            member.start = j;
            member.column.MoveTo(j);
            nextChange = std::min(nextChange, member.ColumnChange());
            if (member.Column() < width) {
                Add(member.Column());
            }
        }
    }

    // The members' rows start at different samples: no columns are known.
    void Apart() {
        count = 0;
        sameStart = false;
    }

    // The same samples of every member, to each destination column of row `row`.
    template <class Visit>
    bool Count(std::size_t row, std::size_t stride, std::uint32_t ix, const RowsOfRun& oneMember,
               Visit& visit) const {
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

// The members' row lines side by side, four to a vector (the last vector filled with the first
// member's), to test where they all leave a row in one pass; and their bound lines, of the
// members' least and greatest slope and offset.
struct MemberRowLines {
    alignas(16) float d[kMostMembers];
    alignas(16) float l[kMostMembers];
    std::uint32_t quads = 0;
    float scale = 0.0f;
    float leastD = 0.0f;
    float greatestD = 0.0f;
    float leastL = 0.0f;
    float greatestL = 0.0f;

    void Set(const Member* members, std::uint32_t memberCount) {
        quads = (memberCount + 3u) / 4u;
        scale = members[0].major->scale;
        leastD = greatestD = members[0].major->d;
        leastL = greatestL = members[0].major->l;
        for (std::uint32_t k = 0; k < 4u * quads; ++k) {
            const AxisLine& line = *members[k < memberCount ? k : 0].major;
            d[k] = line.d;
            l[k] = line.l;
            leastD = std::min(leastD, line.d);
            greatestD = std::max(greatestD, line.d);
            leastL = std::min(leastL, line.l);
            greatestL = std::max(greatestL, line.l);
        }
    }

    // No member's position at weight t lies below Lowest(t) or above Highest(t): each rounded
    // operation of (d x t + l) x scale is monotone in d (in its sign's way), l and the product
    // (scale is positive).
    float Lowest(float t) const { return ((t >= 0.0f ? leastD : greatestD) * t + leastL) * scale; }
    float Highest(float t) const {
        return ((t >= 0.0f ? greatestD : leastD) * t + greatestL) * scale;
    }

    // Whether every member's position is short of `target` at weight `before` and past it at
    // `at`, in the members' direction: each member leaves its row at that sample. Nearly always
    // the bound lines show it at once.
    bool AllLeave(float before, float at, float target, bool rising) const {
        if (rising ? Highest(before) < target && Lowest(at) >= target
                   : Lowest(before) >= target && Highest(at) < target) {
            return true;
        }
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

} // namespace qor
