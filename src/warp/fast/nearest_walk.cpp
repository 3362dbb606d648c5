#include "warp/fast/nearest_walk.h"

#include "warp/fast/open_tallies.h"
#include "warp/fast/vector/lanes.h"
#include "warp/inlining.h"

#include <cassert>

namespace qor {
namespace {

// Lanes 0 and 1 of a lanes::SignBits, where LoadTwoFloats puts its two floats.
inline constexpr int kFirstLane = 1 << 0;
inline constexpr int kSecondLane = 1 << 1;
inline constexpr int kPairLanes = kFirstLane | kSecondLane;

// The searches where an estimate misses, out of line so that they keep their registers out of the
// pieces' loops (and the segment's state out of memory): the X line's i-th boundary and the start
// of the row whose boundary is `target`.
QOR_OUT_OF_LINE std::uint32_t SearchedBoundary(const AxisLine& line, const float* ty,
                                               std::uint32_t first, std::uint32_t end,
                                               std::uint32_t i) {
    return Boundary(line, ty, first, end, i);
}

template <bool kRising>
QOR_OUT_OF_LINE std::uint32_t SearchedRowStart(const AxisLine& line, const float* ty,
                                               std::uint32_t first, std::uint32_t end,
                                               float target) {
    // The row whose boundary this is.
    const auto row = static_cast<std::uint32_t>(target + (kRising ? 0.5f : -0.5f));
    return Boundary(line, ty, first, end,
                    kRising ? row - line.firstCategory : line.firstCategory - row);
}

// Where the Y line of the segment [first, end) reaches each row after its first: the first
// sample of the row.
struct RowStarts {
    const AxisLine& line;
    const float* ty;
    std::uint32_t first;
    std::uint32_t end;
    // The line's factors in every lane, kept by value: the tallies' stores cannot alias them.
    lanes::Float4 d;
    lanes::Float4 l;
    lanes::Float4 scale;
    // The linear estimate of where row r starts: base + r x samplesPerUnit.
    double base;
    double samplesPerUnit;
    double lowest;
    double highest;

    RowStarts(const AxisLine& y, lanes::Float4 scales, const float* t, std::uint32_t f,
              std::uint32_t e)
        : line(y), ty(t), first(f), end(e), d(lanes::SplatFloat(y.d)), l(lanes::SplatFloat(y.l)),
          scale(scales), base(y.first - (y.z0 + (y.rising ? 0.5 : -0.5)) * y.samplesPerUnit),
          samplesPerUnit(y.samplesPerUnit), lowest(f), highest(e - 1u) {}

    // Where row r is estimated to start, and the boundary its first sample passes, for a row
    // after the line's first, rising (kRising) or falling. A step of one row keeps the
    // boundary exact (a whole number and a half) and moves the estimate, only ever a guess.
    struct Cursor {
        double estimate;
        float target;
    };

    template <bool kRising> Cursor CursorAt(std::uint32_t row) const {
        // Rows stay below 2^21 (and the row before row 0, -1, wraps to the largest value):
        // they convert as signed 32-bit integers, without widening.
        const auto signedRow = static_cast<std::int32_t>(row);
        assert(signedRow >= -1 && signedRow < (1 << 21));
        return {base + static_cast<double>(signedRow) * samplesPerUnit,
                static_cast<float>(signedRow) + (kRising ? -0.5f : 0.5f)};
    }

    template <bool kRising> void Step(Cursor& cursor) const {
        cursor.estimate += kRising ? samplesPerUnit : -samplesPerUnit;
        cursor.target += kRising ? 1.0f : -1.0f;
    }

    // For a row after the line's first and up to its last (a piece's rows lie between).
    template <bool kRising> std::uint32_t Into(std::uint32_t row) const {
        return Into<kRising>(CursorAt<kRising>(row));
    }

    template <bool kRising> std::uint32_t Into(const Cursor& cursor) const {
        const double estimate = cursor.estimate;
        const float target = cursor.target;
        if (estimate > lowest && estimate < highest) {
            // Nearly always the sample after the estimate is the first past the boundary.
            const auto guess = static_cast<std::uint32_t>(estimate) + 1u;
            // Both samples in one evaluation: short of the target, rising, only the sample before
            // the guess; falling, only the guess.
            const lanes::Float4 z = lanes::Multiply(
                lanes::Add(lanes::Multiply(d, lanes::LoadTwoFloats(ty + guess - 1u)), l), scale);
            const int shortOf =
                lanes::SignBits(lanes::LessThan(z, lanes::SplatFloat(target))) & kPairLanes;
            if (shortOf == (kRising ? kFirstLane : kSecondLane)) {
                return guess;
            }
        }
        return SearchedRowStart<kRising>(line, ty, first, end, target);
    }
};

// The rows of one piece under "Nearest", a rising (kRising) or falling line in the column whose
// tallies start at columnStart, its last row's tally lastTally, its samples ending at pieceEnd.
template <bool kRising> struct NearestRows {
    const FirstSamples& fill;
    const RowStarts& crossings;
    std::size_t columnStart;
    std::size_t lastTally;
    std::uint32_t pieceEnd;

    // From a pixel that holds its five samples on to the next of the piece that still takes
    // samples (kNoTally when none does), `start` moved on to that pixel's first sample.
    std::size_t NextOpen(std::size_t tally, std::uint32_t& start) const {
        tally = NextOpenTally<kRising>(fill.complete, tally, lastTally);
        if (tally != kNoTally) {
            const auto row = static_cast<std::uint32_t>(tally - columnStart);
            start = std::max(start, crossings.Into<kRising>(row));
        }
        return tally;
    }

    // Rows whose pixels take samples, one after the other from the pixel of `tally`, whose
    // first sample is `start`: where the next row starts is estimated a row on from the last.
    // Returns the first pixel met that holds its five samples (with `start` its first sample),
    // or kNoTally once the piece's last row is filled.
    std::size_t FillOpenRows(std::size_t tally, std::uint32_t& start) const {
        const auto row = static_cast<std::uint32_t>(tally - columnStart);
        RowStarts::Cursor after = crossings.CursorAt<kRising>(kRising ? row + 1u : row - 1u);
        for (;;) {
            // Where the row ends: the piece's last sample is in the last row.
            const bool last = tally == lastTally;
            const std::uint32_t next =
                !last ? std::max(start, crossings.Into<kRising>(after)) : pieceEnd;
            fill.Add(start, std::min(pieceEnd, next), tally);
            if (last) {
                return kNoTally;
            }
            tally = kRising ? tally + 1u : tally - 1u;
            crossings.Step<kRising>(after);
            start = next;
            if (fill.Held(tally) == kNearestSampleLimit) {
                return tally;
            }
        }
    }
};

// The X and Y lines of a segment in the lanes (X, Y, X, Y), evaluated at two samples at once with
// the operations of AxisLine::At and AxisLine::Category; what all lines share comes made.
class LinePairLanes {
  public:
    LinePairLanes(const AxisLine& x, const AxisLine& y, const PairedCoordinates& shared)
        : d_(lanes::Floats(x.d, y.d, x.d, y.d)), l_(lanes::Floats(x.l, y.l, x.l, y.l)),
          scale_(shared.scales), limit_(shared.limits), outside_(shared.outsides) {}

    // t holds two samples' weights, each in two lanes: (t0, t0, t1, t1).
    lanes::Float4 At(lanes::Float4 t) const {
        return lanes::Multiply(lanes::Add(lanes::Multiply(d_, t), l_), scale_);
    }

    lanes::Int4 Categories(lanes::Float4 z) const { return qor::Categories(z, limit_, outside_); }

  private:
    lanes::Float4 d_;
    lanes::Float4 l_;
    lanes::Float4 scale_;
    lanes::Float4 limit_;
    lanes::Int4 outside_;
};

// The X lanes of LinePairLanes in lanes::SignBits: the sample before a boundary's guess, the guess.
inline constexpr int kBeforeXLane = 1 << 0;
inline constexpr int kAtXLane = 1 << 2;
inline constexpr int kXLanes = kBeforeXLane | kAtXLane;

// One segment under "Nearest" whose Y line rises (kRising) or falls, piece by piece of one
// destination column; its X and Y lines pass fewer boundaries together than it has samples, do
// not lie wholly outside the PGU, their columns made ready. Each piece's end (the X line's next
// boundary) and the rows on either side of it are found one piece ahead, so that the piece need not
// wait for them; the first samples, the segment's bounds and both lines' lanes are kept by value,
// at hand for every piece (a search's call cannot change them).
template <bool kRising> class NearestSegment {
  public:
    NearestSegment(const NearestTarget& target, const AxisLine& x, const AxisLine& y,
                   std::uint32_t first, std::uint32_t end)
        : fill_(target.fill), sums_(*target.sums), ty_(target.ty), columnCount_(target.columnCount),
          rowCount_(target.rowCount), x_(x), y_(y), lines_(x, y, *target.coordinates),
          segment_(first, end), crossings_(y, target.coordinates->rowScales, target.ty, first, end),
          shortOfX_(x.rising ? kBeforeXLane : kAtXLane) {}

    void Follow() {
        const std::uint32_t end = segment_.end;
        const PieceEnd last{end, {y_.CategoryAfter(y_.changes), 0}};
        std::uint32_t begin = segment_.first;
        std::uint32_t firstRow = y_.firstCategory;
        PieceEnd piece = x_.changes != 0 ? EndAfter(1) : last;
        for (std::uint32_t passed = 0;; ++passed) {
            const PieceEnd next = passed + 1u < x_.changes ? EndAfter(passed + 2u) : last;
            const std::uint32_t column = x_.CategoryAfter(passed);
            if (piece.sample > begin && column < columnCount_) {
                Piece(begin, piece.sample, column, firstRow, piece.rows.before);
            }
            if (piece.sample == end) {
                return;
            }
            begin = piece.sample;
            firstRow = piece.rows.at;
            piece = next;
        }
    }

  private:
    // Where a piece ends: the first sample past one of the X line's boundaries, and the rows of the
    // samples before it and at it (at the segment's end, the last row).
    struct PieceEnd {
        std::uint32_t sample;
        CategoryPair rows;
    };

    // The end of the piece before the X line's i-th boundary (i from 1 to its changes). Nearly
    // always the sample after the linear estimate is the first past the boundary; one evaluation
    // of both lines at it and at the sample before it shows so and gives the rows there.
    PieceEnd EndAfter(std::uint32_t i) const {
        const float target =
            static_cast<float>(x_.CategoryAfter(i - 1u)) + (x_.rising ? 0.5f : -0.5f);
        const double estimate = x_.first + (double{target} - x_.z0) * x_.samplesPerUnit;
        if (estimate > segment_.lowestEstimate && estimate < segment_.highestEstimate) {
            const auto guess = static_cast<std::uint32_t>(estimate) + 1u;
            const lanes::Float4 z = lines_.At(lanes::LoadEachTwice(ty_ + guess - 1u));
            // Short of the target: rising, only the sample before the guess; falling, only the
            // guess.
            const int shortOf =
                lanes::SignBits(lanes::LessThan(z, lanes::SplatFloat(target))) & kXLanes;
            if (shortOf == shortOfX_) {
                const lanes::Int4 categories = lines_.Categories(z);
                return {guess, {lanes::Lane<1>(categories), lanes::Lane<3>(categories)}};
            }
        }
        const std::uint32_t sample = SearchedBoundary(x_, ty_, segment_.first, segment_.end, i);
        return {sample, CategoriesAround(y_, ty_, sample)};
    }

    // A rising (kRising) or falling line through samples j to pieceEnd - 1 of the
    // segment [first, end), all in destination column ox, from row oy to row lastY: row by row,
    // each pixel that still takes samples gets the first ones of its run; rows whose pixels hold
    // five already are passed over. Rows from H on lie outside: a rising piece may leave the PGU, a
    // falling one come into it from above.
    void Piece(std::uint32_t j, std::uint32_t pieceEnd, std::uint32_t ox, std::uint32_t oy,
               std::uint32_t lastY) const {
        const std::uint32_t outside = rowCount_;
        if (kRising ? oy >= outside : lastY >= outside) {
            return;
        }
        if (kRising && lastY >= outside) {
            // The samples from row H on are dropped: the piece ends where they start.
            pieceEnd = crossings_.Into<kRising>(outside);
            lastY = outside - 1u;
        }
        const FirstSamples& fill = fill_;
        const std::size_t columnStart = ColumnStart(sums_, ox);
        const NearestRows<kRising> piece{fill, crossings_, columnStart, columnStart + lastY,
                                         pieceEnd};
        std::size_t tally = columnStart + std::min(oy, outside - 1u);
        std::uint32_t start = j; // the piece's first sample in row oy
        // A falling piece may come into the PGU from above. A pixel holds five samples exactly
        // when it is marked complete.
        bool passOver = (!kRising && oy >= outside) || fill.Held(tally) == kNearestSampleLimit;
        for (;; passOver = true) {
            if (passOver) {
                tally = piece.NextOpen(tally, start);
                if (tally == kNoTally) {
                    return;
                }
            }
            tally = piece.FillOpenRows(tally, start);
            if (tally == kNoTally) {
                return;
            }
        }
    }

    FirstSamples fill_;
    const PixelSums& sums_;
    const float* ty_;
    std::uint32_t columnCount_;
    std::uint32_t rowCount_;
    const AxisLine& x_;
    const AxisLine& y_;
    LinePairLanes lines_;
    SearchedSegment segment_;
    RowStarts crossings_;
    int shortOfX_; // the X lanes short of a boundary where the guess is the first sample past it
};

} // namespace

// Out of line: the rare case keeps its registers out of the fill loop.
QOR_OUT_OF_LINE std::uint64_t FirstSamples::SumOverRuns(std::uint32_t first,
                                                        std::uint32_t stop) const {
    std::uint64_t total = 0;
    std::uint32_t run = sampleRuns[first].run;
    for (std::uint32_t position = first;;) {
        const std::uint32_t inRun = std::min(stop, runs[run].end) - position;
        total += inRun * pixelOfRun[run];
        position += inRun;
        if (position == stop) {
            return total;
        }
        ++run;
    }
}

namespace {

// A segment crossing more pixels than it has samples: each sample's destination on its own.
QOR_OUT_OF_LINE void FollowSampleBySample(const NearestTarget& target, const AxisLine& x,
                                          const AxisLine& y, std::uint32_t first,
                                          std::uint32_t end) {
    for (std::uint32_t j = first; j < end; ++j) {
        const std::uint32_t ox = x.Category(x.At(target.ty[j]));
        const std::uint32_t oy = y.Category(y.At(target.ty[j]));
        if (ox < target.columnCount && oy < target.rowCount) {
            target.fill.Add(j, j + 1u, ColumnStart(*target.sums, ox) + oy);
        }
    }
}

} // namespace

void FollowNearestColumn(const NearestTarget& target, PixelSums& sums, const SegmentLines* lines,
                         const RowSegment* segments, std::uint32_t count) {
    for (std::uint32_t s = 0; s < count; ++s) {
        const RowSegment& segment = segments[s];
        const AxisLine& x = lines[s].x;
        const AxisLine& y = lines[s].y;
        // A segment whose weight is not a number (its upper neighbour coincides with the lower
        // one, which happens only where the position is that neighbour exactly, so the weight is
        // 0 / 0) has no sample with a position: every one of them is dropped. So is a segment
        // wholly outside the PGU.
        if (segment.r1 <= segment.r0 || (x.changes == 0 && x.firstCategory == target.columnCount) ||
            (y.changes == 0 && y.firstCategory == target.rowCount)) {
            continue;
        }
        // The line stays between its first and last column.
        const std::uint32_t lastX = x.CategoryAfter(x.changes);
        PrepareColumns(sums, std::min(x.firstCategory, lastX), std::max(x.firstCategory, lastX));
        const std::uint32_t first = segment.first;
        const std::uint32_t end = segment.end;
        if (x.changes + std::uint64_t{y.changes} >= end - first) {
            FollowSampleBySample(target, x, y, first, end);
        } else if (y.rising) {
            NearestSegment<true>(target, x, y, first, end).Follow();
        } else {
            NearestSegment<false>(target, x, y, first, end).Follow();
        }
    }
}

} // namespace qor
