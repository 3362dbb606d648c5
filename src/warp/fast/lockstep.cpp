#include "warp/fast/lockstep.h"

#include "warp/inlining.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cmath>
#include <iterator>

namespace qor {
namespace {

constexpr std::uint32_t kVectors = (kLockstepMembers + 3u) / 4u;
constexpr std::uint32_t kPaddedLanes = 4u * kVectors;
// Destination columns a group's members may spread over within one stretch (a few cells of the
// benchmark's grid reach 8 over a whole cell; where they reach more, the cell goes in stretches).
constexpr std::uint32_t kSlots = 16;
// Column changes of all members within one stretch: a member's line is monotone and stays within
// the group's slots, so it changes column at most kSlots - 1 times (about twice in a smooth grid).
constexpr std::uint32_t kMostChanges = kLockstepMembers * (kSlots - 1u);
// The steady run's two slots as a mask from its low slot, and the high one's bit in it.
constexpr std::uint32_t kPairSlots = 3u;
constexpr std::uint32_t kPairHighSlot = 2u;
// No slot: a slot number past every slot.
constexpr std::uint32_t kNoSlot = kSlots;
// The longest step of the steady run whose prefix-sum difference takes one 16-bit product per lane:
// 127 samples of at most 255 (kCountUnit in the count lane) stay below 2^15. A step after the first
// spans at most the samples per row plus two (the crossings one sample beside each guess).
constexpr double kLongestShortStep = 127.0;
constexpr double kMostSamplesPerShortRow = kLongestShortStep - 2.0;
static_assert(kLongestShortStep * 255.0 < 32768.0 && kLongestShortStep * kCountUnit < 32768.0);

// The number of members set in a mask of members, from a table of every mask (4 KiB; no
// population-count instruction on the baseline).
constexpr std::uint32_t kMemberMasks = 1u << kLockstepMembers;
constexpr auto kMembersInMask = [] {
    std::array<std::uint8_t, kMemberMasks> counts{};
    for (std::uint32_t mask = 1; mask < kMemberMasks; ++mask) {
        counts[mask] = static_cast<std::uint8_t>(counts[mask >> 1] + (mask & 1u));
    }
    return counts;
}();

std::uint32_t MembersIn(std::uint32_t mask) {
    assert(mask < kMemberMasks);
    return kMembersInMask[mask];
}

// A member count (below 2^16) as the factor Times takes.
lanes::Int4 Factor(std::uint32_t n) {
    return lanes::HalfwordFactor(n);
}

// n copies of a run added up, lane by lane modulo 2^32.
lanes::Int4 Times(lanes::Int4 run, lanes::Int4 factor) {
    return lanes::MultiplyByHalfwordFactor(run, factor);
}

// Which slot each member is in, kept three ways that change together: the slot of each member, the
// members of each slot as a mask and as a count per input column, and the mask of the slots that
// hold members; of a group reading kColumns input columns.
template <std::uint32_t kColumns> class MemberSlots {
  public:
    // Every member in the slot of its first destination column, counted from `xLow`, the members
    // of `second` reading the group's second input column; once, before any other use.
    void Place(const SegmentLines* lines, std::uint32_t count, std::uint32_t xLow,
               std::uint32_t second) {
        assert(occupied_ == 0);
        second_ = second;
        for (std::uint32_t member = 0; member < count; ++member) {
            const std::uint32_t slot = lines[member].x.firstCategory - xLow;
            slotOf_[member] = slot;
            ++membersIn_[ColumnOf(member)][slot];
            slotMembers_[slot] |= 1u << member;
            occupied_ |= 1u << slot;
        }
    }

    std::uint32_t SlotOf(std::uint32_t member) const { return slotOf_[member]; }
    std::uint32_t MemberMask(std::uint32_t slot) const { return slotMembers_[slot]; }
    // The members of the slot that read input column `column` (0 the group's first, 1 its second).
    std::uint32_t MemberMask(std::uint32_t slot, std::uint32_t column) const {
        return slotMembers_[slot] & ColumnMask(column);
    }
    lanes::Int4 FactorOf(std::uint32_t slot, std::uint32_t column) const {
        return Factor(membersIn_[column][slot]);
    }
    std::uint32_t Occupied() const { return occupied_; }
    // The input column a member reads: 0 the group's first, 1 its second.
    std::uint32_t ColumnOf(std::uint32_t member) const {
        return kColumns == 1 ? 0u : (second_ >> member) & 1u;
    }
    std::uint32_t ColumnMask(std::uint32_t column) const {
        return kColumns == 1 ? ~0u : column != 0 ? second_ : ~second_;
    }

    // The member, which reads input column `column`, leaves its slot for `slot`; returns the slot
    // it left.
    std::uint32_t Move(std::uint32_t member, std::uint32_t column, std::uint32_t slot) {
        const std::uint32_t bit = 1u << member;
        const std::uint32_t old = slotOf_[member];
        assert(column == ColumnOf(member));
        slotMembers_[old] &= ~bit;
        --membersIn_[column][old];
        if (slotMembers_[old] == 0) {
            occupied_ &= ~(1u << old);
        }
        slotOf_[member] = slot;
        slotMembers_[slot] |= bit;
        ++membersIn_[column][slot];
        occupied_ |= 1u << slot;
        return old;
    }

    // The steady run's two neighbouring slots, `low` and the one after, whose member counts per
    // input column it keeps in registers while members move between them; the table's counts and
    // mask of those two slots are out of date until the pair is handed back.
    struct Pair {
        std::uint32_t low;
        std::uint32_t lowCount[kColumns];
        std::uint32_t highCount[kColumns];

        // Whether the low (high) slot holds no member.
        bool LowEmpty() const { return Empty(lowCount); }
        bool HighEmpty() const { return Empty(highCount); }

      private:
        static bool Empty(const std::uint32_t* counts) {
            std::uint32_t members = 0;
            for (std::uint32_t column = 0; column < kColumns; ++column) {
                members += counts[column];
            }
            return members == 0;
        }
    };

    Pair TakePair(std::uint32_t low) const {
        Pair pair{low, {}, {}};
        for (std::uint32_t column = 0; column < kColumns; ++column) {
            pair.lowCount[column] = membersIn_[column][low];
            pair.highCount[column] = membersIn_[column][low + 1u];
        }
        return pair;
    }

    // The member, which reads input column `column`, moves to the other slot of the pair.
    void MoveInPair(Pair& pair, std::uint32_t member, std::uint32_t column, std::uint32_t slot) {
        const std::uint32_t bit = 1u << member;
        assert(slot - pair.low <= 1u && slotOf_[member] != slot && column == ColumnOf(member));
        slotMembers_[slotOf_[member]] &= ~bit;
        slotMembers_[slot] |= bit;
        slotOf_[member] = slot;
        if (slot == pair.low) {
            ++pair.lowCount[column];
            --pair.highCount[column];
        } else {
            --pair.lowCount[column];
            ++pair.highCount[column];
        }
    }

    // The pair a slot on, to `low` (one above or below its own), keeping the members of the slot
    // they share: the counts of the slot it leaves (none) go back in the table.
    void MovePair(Pair& pair, std::uint32_t low) {
        for (std::uint32_t column = 0; column < kColumns; ++column) {
            if (low > pair.low) {
                membersIn_[column][pair.low] = pair.lowCount[column];
                pair.lowCount[column] = pair.highCount[column];
                pair.highCount[column] = membersIn_[column][low + 1u];
            } else {
                membersIn_[column][pair.low + 1u] = pair.highCount[column];
                pair.highCount[column] = pair.lowCount[column];
                pair.lowCount[column] = membersIn_[column][low];
            }
        }
        pair.low = low;
    }

    // The pair's counts back in the table; the pair held every member.
    void HandBack(const Pair& pair) {
        for (std::uint32_t column = 0; column < kColumns; ++column) {
            membersIn_[column][pair.low] = pair.lowCount[column];
            membersIn_[column][pair.low + 1u] = pair.highCount[column];
        }
        occupied_ = (slotMembers_[pair.low] != 0 ? 1u << pair.low : 0u) |
                    (slotMembers_[pair.low + 1u] != 0 ? kPairHighSlot << pair.low : 0u);
    }

  private:
    std::uint32_t slotOf_[kLockstepMembers];
    std::uint32_t membersIn_[kColumns][kSlots]{};
    std::uint32_t slotMembers_[kSlots]{};
    std::uint32_t occupied_ = 0;
    std::uint32_t second_ = 0;
};

// What each slot's next run differs from its member count times the step since the previous
// boundary. Only the slots of the mask may hold a correction; every other slot's is 0.
class SlotCorrections {
  public:
    std::uint32_t Mask() const { return mask_; }

    void Add(std::uint32_t slot, lanes::Int4 amount) {
        corrections_[slot] = lanes::Add(corrections_[slot], amount);
        mask_ |= 1u << slot;
    }

    // The slot's correction, which is 0 from here on.
    lanes::Int4 Take(std::uint32_t slot) {
        if (((mask_ >> slot) & 1u) == 0) {
            return lanes::Zero();
        }
        const lanes::Int4 correction = corrections_[slot];
        corrections_[slot] = lanes::Zero();
        mask_ &= ~(1u << slot);
        return correction;
    }

    // The slot's correction, taken before, becomes `correction`, which is 0 unless `held`.
    void Set(std::uint32_t slot, lanes::Int4 correction, bool held) {
        assert(((mask_ >> slot) & 1u) == 0);
        assert(held || lanes::AllZero(correction));
        corrections_[slot] = correction;
        mask_ |= held ? 1u << slot : 0u;
    }

  private:
    lanes::Int4 corrections_[kSlots]{};
    std::uint32_t mask_ = 0;
};

// A change of one member's destination column within the segment, in 8 bytes, so that the list
// of them moves a change at a time.
static_assert(kLockstepMembers <= 256u && kSlots <= 256u);
struct ColumnChange {
    std::uint32_t sample; // the first sample in the new column
    std::uint8_t member;
    std::uint8_t slot; // of the new column
    bool done;
};

// Every member's column changes within the segment, in the order of their samples, and the first
// one not yet settled (the changes before `Next` are all settled). The list lies between two that
// are never settled: one at sample 0, before any change, and one at the stretch's end, after every
// change, which no search reaches; a change's index counts from the one at sample 0.
class ColumnChanges {
  public:
    // Found column boundary by column boundary, over the members that cross each, whose lines are
    // nearly alike, so that the list grows nearly in order: lines rising up the columns `xLow` to
    // `xHigh` the members span, then lines falling down them. A line that jumps passes several
    // boundaries at one sample: a change of one column each, in their order.
    // Kept out of line, as GCC would otherwise no longer give the steady run in line.
    QOR_OUT_OF_LINE void Find(const LockstepGroup& group, const float* ty, std::uint32_t xLow,
                              std::uint32_t xHigh) {
        const SearchedSegment segment{group.first, group.end};
        changes_[0] = {0, 0, 0, false};
        std::uint32_t rising = 0;
        for (std::uint32_t member = 0; member < group.count; ++member) {
            rising += group.lines[member].x.rising ? 1u : 0u;
        }
        // Where every line goes one way, no line of the other needs skipping.
        std::uint32_t changeCount = 0;
        if (rising == group.count) {
            changeCount = AddChanges<true, false>(group, ty, segment, xLow, xHigh, changeCount);
        } else if (rising == 0) {
            changeCount = AddChanges<false, false>(group, ty, segment, xLow, xHigh, changeCount);
        } else {
            changeCount = AddChanges<true, true>(group, ty, segment, xLow, xHigh, changeCount);
            changeCount = AddChanges<false, true>(group, ty, segment, xLow, xHigh, changeCount);
        }
        atEnd_ = changeCount + 1u;
        changes_[atEnd_] = {segment.end, 0, 0, false};
        next_ = 1;
        firstPending_ = FirstPending();
    }

    // The sample of the first change not yet settled, or the segment's end.
    std::uint32_t FirstPendingSample() const { return firstPending_; }

    std::uint32_t Next() const { return next_; }
    // The index of the one at the stretch's end.
    std::uint32_t End() const { return atEnd_; }
    const ColumnChange& operator[](std::uint32_t e) const { return changes_[e]; }

    void MarkSettled(std::uint32_t e) { changes_[e].done = true; }

    // The changes before `next` are settled.
    void SettledBefore(std::uint32_t next) {
        next_ = next;
        firstPending_ = FirstPending();
    }

  private:
    // The changes of the members whose lines rise (kRising) or fall, among members whose lines go
    // both ways (kBothWays) or all that way, into the list after the first `changeCount`; returns
    // the count with them. Members further right reach a boundary earlier where the lines rise,
    // later where they fall: taken in that order, one boundary's changes come in the order of
    // their samples.
    template <bool kRising, bool kBothWays>
    std::uint32_t AddChanges(const LockstepGroup& group, const float* ty,
                             const SearchedSegment& segment, std::uint32_t xLow,
                             std::uint32_t xHigh, std::uint32_t changeCount) {
        // Local copies: the list's bytes may alias anything, the locals they cannot.
        const std::uint32_t count = group.count;
        const SegmentLines* const lines = group.lines;
        for (std::uint32_t step = 0; step < xHigh - xLow; ++step) {
            // The column the members' lines cross into, and the boundary they pass to reach it.
            const std::uint32_t column = kRising ? xLow + 1u + step : xHigh - 1u - step;
            const float target = kRising ? static_cast<float>(column - 1u) + 0.5f
                                         : static_cast<float>(column + 1u) - 0.5f;
            for (std::uint32_t k = 0; k < count; ++k) {
                const std::uint32_t member = kRising ? count - 1u - k : k;
                const AxisLine& line = lines[member].x;
                // From 1 to the line's changes where it crosses into the column.
                const std::uint32_t passed =
                    kRising ? column - line.firstCategory : line.firstCategory - column;
                if ((kBothWays && line.rising != kRising) || passed - 1u >= line.changes) {
                    continue;
                }
                const ColumnChange change{BoundaryPast(line, ty, segment, target, kRising),
                                          static_cast<std::uint8_t>(member),
                                          static_cast<std::uint8_t>(column - xLow), false};
                // Behind every change of a later sample, ahead of none of the same sample (every
                // change lies after the segment's first sample, so after the one at sample 0).
                std::uint32_t at = changeCount++;
                assert(changeCount <= kMostChanges && change.sample > 0);
                for (; changes_[at].sample > change.sample; --at) {
                    changes_[at + 1u] = changes_[at];
                }
                changes_[at + 1u] = change;
            }
        }
        return changeCount;
    }

    std::uint32_t FirstPending() {
        while (changes_[next_].done) {
            ++next_;
        }
        return changes_[next_].sample;
    }

    ColumnChange changes_[kMostChanges + 2u];
    std::uint32_t atEnd_ = 0;
    std::uint32_t next_ = 0;
    std::uint32_t firstPending_ = 0;
};

// A stretch of a row segment: consecutive samples that a lockstep group goes through at once,
// its members spreading over at most kSlots destination columns. A row segment whose members
// spread further is halved until each part fits, down to stretches of kShortestStretch samples (a
// guess lies strictly between a stretch's first and last sample) and at most kMostStretches of
// them.
constexpr std::uint32_t kShortestStretch = 2;
constexpr std::uint32_t kMostStretches = 64;

// The line through samples first to end - 1 of its segment only: its categories there; its
// direction and linear estimate stay those of the whole segment.
AxisLine Restricted(const AxisLine& line, const float* ty, std::uint32_t first, std::uint32_t end) {
    AxisLine part = line;
    part.firstCategory = line.Category(line.At(ty[first]));
    const std::uint32_t last = line.Category(line.At(ty[end - 1u]));
    assert(line.rising ? last >= part.firstCategory : last <= part.firstCategory);
    part.changes = line.rising ? last - part.firstCategory : part.firstCategory - last;
    return part;
}

// How many destination columns past the lowest one the members reach over samples first to
// end - 1 of the segment: a line is monotone, so its extreme columns are those at the two ends.
std::uint32_t ColumnSpreadOver(const LockstepGroup& group, const float* ty, std::uint32_t first,
                               std::uint32_t end) {
    std::uint32_t low = ~0u;
    std::uint32_t high = 0;
    for (std::uint32_t member = 0; member < group.count; ++member) {
        const AxisLine& x = group.lines[member].x;
        const std::uint32_t atFirst = x.Category(x.At(ty[first]));
        const std::uint32_t atLast = x.Category(x.At(ty[end - 1u]));
        low = std::min({low, atFirst, atLast});
        high = std::max({high, atFirst, atLast});
    }
    return high - low;
}

// Which bound lines have reached a boundary one sample before a guess and at it: the first two
// bits the lower and the upper line before it, the next two at it.
template <bool kRising> class BoundReach {
  public:
    explicit BoundReach(int bits) : bits_(bits) {}

    // Going up, no member crosses before the guess when the upper line is short of the boundary
    // there, and none after it when the lower line is past it at the guess; going down, the lower
    // line short (at or above the boundary) before the guess and the upper one past (below it) at
    // the guess.
    bool NoneEarly() const {
        return kRising ? (bits_ & kUpperBefore) == 0 : (bits_ & kLowerBefore) != 0;
    }
    bool NoneLate() const { return kRising ? (bits_ & kLowerAt) != 0 : (bits_ & kUpperAt) == 0; }
    // Both at once, in one test of the two bits that matter the way the members go.
    bool EveryMemberAtGuess() const { return (bits_ & kDeciding) == kEveryMemberAtGuess; }

  private:
    static constexpr int kLowerBefore = 1;
    static constexpr int kUpperBefore = 2;
    static constexpr int kLowerAt = 4;
    static constexpr int kUpperAt = 8;
    static constexpr int kDeciding = kRising ? kUpperBefore | kLowerAt : kLowerBefore | kUpperAt;
    static constexpr int kEveryMemberAtGuess = kRising ? kLowerAt : kLowerBefore;
    int bits_;
};

// The two bound lines of a stretch, below and above every member's Y line at each of its samples,
// both evaluated at two samples in one vector as y = slope x t + offset. A member's exact line
// (d t + l) x scale is straight in t, so the lowest of them at each weight (their lower envelope)
// is concave and lies above its chord between the stretch's first and last weights, and the
// highest (the upper envelope) is convex and lies below its chord. Each chord is moved out by a
// margin for rounding: a member's value is rounded three times where the chord's ends are taken
// and three times again at the sample it is checked at, each within one unit roundoff of the
// members' largest slope times weight plus largest offset (times the scale); the chord's two
// operations and its slope and offset as floats are each within one of its own slope times weight
// plus offset; the doubles it is made in add far less. kMarginRoundings of both magnitudes covers
// these ten roundings; kLeastMargin covers subnormal results. Where the members' slopes and
// offsets do not vary together, the chords lie much closer to the members than lines made of
// their smallest and largest slope and offset.
constexpr double kUnitRoundoff = 0x1p-24;
constexpr double kMarginRoundings = 8.0;
constexpr double kLeastMargin = 0x1p-140;

template <bool kRising> class BoundLines {
  public:
    BoundLines() = default;

    // Of the members' lines (their slopes and offsets four to a vector, lanes past the group
    // repeating a member, and the common `scale`) over the weights `tFirst` to `tLast`, which hold
    // every weight of the stretch between them. The chords' ends are the members' own values
    // there.
    BoundLines(const lanes::Float4* slopes, const lanes::Float4* offsets, float scale, float tFirst,
               float tLast) {
        const lanes::Float4 factor = lanes::SplatFloat(scale);
        const lanes::Float4 weightA = lanes::SplatFloat(tFirst);
        const lanes::Float4 weightB = lanes::SplatFloat(tLast);
        const auto valueAt = [&](std::uint32_t v, lanes::Float4 weight) {
            return lanes::Multiply(lanes::Add(lanes::Multiply(slopes[v], weight), offsets[v]),
                                   factor);
        };
        lanes::Float4 lowA = valueAt(0, weightA);
        lanes::Float4 lowB = valueAt(0, weightB);
        lanes::Float4 highA = lowA;
        lanes::Float4 highB = lowB;
        lanes::Float4 slopeLow = slopes[0];
        lanes::Float4 slopeHigh = slopeLow;
        lanes::Float4 offsetLow = offsets[0];
        lanes::Float4 offsetHigh = offsetLow;
        for (std::uint32_t v = 1; v < kVectors; ++v) {
            const lanes::Float4 a = valueAt(v, weightA);
            const lanes::Float4 b = valueAt(v, weightB);
            lowA = lanes::Smaller(lowA, a);
            lowB = lanes::Smaller(lowB, b);
            highA = lanes::Larger(highA, a);
            highB = lanes::Larger(highB, b);
            slopeLow = lanes::Smaller(slopeLow, slopes[v]);
            slopeHigh = lanes::Larger(slopeHigh, slopes[v]);
            offsetLow = lanes::Smaller(offsetLow, offsets[v]);
            offsetHigh = lanes::Larger(offsetHigh, offsets[v]);
        }
        const float slopeMost = std::max(-LowestLane(slopeLow), HighestLane(slopeHigh));
        const float offsetMost = std::max(-LowestLane(offsetLow), HighestLane(offsetHigh));
        const Chord low = ChordOf(LowestLane(lowA), LowestLane(lowB), tFirst, tLast);
        const Chord high = ChordOf(HighestLane(highA), HighestLane(highB), tFirst, tLast);
        const double s = std::abs(double{scale});
        const double reach = std::max(std::abs(double{tFirst}), std::abs(double{tLast}));
        const double magnitude = s * Magnitude(slopeMost, offsetMost, reach) +
                                 std::max(Magnitude(low.slope, low.offset, reach),
                                          Magnitude(high.slope, high.offset, reach));
        const double margin =
            kMarginRoundings * kUnitRoundoff * magnitude + (1.0 + s) * kLeastMargin;
        const auto lowSlope = static_cast<float>(low.slope);
        const auto highSlope = static_cast<float>(high.slope);
        const auto lowOffset = static_cast<float>(low.offset - margin);
        const auto highOffset = static_cast<float>(high.offset + margin);
        // Finite: the members' values and weights are, and distinct weights of a stretch lie far
        // enough apart that no chord's slope passes the floats.
        assert(std::isfinite(lowSlope) && std::isfinite(highSlope) && std::isfinite(lowOffset) &&
               std::isfinite(highOffset));
        slopes_ = lanes::Floats(lowSlope, highSlope, lowSlope, highSlope);
        offsets_ = lanes::Floats(lowOffset, highOffset, lowOffset, highOffset);
    }

    // Which of them have reached `boundary` one sample before the guess and at it.
    BoundReach<kRising> At(const float* ty, std::uint32_t guess, float boundary) const {
        const lanes::Float4 y = Values(ty, guess);
        return BoundReach<kRising>(
            static_cast<int>(lanes::SignBits(lanes::AtLeast(y, lanes::SplatFloat(boundary)))));
    }

    // The lower and upper line at sample k - 1, then at k.
    lanes::Float4 Values(const float* ty, std::uint32_t k) const {
        const lanes::Float4 t = lanes::LoadEachTwice(ty + k - 1u);
        return lanes::Add(lanes::Multiply(slopes_, t), offsets_);
    }

  private:
    struct Chord {
        double slope;
        double offset;
    };

    static float LowestLane(lanes::Float4 v) {
        alignas(16) float lane[4];
        lanes::StoreFloats(lane, v);
        return std::min({lane[0], lane[1], lane[2], lane[3]});
    }

    static float HighestLane(lanes::Float4 v) {
        alignas(16) float lane[4];
        lanes::StoreFloats(lane, v);
        return std::max({lane[0], lane[1], lane[2], lane[3]});
    }

    static double Magnitude(double slope, double offset, double reach) {
        return std::abs(slope) * reach + std::abs(offset);
    }

    // The line through (ta, a) and (tb, b); flat where the stretch has one weight only.
    static Chord ChordOf(double a, double b, double ta, double tb) {
        const double slope = tb != ta ? (b - a) / (tb - ta) : 0.0;
        return {slope, a - slope * ta};
    }

    lanes::Float4 slopes_;
    lanes::Float4 offsets_;
};

// The members' Y lines, four to a vector (vector lanes beyond the group repeat its first member),
// and their bound lines.
template <bool kRising> class MemberLines {
  public:
    // Of the stretch [first, end), whose weights lie between those of its first and last sample.
    void Load(const SegmentLines* lines, std::uint32_t count, const float* ty, std::uint32_t first,
              std::uint32_t end) {
        alignas(16) float slopes[kPaddedLanes];
        alignas(16) float offsets[kPaddedLanes];
        for (std::uint32_t lane = 0; lane < kPaddedLanes; ++lane) {
            const AxisLine& y = lines[lane < count ? lane : 0u].y;
            slopes[lane] = y.d;
            offsets[lane] = y.l;
        }
        scale_ = lanes::SplatFloat(lines[0].y.scale);
        for (std::uint32_t v = 0; v < kVectors; ++v) {
            slopes_[v] = lanes::LoadFloats(slopes + 4u * v);
            offsets_[v] = lanes::LoadFloats(offsets + 4u * v);
        }
        assert(WeightsBetweenEnds(ty, first, end));
        bounds_ = BoundLines<kRising>(slopes_, offsets_, lines[0].y.scale, ty[first], ty[end - 1u]);
        everyMember_ = (1u << count) - 1u;
    }

    // Which bound lines have reached `boundary` one sample before the guess and at it; the
    // members' own values lie between them at both samples.
    BoundReach<kRising> BoundsAt(const float* ty, std::uint32_t guess, float boundary) const {
        assert(BoundsHold(ty, guess));
        return bounds_.At(ty, guess, boundary);
    }

    std::uint32_t EveryMember() const { return everyMember_; }

    // The members whose line at weight t has reached the boundary, the way the members go.
    std::uint32_t ReachedAt(float t, float boundary) const {
        const lanes::Float4 weight = lanes::SplatFloat(t);
        const lanes::Float4 target = lanes::SplatFloat(boundary);
        std::uint32_t mask = 0;
        for (std::uint32_t v = 0; v < kVectors; ++v) {
            const lanes::Float4 y = lanes::Multiply(
                lanes::Add(lanes::Multiply(slopes_[v], weight), offsets_[v]), scale_);
            const lanes::Int4 reached =
                kRising ? lanes::AtLeast(y, target) : lanes::LessThan(y, target);
            mask |= static_cast<std::uint32_t>(lanes::SignBits(reached)) << (4u * v);
        }
        return mask & everyMember_;
    }

  private:
    static bool WeightsBetweenEnds(const float* ty, std::uint32_t first, std::uint32_t end) {
        const float low = std::min(ty[first], ty[end - 1u]);
        const float high = std::max(ty[first], ty[end - 1u]);
        return std::all_of(ty + first, ty + end,
                           [low, high](float t) { return t >= low && t <= high; });
    }

    // Whether every member's value at samples k - 1 and k lies between the bound lines there.
    bool BoundsHold(const float* ty, std::uint32_t k) const {
        alignas(16) float bounds[4];
        lanes::StoreFloats(bounds, bounds_.Values(ty, k));
        std::uint32_t outside = 0;
        for (std::uint32_t sample = 0; sample < 2u; ++sample) {
            const lanes::Float4 weight = lanes::SplatFloat(ty[k - 1u + sample]);
            const lanes::Float4 lower = lanes::SplatFloat(bounds[2u * sample]);
            const lanes::Float4 upper = lanes::SplatFloat(bounds[2u * sample + 1u]);
            for (std::uint32_t v = 0; v < kVectors; ++v) {
                const lanes::Float4 y = lanes::Multiply(
                    lanes::Add(lanes::Multiply(slopes_[v], weight), offsets_[v]), scale_);
                outside |= lanes::SignBits(lanes::LessThan(y, lower)) |
                           lanes::SignBits(lanes::LessThan(upper, y));
            }
        }
        return outside == 0;
    }

    BoundLines<kRising> bounds_;
    lanes::Float4 scale_;
    lanes::Float4 slopes_[kVectors];
    lanes::Float4 offsets_[kVectors];
    std::uint32_t everyMember_ = 0;
};

// The prefix sums of each of a group's kColumns input columns at one sample, or their steps
// between two.
template <std::uint32_t kColumns> struct ColumnSums { lanes::Int4 of[kColumns]; };

// The previous boundary every slot's run starts from unless corrected: its sample and the prefix
// sums there, which move on together.
template <std::uint32_t kColumns> struct PreviousBoundary {
    ColumnSums<kColumns> sums;
    std::uint32_t sample;

    // The prefix sums' steps from here to `reached`, the sums at `at`, which becomes the previous
    // boundary.
    ColumnSums<kColumns> StepTo(const ColumnSums<kColumns>& reached, std::uint32_t at) {
        ColumnSums<kColumns> steps;
        for (std::uint32_t column = 0; column < kColumns; ++column) {
            steps.of[column] = lanes::Subtract(reached.of[column], sums.of[column]);
        }
        sums = reached;
        sample = at;
        return steps;
    }
};

// The members go up (kRising) or down the rows of the segment together. All read one input column
// or one of two neighbouring ones, so what a destination pixel gathers from several members is a
// sum of prefix-sum differences, and only where each member crosses each row boundary matters, not
// the order. Members in the same destination column share a slot. At a row boundary that every
// member crosses at the same sample, a slot adds, per input column, its member count there times
// the difference between that column's prefix sums there and at the previous boundary; what differs
// from that (members that crossed the previous boundary elsewhere, or changed destination column on
// the way) the slot keeps as its correction. A member changing destination column closes its part
// in the old slot and opens it in the new one at that sample.
//
// Nearly always every member crosses a row boundary at the same sample. Lines made of the smallest
// (largest) slope and offset of the members lie below (above) every member's line at every sample,
// as each rounded operation is monotone in its operands; when the bound line that reaches the
// boundary last is short of it before the guess and the one that reaches it first is past it at
// the guess, every member crosses at the guess. The group reads kColumns input columns.
template <bool kRising, std::uint32_t kColumns> class Lockstep {
    using Sums = ColumnSums<kColumns>;
    using Pair = typename MemberSlots<kColumns>::Pair;

  public:
    Lockstep(const LockstepGroup& group, const LockstepTarget& target)
        : group_(group), target_(target), ty_(target.ty), tables_(target.columns),
          first_(group.first), end_(group.end), segment_(group.first, group.end) {}

    // False (nothing added) where the members spread over more destination columns than the
    // slots.
    bool Add() {
        if (!Prepare()) {
            return false;
        }
        CrossRows();
        // The last row reaches the end of the stretch.
        SettleChanges(end_, [this](std::uint32_t) { return end_; });
        FlushAt(rowLast_, end_);
        return true;
    }

  private:
    // The members' columns and rows, the slots of their columns, their lines, their column changes
    // and the previous boundary at the stretch's first sample; false (nothing made) where the
    // columns do not fit the slots.
    bool Prepare() {
        const std::uint32_t count = group_.count;
        std::uint32_t xLow = target_.pguWidth;
        std::uint32_t xHigh = 0;
        std::uint32_t rowFirst = kRising ? target_.pguHeight : 0u;
        std::uint32_t rowLast = kRising ? 0u : target_.pguHeight;
        for (std::uint32_t member = 0; member < count; ++member) {
            const SegmentLines& l = group_.lines[member];
            const std::uint32_t xFirst = l.x.firstCategory;
            const std::uint32_t xLast = l.x.CategoryAfter(l.x.changes);
            xLow = std::min({xLow, xFirst, xLast});
            xHigh = std::max({xHigh, xFirst, xLast});
            // The rows from the members' first to their last, the way they go.
            rowFirst = kRising ? std::min(rowFirst, l.y.firstCategory)
                               : std::max(rowFirst, l.y.firstCategory);
            rowLast = kRising ? std::max(rowLast, l.y.CategoryAfter(l.y.changes))
                              : std::min(rowLast, l.y.CategoryAfter(l.y.changes));
        }
        if (xHigh - xLow >= kSlots) {
            return false;
        }
        rowFirst_ = rowFirst;
        rowLast_ = rowLast;
        xLow_ = xLow;
        // The steady run also adds (nothing) to the column after the members' last.
        PrepareColumns(*target_.sums, xLow, std::size_t{xHigh} + 1u);
        // Slots of columns and rows inside the PGU need no test when their runs are added.
        inside_ = xHigh < target_.pguWidth && std::max(rowFirst, rowLast) < target_.pguHeight;
        // The slots of the members' columns and of the one after them.
        for (std::uint32_t slot = 0; slot < std::min(kSlots, xHigh - xLow + 2u); ++slot) {
            columnStart_[slot] = ColumnStart(*target_.sums, std::size_t{xLow} + slot);
        }
        lines_.Load(group_.lines, count, ty_, first_, end_);
        changes_.Find(group_, ty_, xLow_, xHigh);
        previous_ = {SumsAt(first_), first_};
        slots_.Place(group_.lines, count, xLow_, group_.second);
        return true;
    }

    // Every row boundary from the members' first row to their last: steadily while they can,
    // otherwise one boundary at a time.
    void CrossRows() {
        const AxisLine& guide = group_.lines[0].y;
        const auto lowestGuess = static_cast<std::int64_t>(first_) + 1;
        const auto highestGuess = static_cast<std::int64_t>(end_) - 1;
        float boundary = BoundaryAfter(rowFirst_);
        double estimate = guide.first + (double{boundary} - guide.z0) * guide.samplesPerUnit;
        std::uint32_t row = rowFirst_;
        while (row != rowLast_) {
            if (inside_) {
                // Steps of at most kLongestShortStep samples take one 16-bit product per lane.
                // The first goes from the previous boundary to the guess after the estimate; each
                // later one from one crossing of all members to the next. Where the runs of one
                // input row are short as well, the prefix sums take one product too.
                const auto from = static_cast<double>(previous_.sample);
                const bool shortSteps = target_.shortRuns &&
                                        SamplesPerRow() < kMostSamplesPerShortRow &&
                                        estimate >= from && estimate < from + kLongestShortStep;
                row = shortSteps
                          ? RunSteadily<true>(row, estimate, boundary, lowestGuess, highestGuess)
                          : RunSteadily<false>(row, estimate, boundary, lowestGuess, highestGuess);
                if (row == rowLast_) {
                    break;
                }
            }
            const auto guess = static_cast<std::uint32_t>(
                std::clamp(static_cast<std::int64_t>(std::max(estimate, -1.0)) + 1, lowestGuess,
                           highestGuess));
            estimate += SamplesPerRow();
            SettleRow(row, guess, boundary);
            boundary += kBoundaryStep;
            row += kRowStep;
        }
    }

    // One row on, the way the members go: in row numbers (unsigned arithmetic wraps for -1), in
    // boundaries and in a column's tallies.
    static constexpr std::uint32_t kRowStep = kRising ? 1u : ~0u;
    static constexpr float kBoundaryStep = kRising ? 1.0f : -1.0f;
    static constexpr std::ptrdiff_t kTallyStep = kRising ? 1 : -1;

    // The boundary the members cross to leave a row.
    static float BoundaryAfter(std::uint32_t row) {
        return static_cast<float>(row) + (kRising ? 0.5f : -0.5f);
    }

    // Whether a line at y has passed a boundary, the way the members go.
    static bool Reached(float y, float boundary) { return kRising ? y >= boundary : y < boundary; }

    // How far the estimate moves from one row's boundary to the next.
    double SamplesPerRow() const {
        const double perUnit = group_.lines[0].y.samplesPerUnit;
        return kRising ? perUnit : -perUnit;
    }

    // Rows whose boundaries every member crosses at the guess or one sample beside it, while the
    // members stay in two neighbouring slots: the slots' tallies, counts and corrections stay in
    // registers, and a member changing between the two moves its part of the row at once; where
    // the members have all left one slot of the pair, the pair moves on a column to follow them.
    // Returns the first row it did not settle (with its column changes settled as far as they stay
    // in the pair); estimate and boundary follow.
    template <bool kShortSteps>
    std::uint32_t RunSteadily(std::uint32_t row, double& estimate, float& boundary,
                              std::int64_t lowestGuess, std::int64_t highestGuess) {
        const std::uint32_t low = SteadyPairLow();
        if (low == kNoSlot) {
            return row;
        }
        LaneQuad* const tallies = target_.sums->tallies.get();
        // The high slot's tallies lie a fixed distance from the low one's, until the pair moves.
        const auto distanceToHigh = [this](std::uint32_t lowSlot) {
            return static_cast<std::ptrdiff_t>(columnStart_[lowSlot + 1u]) -
                   static_cast<std::ptrdiff_t>(columnStart_[lowSlot]);
        };
        std::ptrdiff_t toHigh = distanceToHigh(low);
        LaneQuad* lowColumn = tallies + columnStart_[low];
        LaneQuad* lowTally = lowColumn + row;
        LaneQuad* lowEnd = lowColumn + rowLast_;
        LaneQuad* startTally = lowTally;
        // A member count as the factor the steps are scaled by.
        const auto factorOf = [](std::uint32_t members) {
            return kShortSteps ? lanes::SmallFactor(members) : Factor(members);
        };
        Pair pair = slots_.TakePair(low);
        lanes::Int4 lowFactor[kColumns];
        lanes::Int4 highFactor[kColumns];
        const auto takeFactors = [&] {
            for (std::uint32_t column = 0; column < kColumns; ++column) {
                lowFactor[column] = factorOf(pair.lowCount[column]);
                highFactor[column] = factorOf(pair.highCount[column]);
            }
        };
        takeFactors();
        // What the slots carry into the next row beyond their member counts.
        lanes::Int4 lowCarry = corrections_.Take(low);
        lanes::Int4 highCarry = corrections_.Take(low + 1u);
        const double samplesPerRow = SamplesPerRow();
        // Estimates whose guess needs no clamping to the segment; the others are left to the
        // general path.
        const auto lowestEstimate = static_cast<double>(lowestGuess - 1);
        const auto highestEstimate = static_cast<double>(highestGuess);
        // Local copies: the tallies' stores may alias anything, the locals they cannot.
        PrefixTables tables[kColumns];
        std::copy(tables_, tables_ + kColumns, tables);
        const auto prefixAt = [&tables](std::uint32_t column, std::uint32_t j) {
            return kShortSteps ? PrefixAtInShortRuns(tables[column], j)
                               : PrefixAt(tables[column], j);
        };
        PreviousBoundary<kColumns> previous = previous_;
        // The totals' count lanes together: a tally past 2^31 (2^23 samples) spills after the run,
        // from the rows of the pair's last columns (it moves on only while none has passed).
        // Each tally takes one row's run here, so no total can pass 2^32 before that.
        lanes::Int4 totals = lanes::Zero();
        // The pair a column on, up or down, where the slot it leaves behind holds no member and
        // carries nothing, the pair still fits and no tally of the rows so far must spill (which
        // the end of the run sees to): the run goes on with the tallies of the pair's new columns.
        const auto movePair = [&](bool up) {
            const bool leftEmpty =
                up ? pair.LowEmpty() && IsZero(lowCarry) : pair.HighEmpty() && IsZero(highCarry);
            const std::uint32_t newLow = up ? pair.low + 1u : pair.low - 1u;
            if (!leftEmpty || !PairFits(newLow) ||
                (lanes::SignBits(totals) & kCountLaneSign) != 0) {
                return false;
            }
            const std::ptrdiff_t rowOffset = lowTally - lowColumn;
            // The slot the pair takes on has no correction: the run began with none outside it.
            assert(((corrections_.Mask() >> (up ? newLow + 1u : newLow)) & 1u) == 0);
            slots_.MovePair(pair, newLow);
            const lanes::Int4 kept = up ? highCarry : lowCarry;
            lowCarry = up ? kept : lanes::Zero();
            highCarry = up ? lanes::Zero() : kept;
            toHigh = distanceToHigh(newLow);
            lowColumn = tallies + columnStart_[newLow];
            lowTally = lowColumn + rowOffset;
            lowEnd = lowColumn + rowLast_;
            startTally = lowTally;
            return true;
        };
        // The estimate only grows from here on.
        if (!(estimate >= lowestEstimate)) {
            lowEnd = lowTally;
        }
        for (; lowTally != lowEnd; lowTally += kTallyStep) {
            if (!(estimate < highestEstimate)) {
                break;
            }
            const std::uint32_t guess = static_cast<std::uint32_t>(estimate) + 1u;
            assert(!kShortSteps || guess - previous.sample <= kLongestShortStep);
            std::uint32_t early = 0;
            std::uint32_t late = 0;
            if (!CrossesNearGuess(guess, boundary, early, late)) {
                break;
            }
            // A late member's change at the guess comes before its crossing.
            if (changes_.FirstPendingSample() < guess + (late != 0 ? 1u : 0u)) {
                const bool stays = MoveChangesInPair(guess, late, pair, lowCarry, highCarry,
                                                     previous.sums, prefixAt, movePair);
                takeFactors();
                if (!stays) {
                    break;
                }
            }
            estimate += samplesPerRow;
            boundary += kBoundaryStep;
            Sums reached;
            for (std::uint32_t column = 0; column < kColumns; ++column) {
                reached.of[column] = prefixAt(column, guess);
            }
            const Sums step = previous.StepTo(reached, guess);
            // The slots' runs end at the guess; an early member's last sample goes to the next row,
            // a late member's first sample of the next row comes to this one.
            lanes::Int4 lowNext = lanes::Zero();
            lanes::Int4 highNext = lanes::Zero();
            if ((early | late) != 0) [[unlikely]] {
                ShiftNearCrossings(tables, guess, pair.low, early, late, lowCarry, lowNext);
                ShiftNearCrossings(tables, guess, pair.low + 1u, early, late, highCarry, highNext);
            }
            const lanes::Int4 lowTotal =
                AddSteadyRun<kShortSteps>(lowTally, step, lowFactor, lowCarry);
            const lanes::Int4 highTotal =
                AddSteadyRun<kShortSteps>(lowTally + toHigh, step, highFactor, highCarry);
            totals = lanes::Or(totals, lanes::Or(lowTotal, highTotal));
            lowCarry = lowNext;
            highCarry = highNext;
        }
        if ((lanes::SignBits(totals) & kCountLaneSign) != 0) {
            SpillTallies(startTally, lowTally, toHigh);
        }
        previous_ = previous;
        HandBackPair(pair, lowCarry, highCarry);
        return static_cast<std::uint32_t>(lowTally - lowColumn);
    }

    // The low slot of the steady run's pair: the lowest in use; kNoSlot where the slots in use do
    // not fit in the pair or the pair does not fit.
    std::uint32_t SteadyPairLow() const {
        // Every member of the group is in one slot, so some slot is occupied.
        assert(slots_.Occupied() != 0);
        const std::uint32_t inUse = slots_.Occupied() | corrections_.Mask();
        const auto low = static_cast<std::uint32_t>(std::countr_zero(inUse));
        return (inUse & ~(kPairSlots << low)) == 0 && PairFits(low) ? low : kNoSlot;
    }

    // Whether a pair from slot `low` has its high slot within the slots and the PGU.
    bool PairFits(std::uint32_t low) const {
        return low + 1u < kSlots && xLow_ + low + 1u < target_.pguWidth;
    }

    // One slot's run of the steady run added to its tally: per input column `factor` members times
    // the step, and its carry. Returns the tally's new total.
    template <bool kShortSteps>
    static QOR_IN_LINE lanes::Int4 AddSteadyRun(LaneQuad* tally, const Sums& step,
                                                const lanes::Int4* factor, lanes::Int4 carry) {
        lanes::Int4 run = carry;
        for (std::uint32_t column = 0; column < kColumns; ++column) {
            run = lanes::Add(
                run, kShortSteps ? lanes::MultiplyBySmallFactor(step.of[column], factor[column])
                                 : Times(step.of[column], factor[column]));
        }
        const lanes::Int4 total = lanes::Add(LoadQuad(tally), run);
        StoreQuad(tally, total);
        return total;
    }

    // The steady run's slots back to the general path: their counts, and their carries as their
    // corrections.
    void HandBackPair(const Pair& pair, lanes::Int4 lowCarry, lanes::Int4 highCarry) {
        slots_.HandBack(pair);
        corrections_.Set(pair.low, lowCarry, !IsZero(lowCarry));
        corrections_.Set(pair.low + 1u, highCarry, !IsZero(highCarry));
    }

    // Whether the steady run may settle the boundary at the guess: every member crosses it there
    // or one sample beside it (`early` the members one sample before, `late` those one after).
    QOR_IN_LINE bool CrossesNearGuess(std::uint32_t guess, float boundary, std::uint32_t& early,
                                      std::uint32_t& late) const {
        const BoundReach<kRising> reach = lines_.BoundsAt(ty_, guess, boundary);
        return reach.EveryMemberAtGuess() || NearCrossings(guess, boundary, reach, early, late);
    }

    // The steady run's slot `slot` where some members cross one sample before the guess or one
    // after: its run to the guess takes what it is off by for them now (`carry`), its next row the
    // same the other way (`next`).
    QOR_IN_LINE void ShiftNearCrossings(const PrefixTables* tables, std::uint32_t guess,
                                        std::uint32_t slot, std::uint32_t early, std::uint32_t late,
                                        lanes::Int4& carry, lanes::Int4& next) const {
        for (std::uint32_t column = 0; column < kColumns; ++column) {
            const lanes::Int4 offset =
                NearOffset(slots_.MemberMask(slot, column), early, late,
                           PixelAt(tables[column], guess - 1u), PixelAt(tables[column], guess));
            carry = lanes::Add(carry, offset);
            next = lanes::Subtract(next, offset);
        }
    }

    // The column changes before the guess, and those at it of the `late` members (which cross one
    // sample after it), each member moving between the steady run's two slots: what the member
    // gathered since the previous boundary moves from one slot's carry to the other's. An early
    // member changing column at its crossing, one sample before the guess, comes out the same: its
    // sample there goes to the next row from its new slot. At a change out of the two slots the
    // pair moves on a column where `movePair` can; false where it cannot, which ends the steady
    // run.
    template <typename PrefixAtSample, typename MovePair>
    QOR_IN_LINE bool MoveChangesInPair(std::uint32_t guess, std::uint32_t late, Pair& pair,
                                       lanes::Int4& lowCarry, lanes::Int4& highCarry,
                                       const Sums& previous, PrefixAtSample prefixAt,
                                       MovePair movePair) {
        // Local indices: the slots written below may alias any field of the Lockstep.
        std::uint32_t next = changes_.Next();
        // At most the stretch's end, where the changes end.
        const std::uint32_t bound = guess + (late != 0 ? 1u : 0u);
        assert(bound <= end_);
        // The first change left for a later row, if any: the settled ones end there.
        std::uint32_t firstLeft = changes_.End();
        bool stays = true;
        for (; changes_[next].sample < bound; ++next) {
            const ColumnChange& change = changes_[next];
            if (change.done) {
                continue;
            }
            if (change.sample == guess && ((late >> change.member) & 1u) == 0) {
                firstLeft = std::min(firstLeft, next);
                continue;
            }
            if (change.slot - pair.low > 1u && !movePair(change.slot > pair.low)) {
                stays = false;
                break;
            }
            const std::uint32_t column = slots_.ColumnOf(change.member);
            const lanes::Int4 moved =
                lanes::Subtract(prefixAt(column, change.sample), previous.of[column]);
            if (change.slot != pair.low) {
                lowCarry = lanes::Add(lowCarry, moved);
                highCarry = lanes::Subtract(highCarry, moved);
            } else {
                highCarry = lanes::Add(highCarry, moved);
                lowCarry = lanes::Subtract(lowCarry, moved);
            }
            slots_.MoveInPair(pair, change.member, column, change.slot);
            changes_.MarkSettled(next);
        }
        changes_.SettledBefore(std::min(firstLeft, next));
        return stays;
    }

    // The tallies of both slots' rows from `from` up to (not including) `to`, the way the members
    // go, the high slot's toHigh tallies on, whose count lane passed 2^31: each moves into a spill
    // record.
    void SpillTallies(LaneQuad* from, LaneQuad* to, std::ptrdiff_t toHigh) {
        PixelSums& sums = *target_.sums;
        for (LaneQuad* tally = from; tally != to; tally += kTallyStep) {
            for (LaneQuad* slotTally : {tally, tally + toHigh}) {
                const lanes::Int4 total = LoadQuad(slotTally);
                if ((lanes::SignBits(total) & kCountLaneSign) != 0) {
                    SpillPixel(sums, static_cast<std::size_t>(slotTally - sums.tallies.get()),
                               total);
                }
            }
        }
    }

    static bool IsZero(lanes::Int4 value) { return lanes::AllZero(value); }

    float MemberY(std::uint32_t member, std::uint32_t k) const {
        return group_.lines[member].y.At(ty_[k]);
    }

    // The members whose line at sample k has reached the boundary.
    std::uint32_t ReachedAt(std::uint32_t k, float boundary) const {
        return lines_.ReachedAt(ty_[k], boundary);
    }

    // Whether every member crosses the boundary at the guess or one sample beside it: then `early`
    // holds the members that cross one sample before, `late` those that cross one after.
    bool NearCrossings(std::uint32_t guess, float boundary, BoundReach<kRising> reach,
                       std::uint32_t& early, std::uint32_t& late) const {
        early = reach.NoneEarly() ? 0u : ReachedAt(guess - 1u, boundary);
        late = reach.NoneLate() ? 0u : ~ReachedAt(guess, boundary) & lines_.EveryMember();
        // Members past the boundary one sample before the guess must be short of it two before;
        // members short at the guess must be past it one after.
        return (early == 0 || guess - 1u == first_ ||
                (ReachedAt(guess - 2u, boundary) & early) == 0) &&
               (late == 0 || guess + 1u == end_ ||
                (ReachedAt(guess + 1u, boundary) & late) == late);
    }

    // What a slot's run to the guess is off by for its members that cross one sample before the
    // guess or one after (pixels of those two samples); its next row is off by as much the other
    // way.
    static lanes::Int4 NearOffset(std::uint32_t inSlot, std::uint32_t early, std::uint32_t late,
                                  lanes::Int4 pixelBefore, lanes::Int4 pixelAt) {
        // At most kLockstepMembers copies of a pixel.
        return lanes::Subtract(TimesFewPixels(pixelAt, MembersIn(inSlot & late)),
                               TimesFewPixels(pixelBefore, MembersIn(inSlot & early)));
    }

    // The boundary that leaves `row` outside the steady run: the members are checked at the guess
    // and beside it, column changes before their crossings are settled, then the slots add their
    // runs.
    void SettleRow(std::uint32_t row, std::uint32_t guess, float boundary) {
        std::uint32_t early = 0;
        std::uint32_t late = 0;
        const bool near =
            NearCrossings(guess, boundary, lines_.BoundsAt(ty_, guess, boundary), early, late);
        if (near && (early | late) == 0) {
            if (changes_.FirstPendingSample() < guess) {
                SettleChanges(guess, [guess](std::uint32_t) { return guess; });
            }
            FlushAt(row, guess);
            return;
        }
        if (near) {
            if (changes_.FirstPendingSample() <= guess) {
                SettleChanges(guess + 1u, [guess, early, late](std::uint32_t member) {
                    return guess - ((early >> member) & 1u) + ((late >> member) & 1u);
                });
            }
            FlushNear(row, guess, early, late);
            return;
        }
        const std::uint32_t before = ReachedAt(guess - 1u, boundary);
        const std::uint32_t at = ReachedAt(guess, boundary);
        const std::uint32_t latest = FindCrossings(guess, boundary, row, before, at);
        if (changes_.FirstPendingSample() < latest) {
            SettleChanges(latest, [this](std::uint32_t member) { return crossing_[member]; });
        }
        FlushSpread(row, guess);
    }

    // Each member's first sample past the boundary that leaves `row`: near the guess by a short
    // walk, otherwise by the member's own search. Returns the latest of them.
    std::uint32_t FindCrossings(std::uint32_t guess, float boundary, std::uint32_t row,
                                std::uint32_t before, std::uint32_t at) {
        std::uint32_t latest = first_;
        for (std::uint32_t member = 0; member < group_.count; ++member) {
            const std::uint32_t bit = 1u << member;
            std::uint32_t k = guess;
            if ((before & bit) != 0) {
                k = guess - 1u;
                if (k > first_ && Reached(MemberY(member, k - 1u), boundary)) {
                    k = ExactCrossing(member, row);
                }
            } else if ((at & bit) == 0) {
                k = guess + 1u;
                if (k < end_ && !Reached(MemberY(member, k), boundary)) {
                    k = ExactCrossing(member, row);
                }
            }
            crossing_[member] = k;
            latest = std::max(latest, k);
        }
        return latest;
    }

    std::uint32_t ExactCrossing(std::uint32_t member, std::uint32_t row) const {
        const AxisLine& line = group_.lines[member].y;
        const std::uint32_t last = line.CategoryAfter(line.changes);
        if (kRising ? row < line.firstCategory : row > line.firstCategory) {
            return first_;
        }
        if (kRising ? row >= last : row <= last) {
            return end_;
        }
        return Boundary(line, ty_, segment_,
                        (kRising ? row - line.firstCategory : line.firstCategory - row) + 1u);
    }

    // Column changes before sample `bound` that come before their member's crossing: the member's
    // part of the row moves to the slot of its new column at the sample of the change. A member's
    // changes come in order, so one left for later holds back only that member's later ones.
    template <typename CrossingOf> void SettleChanges(std::uint32_t bound, CrossingOf crossingOf) {
        // At most the stretch's end, where the changes end.
        assert(bound <= end_);
        for (std::uint32_t e = changes_.Next(); changes_[e].sample < bound; ++e) {
            const ColumnChange& change = changes_[e];
            if (change.done || change.sample >= crossingOf(change.member)) {
                continue;
            }
            const std::uint32_t column = slots_.ColumnOf(change.member);
            const lanes::Int4 moved =
                lanes::Subtract(PrefixOf(column, change.sample), previous_.sums.of[column]);
            corrections_.Add(slots_.Move(change.member, column, change.slot), moved);
            corrections_.Add(change.slot, lanes::Subtract(lanes::Zero(), moved));
            changes_.MarkSettled(e);
        }
        changes_.SettledBefore(changes_.Next());
    }

    void AddRow(std::uint32_t slot, std::uint32_t row, lanes::Int4 run) {
        if (inside_ || (xLow_ + slot < target_.pguWidth && row < target_.pguHeight)) {
            AddRun(*target_.sums, columnStart_[slot] + row, run);
        }
    }

    // The prefix sums of input column `column` at sample k.
    lanes::Int4 PrefixOf(std::uint32_t column, std::uint32_t k) const {
        return PrefixAt(tables_[column], k);
    }

    Sums SumsAt(std::uint32_t k) const {
        Sums sums;
        for (std::uint32_t column = 0; column < kColumns; ++column) {
            sums.of[column] = PrefixOf(column, k);
        }
        return sums;
    }

    // The input pixel sample k reads in the column of `tables`, kCountUnit in the last lane.
    static lanes::Int4 PixelAt(const PrefixTables& tables, std::uint32_t k) {
        return LoadQuad(&tables.runs[tables.sampleRuns[k].run].pixel);
    }

    // A slot's members times the steps of their input columns.
    lanes::Int4 SlotRun(std::uint32_t slot, const Sums& step) const {
        lanes::Int4 run = lanes::Zero();
        for (std::uint32_t column = 0; column < kColumns; ++column) {
            run = lanes::Add(run, Times(step.of[column], slots_.FactorOf(slot, column)));
        }
        return run;
    }

    // Every member crossed at sample k.
    void FlushAt(std::uint32_t row, std::uint32_t k) {
        const Sums step = previous_.StepTo(SumsAt(k), k);
        for (std::uint32_t slots = slots_.Occupied() | corrections_.Mask(); slots != 0;
             slots &= slots - 1u) {
            const auto slot = static_cast<std::uint32_t>(std::countr_zero(slots));
            AddRow(slot, row, lanes::Add(SlotRun(slot, step), corrections_.Take(slot)));
        }
    }

    // Each member crossed one sample before the guess (`early`), at it, or one after (`late`): as
    // in FlushSpread, with each slot's distance from the guess made of the two samples' pixels.
    void FlushNear(std::uint32_t row, std::uint32_t guess, std::uint32_t early,
                   std::uint32_t late) {
        lanes::Int4 pixelBefore[kInputColumns];
        lanes::Int4 pixelAt[kInputColumns];
        for (std::uint32_t column = 0; column < kColumns; ++column) {
            pixelBefore[column] = PixelAt(tables_[column], guess - 1u);
            pixelAt[column] = PixelAt(tables_[column], guess);
        }
        const Sums step = previous_.StepTo(SumsAt(guess), guess);
        for (std::uint32_t slots = slots_.Occupied() | corrections_.Mask(); slots != 0;
             slots &= slots - 1u) {
            const auto slot = static_cast<std::uint32_t>(std::countr_zero(slots));
            lanes::Int4 offset = lanes::Zero();
            for (std::uint32_t column = 0; column < kColumns; ++column) {
                offset = lanes::Add(offset, NearOffset(slots_.MemberMask(slot, column), early, late,
                                                       pixelBefore[column], pixelAt[column]));
            }
            const lanes::Int4 run = lanes::Add(SlotRun(slot, step), offset);
            AddRow(slot, row, lanes::Add(run, corrections_.Take(slot)));
            corrections_.Set(slot, lanes::Subtract(lanes::Zero(), offset),
                             (slots_.MemberMask(slot) & (early | late)) != 0);
        }
    }

    // Each member crossed at its own sample: the slots add the runs to the guess, and each member's
    // distance from it goes into its slot's run now and, the other way, into its correction.
    void FlushSpread(std::uint32_t row, std::uint32_t guess) {
        const Sums atGuess = SumsAt(guess);
        lanes::Int4 oneBefore[kInputColumns];
        lanes::Int4 oneAfter[kInputColumns];
        for (std::uint32_t column = 0; column < kColumns; ++column) {
            oneBefore[column] = lanes::Subtract(PrefixOf(column, guess - 1u), atGuess.of[column]);
            oneAfter[column] = lanes::Subtract(PrefixOf(column, guess + 1u), atGuess.of[column]);
        }
        lanes::Int4 offsets[kSlots]{};
        std::uint32_t offSlots = 0;
        for (std::uint32_t member = 0; member < group_.count; ++member) {
            const std::uint32_t k = crossing_[member];
            if (k == guess) {
                continue;
            }
            const std::uint32_t column = slots_.ColumnOf(member);
            const lanes::Int4 offset =
                k == guess - 1u   ? oneBefore[column]
                : k == guess + 1u ? oneAfter[column]
                                  : lanes::Subtract(PrefixOf(column, k), atGuess.of[column]);
            const std::uint32_t slot = slots_.SlotOf(member);
            offsets[slot] = lanes::Add(offsets[slot], offset);
            offSlots |= 1u << slot;
        }
        const Sums step = previous_.StepTo(atGuess, guess);
        for (std::uint32_t slots = slots_.Occupied() | corrections_.Mask(); slots != 0;
             slots &= slots - 1u) {
            const auto slot = static_cast<std::uint32_t>(std::countr_zero(slots));
            const lanes::Int4 run = lanes::Add(SlotRun(slot, step), offsets[slot]);
            AddRow(slot, row, lanes::Add(run, corrections_.Take(slot)));
            corrections_.Set(slot, lanes::Subtract(lanes::Zero(), offsets[slot]),
                             ((offSlots >> slot) & 1u) != 0);
        }
    }

    const LockstepGroup& group_;
    const LockstepTarget& target_;
    const float* ty_;
    const PrefixTables* tables_; // per input column
    std::uint32_t first_;
    std::uint32_t end_;
    SearchedSegment segment_;    // first_ to end_, as boundaries are searched in
    std::uint32_t rowFirst_ = 0; // the members' first row, the way they go
    std::uint32_t rowLast_ = 0;
    std::uint32_t xLow_ = 0;
    bool inside_ = false;
    // Fields without an initial value are set in Prepare before their first use; those that gather
    // start at 0.
    MemberLines<kRising> lines_;
    MemberSlots<kColumns> slots_;
    ColumnChanges changes_;
    SlotCorrections corrections_;
    std::uint32_t crossing_[kLockstepMembers];
    PreviousBoundary<kColumns> previous_;
    std::size_t columnStart_[kSlots];
};

template <std::uint32_t kColumns>
bool AddStretchOf(const LockstepGroup& group, const LockstepTarget& target) {
    if (group.lines[0].y.rising) {
        Lockstep<true, kColumns> lockstep(group, target);
        return lockstep.Add();
    }
    Lockstep<false, kColumns> lockstep(group, target);
    return lockstep.Add();
}

bool AddStretch(const LockstepGroup& group, const LockstepTarget& target) {
    return group.second != 0 ? AddStretchOf<kInputColumns>(group, target)
                             : AddStretchOf<1>(group, target);
}

// The samples from `first` to the segment's end in stretches, each ending where the next begins.
class StretchPlan {
  public:
    // For a segment whose members spread over more columns than the slots. False when some part
    // of fewer than 2 x kShortestStretch samples still spreads too far, or the plan would take more
    // than kMostStretches stretches.
    bool Make(const LockstepGroup& group, const float* ty) {
        count_ = 0;
        return Split(group, ty, group.first, group.end, kSlots);
    }

    std::uint32_t Count() const { return count_; }
    std::uint32_t End(std::uint32_t s) const { return ends_[s]; }

  private:
    // Halves [first, end), whose members spread over `spread` + 1 destination columns, until every
    // part fits the slots.
    bool Split(const LockstepGroup& group, const float* ty, std::uint32_t first, std::uint32_t end,
               std::uint32_t spread) {
        if (spread < kSlots) {
            if (count_ == kMostStretches) {
                return false;
            }
            ends_[count_++] = end;
            return true;
        }
        if (end - first < 2u * kShortestStretch) {
            return false;
        }
        const std::uint32_t middle = first + (end - first) / 2u;
        return Split(group, ty, first, middle, ColumnSpreadOver(group, ty, first, middle)) &&
               Split(group, ty, middle, end, ColumnSpreadOver(group, ty, middle, end));
    }

    std::uint32_t ends_[kMostStretches];
    std::uint32_t count_ = 0;
};

} // namespace

bool AddLockstep(const LockstepGroup& group, const LockstepTarget& target) {
    if (AddStretch(group, target)) {
        return true;
    }
    StretchPlan plan;
    if (!plan.Make(group, target.ty)) {
        return false;
    }
    std::uint32_t first = group.first;
    for (std::uint32_t s = 0; s < plan.Count(); ++s) {
        const std::uint32_t end = plan.End(s);
        SegmentLines lines[kLockstepMembers];
        for (std::uint32_t member = 0; member < group.count; ++member) {
            lines[member] = {Restricted(group.lines[member].x, target.ty, first, end),
                             Restricted(group.lines[member].y, target.ty, first, end)};
        }
        // The plan keeps each stretch's members within the slots.
        [[maybe_unused]] const bool added =
            AddStretch({lines, group.count, first, end, group.second}, target);
        assert(added);
        first = end;
    }
    return true;
}

} // namespace qor
