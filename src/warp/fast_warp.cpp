#include "warp/fast_warp.h"

#include "QORPlugin.h"
#include "warp/exact_rounding.h"
#include "warp/fast_axis_line.h"
#include "warp/fast_column_prefix.h"
#include "warp/fast_pixel_sums.h"
#include "warp/fast_sample_lattice.h"
#include "warp/reference_warp.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <new>

namespace qor {
namespace {

constexpr std::uint64_t kReferenceBytesPerPixel = 32;

struct GridPoint {
    float x;
    float y;
};

// The number of lanes set in a mask.
std::uint32_t LanesIn(std::uint32_t mask) {
    mask = mask - ((mask >> 1) & 0x55555555u);
    mask = (mask & 0x33333333u) + ((mask >> 2) & 0x33333333u);
    return (((mask + (mask >> 4)) & 0x0F0F0F0Fu) * 0x01010101u) >> 24;
}

// n copies of a run added up, lane by lane modulo 2^32 (SSE2 has no 32-bit lane product).
__m128i Times(__m128i run, std::uint32_t n) {
    if (n <= 1) {
        return n == 0 ? _mm_setzero_si128() : run;
    }
    const __m128i factor = _mm_set1_epi32(static_cast<int>(n));
    const __m128i even = _mm_mul_epu32(run, factor);
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(run, 32), factor);
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                              _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}

// Neighbouring columns (up to kCapacity, about as many as sample columns read one input column
// at 1:1) that read the same input column between the same two grid columns.
struct ColumnGroup {
    static constexpr std::uint32_t kCapacity = 12;
    static constexpr std::uint32_t kVectors = (kCapacity + 3u) / 4u;
    SampleColumn columns[kCapacity];
    std::uint32_t count = 0;

    bool Takes(const SampleColumn& column) const {
        return count < kCapacity && column.regular &&
               (count == 0 || (column.ix == columns[0].ix && column.c0 == columns[0].c0 &&
                               column.c1 == columns[0].c1));
    }
};

struct FastWarp {
    const WarpInputs& in;
    bool limitToFiveSamples;
    float pguWidthF;
    float pguHeightF;
    float scaleX;
    float scaleY;
    const SampleRows& rows;
    ColumnPrefix& prefix;
    PixelSums& sums;
    std::uint32_t currentIx = 0; // the input column of the column being followed

    GridPoint Point(std::uint32_t row, std::uint32_t column) const {
        const std::uint32_t index = 2u * (row * in.gridColumns + column);
        return {static_cast<float>(in.grid[index]), static_cast<float>(in.grid[index + 1])};
    }

    void Column(const SampleColumn& column) {
        currentIx = column.ix;
        if (column.regular && !limitToFiveSamples && prefix.ix != column.ix) {
            BuildColumnPrefix(prefix, rows, in, column.ix);
        }
        for (std::uint32_t s = 0; s < rows.segmentCount; ++s) {
            const RowSegment& segment = rows.segments[s];
            if (column.regular && segment.r1 > segment.r0) {
                RegularSegment(column, segment);
            } else {
                SampleBySample(column, segment);
            }
        }
    }

    struct SegmentLines {
        AxisLine x;
        AxisLine y;
    };

    // The column's positions on the cell's top and bottom grid rows, interpolated along each row
    // exactly as the reference does.
    struct CellEdges {
        float topX;
        float topY;
        float bottomX;
        float bottomY;
    };
    CellEdges Edges(const SampleColumn& column, const RowSegment& segment) const {
        const GridPoint p00 = Point(segment.r0, column.c0);
        const GridPoint p01 = Point(segment.r0, column.c1);
        const GridPoint p10 = Point(segment.r1, column.c0);
        const GridPoint p11 = Point(segment.r1, column.c1);
        const float tx = column.tx;
        return {(p01.x - p00.x) * tx + p00.x, (p01.y - p00.y) * tx + p00.y,
                (p11.x - p10.x) * tx + p10.x, (p11.y - p10.y) * tx + p10.y};
    }

    SegmentLines Lines(const SampleColumn& column, const RowSegment& segment) const {
        const float* ty = rows.ty.get();
        const auto [topX, topY, bottomX, bottomY] = Edges(column, segment);
        return {MakeAxisLine(topX, bottomX, scaleX, in.pguWidth, ty, segment.first, segment.end),
                MakeAxisLine(topY, bottomY, scaleY, in.pguHeight, ty, segment.first, segment.end)};
    }

    void RegularSegment(const SampleColumn& column, const RowSegment& segment) {
        const SegmentLines lines = Lines(column, segment);
        FollowSegment(lines.x, lines.y, segment.first, segment.end);
    }

    // Follows a column through one grid cell run by run: a run ends where the destination column
    // or row changes.
    void FollowSegment(const AxisLine& lineX, const AxisLine& lineY, std::uint32_t first,
                       std::uint32_t end) {
        const float* ty = rows.ty.get();
        if ((lineX.changes == 0 && lineX.firstCategory == in.pguWidth) ||
            (lineY.changes == 0 && lineY.firstCategory == in.pguHeight)) {
            return; // the whole segment lies outside the PGU
        }
        if (lineX.changes + std::uint64_t{lineY.changes} >= end - first) {
            RunsSampleBySample(lineX, lineY, first, end);
            return;
        }
        // Pieces of one destination column, each cut into runs of one destination row.
        std::uint32_t j = first;
        std::uint32_t passedX = 0;
        std::uint32_t ox = lineX.firstCategory;
        std::uint32_t changeX = lineX.changes != 0 ? Boundary(lineX, ty, first, end, 1) : end;
        for (;;) {
            if (changeX > j && ox < in.pguWidth) {
                ColumnPiece(lineY, first, end, j, changeX, ox);
            }
            if (changeX == end) {
                return;
            }
            j = changeX;
            ox = lineX.CategoryAfter(++passedX);
            changeX = passedX < lineX.changes ? Boundary(lineX, ty, first, end, passedX + 1u) : end;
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
        if (prefix.ix != group.columns[0].ix) {
            BuildColumnPrefix(prefix, rows, in, group.columns[0].ix);
        }
        for (std::uint32_t s = 0; s < rows.segmentCount; ++s) {
            const RowSegment& segment = rows.segments[s];
            if (segment.r1 > segment.r0) {
                GroupSegment(group, segment);
            } else {
                for (std::uint32_t lane = 0; lane < group.count; ++lane) {
                    SampleBySample(group.columns[lane], segment);
                }
            }
        }
    }

    void GroupSegment(const ColumnGroup& group, const RowSegment& segment) {
        const std::uint32_t first = segment.first;
        const std::uint32_t end = segment.end;
        SegmentLines lines[ColumnGroup::kCapacity];
        // All lanes' runs may be added at once: kLongestRun bounds their sum.
        bool together = end - first >= 2 && end - first <= kLongestRun / ColumnGroup::kCapacity;
        for (std::uint32_t lane = 0; lane < group.count; ++lane) {
            lines[lane] = Lines(group.columns[lane], segment);
            const SegmentLines& l = lines[lane];
            together = together && l.y.rising && l.y.changes != 0 &&
                       l.x.changes + std::uint64_t{l.y.changes} < end - first;
        }
        if (!together) {
            for (std::uint32_t lane = 0; lane < group.count; ++lane) {
                FollowSegment(lines[lane].x, lines[lane].y, first, end);
            }
            return;
        }
        Lockstep(lines, group.count, first, end);
    }

    // The lanes go up the rows of the segment together. All read the same input column, so what
    // a destination pixel gathers from several lanes is a sum of prefix-sum differences, and only
    // where each lane crosses each row boundary matters, not the order. Lanes with the same
    // destination column share a slot; per row boundary a slot adds the prefix sums at its lanes'
    // crossings minus those at their previous crossings. A lane that changes destination column
    // within a row closes its part in the old slot and opens it in the new one at that sample.
    void Lockstep(const SegmentLines* lines, std::uint32_t count, std::uint32_t first,
                  std::uint32_t end) {
        const float* ty = rows.ty.get();
        const LaneQuad* prefixSums = prefix.sums.get();
        constexpr std::uint32_t kLanes = ColumnGroup::kVectors * 4u;
        alignas(16) float slopes[kLanes];
        alignas(16) float offsets[kLanes];
        std::uint32_t ox[kLanes];
        // The first sample at which the lane's column changes; padding lanes never change.
        alignas(16) std::uint32_t nextX[kLanes];
        std::uint32_t slotOf[kLanes];
        std::uint32_t crossing[kLanes]; // the lane's first sample past the current row
        constexpr std::uint32_t kFreeSlot = std::numeric_limits<std::uint32_t>::max();
        struct Slot {
            std::uint32_t column;
            std::uint32_t lanes; // mask
            std::uint32_t count; // of lanes
            __m128i pending;     // minus the prefix sums where the row's runs start
        };
        Slot slots[ColumnGroup::kCapacity];
        std::uint32_t slotCount = 0;
        std::uint32_t rowLow = lines[0].y.firstCategory;
        std::uint32_t rowHigh = 0;
        auto findNextX = [&](std::uint32_t lane) {
            const AxisLine& lineX = lines[lane].x;
            const std::uint32_t passed =
                lineX.rising ? ox[lane] - lineX.firstCategory : lineX.firstCategory - ox[lane];
            nextX[lane] =
                passed < lineX.changes ? Boundary(lineX, ty, first, end, passed + 1u) : end;
        };
        // A slot of the column, a free one or a new one: every slot in use holds a lane.
        auto slotFor = [&](std::uint32_t column) {
            std::uint32_t free = slotCount;
            for (std::uint32_t s = 0; s < slotCount; ++s) {
                if (slots[s].column == column) {
                    return s;
                }
                if (slots[s].column == kFreeSlot && free == slotCount) {
                    free = s;
                }
            }
            slots[free] = Slot{column, 0, 0, _mm_setzero_si128()};
            slotCount = std::max(slotCount, free + 1u);
            return free;
        };
        auto addRow = [&](const Slot& slot, std::uint32_t row, __m128i run) {
            if (slot.column < in.pguWidth && row < in.pguHeight) {
                AddRun(sums, std::size_t{slot.column} * in.pguHeight + row, run);
            }
        };
        for (std::uint32_t lane = 0; lane < kLanes; ++lane) {
            const SegmentLines& l = lines[lane < count ? lane : 0];
            slopes[lane] = l.y.d;
            offsets[lane] = l.y.l;
            nextX[lane] = end;
        }
        const __m128i firstSums = LoadQuad(prefixSums + first);
        std::uint32_t firstColumnChange = end;
        for (std::uint32_t lane = 0; lane < count; ++lane) {
            const SegmentLines& l = lines[lane];
            rowLow = std::min(rowLow, l.y.firstCategory);
            rowHigh = std::max(rowHigh, l.y.CategoryAfter(l.y.changes));
            ox[lane] = l.x.firstCategory;
            findNextX(lane);
            firstColumnChange = std::min(firstColumnChange, nextX[lane]);
            const std::uint32_t s = slotFor(ox[lane]);
            slotOf[lane] = s;
            slots[s].lanes |= 1u << lane;
            ++slots[s].count;
            slots[s].pending = _mm_sub_epi32(slots[s].pending, firstSums);
        }
        __m128 slopeY[ColumnGroup::kVectors];
        __m128 offsetY[ColumnGroup::kVectors];
        for (std::uint32_t k = 0; k < ColumnGroup::kVectors; ++k) {
            slopeY[k] = _mm_load_ps(slopes + 4u * k);
            offsetY[k] = _mm_load_ps(offsets + 4u * k);
        }
        const __m128 scaleYs = _mm_set1_ps(scaleY);
        const std::uint32_t allLanes = (1u << count) - 1u;

        // The lanes whose scaled Y at sample k lies short of the target.
        auto shortOf = [&](std::uint32_t k, __m128 targets) {
            const __m128 t = _mm_set1_ps(ty[k]);
            std::uint32_t mask = 0;
            for (std::uint32_t v = 0; v < ColumnGroup::kVectors; ++v) {
                const __m128 y =
                    _mm_mul_ps(_mm_add_ps(_mm_mul_ps(slopeY[v], t), offsetY[v]), scaleYs);
                mask |= static_cast<std::uint32_t>(_mm_movemask_ps(_mm_cmpge_ps(y, targets)))
                        << (4u * v);
            }
            return ~mask & allLanes;
        };
        // The exact crossing of one lane, wherever it lies.
        auto exactCrossing = [&](std::uint32_t lane, std::uint32_t row) {
            const AxisLine& lineY = lines[lane].y;
            if (row < lineY.firstCategory) {
                return first;
            }
            if (row >= lineY.CategoryAfter(lineY.changes)) {
                return end;
            }
            return Boundary(lineY, ty, first, end, row - lineY.firstCategory + 1u);
        };
        // Lanes whose column changes before their crossing: each change closes the lane's part
        // of the row in its old slot and opens it in the new one. A slot left empty is complete
        // for the row and is freed.
        // The lanes whose column changes at or before sample `bound`, and the first change of all.
        // Sample indices stay below 2^31, so signed comparisons order them.
        auto changingBy = [&](std::uint32_t bound) {
            const __m128i limit = _mm_set1_epi32(static_cast<int>(bound) + 1);
            std::uint32_t mask = 0;
            for (std::uint32_t v = 0; v < ColumnGroup::kVectors; ++v) {
                const __m128i next = _mm_load_si128(reinterpret_cast<const __m128i*>(nextX) + v);
                mask |= static_cast<std::uint32_t>(
                            _mm_movemask_ps(_mm_castsi128_ps(_mm_cmplt_epi32(next, limit))))
                        << (4u * v);
            }
            return mask & allLanes;
        };
        auto earliestChange = [&] {
            __m128i least = _mm_load_si128(reinterpret_cast<const __m128i*>(nextX));
            const auto keepSmaller = [&](__m128i other) {
                const __m128i smaller = _mm_cmplt_epi32(other, least);
                least =
                    _mm_or_si128(_mm_and_si128(smaller, other), _mm_andnot_si128(smaller, least));
            };
            for (std::uint32_t v = 1; v < ColumnGroup::kVectors; ++v) {
                keepSmaller(_mm_load_si128(reinterpret_cast<const __m128i*>(nextX) + v));
            }
            keepSmaller(_mm_shuffle_epi32(least, _MM_SHUFFLE(1, 0, 3, 2)));
            keepSmaller(_mm_shuffle_epi32(least, _MM_SHUFFLE(2, 3, 0, 1)));
            return static_cast<std::uint32_t>(_mm_cvtsi128_si32(least));
        };
        auto settleColumnChanges = [&](std::uint32_t row, std::uint32_t bound, auto&& crossingOf) {
            std::uint32_t changing = changingBy(bound);
            if (changing == 0) {
                return;
            }
            for (; changing != 0; changing &= changing - 1u) {
                const auto lane = static_cast<std::uint32_t>(std::countr_zero(changing));
                while (nextX[lane] < end && nextX[lane] <= crossingOf(lane)) {
                    const std::uint32_t change = nextX[lane];
                    const __m128i at = LoadQuad(prefixSums + change);
                    Slot& old = slots[slotOf[lane]];
                    old.pending = _mm_add_epi32(old.pending, at);
                    old.lanes &= ~(1u << lane);
                    --old.count;
                    if (old.lanes == 0) {
                        addRow(old, row, old.pending);
                        old = Slot{kFreeSlot, 0, 0, _mm_setzero_si128()};
                    }
                    ox[lane] = lines[lane].x.Category(lines[lane].x.At(ty[change]));
                    const std::uint32_t s = slotFor(ox[lane]);
                    slotOf[lane] = s;
                    slots[s].lanes |= 1u << lane;
                    ++slots[s].count;
                    slots[s].pending = _mm_sub_epi32(slots[s].pending, at);
                    findNextX(lane);
                }
            }
            firstColumnChange = earliestChange();
        };
        // Adds each slot's runs of the row and starts the next row there; free slots are dropped.
        auto flush = [&](std::uint32_t row, auto&& crossingSums) {
            std::uint32_t kept = 0;
            for (std::uint32_t s = 0; s < slotCount; ++s) {
                Slot slot = slots[s];
                if (slot.column == kFreeSlot) {
                    continue;
                }
                const __m128i reached = crossingSums(slot);
                addRow(slot, row, _mm_add_epi32(slot.pending, reached));
                slot.pending = _mm_sub_epi32(_mm_setzero_si128(), reached);
                if (kept != s) {
                    for (std::uint32_t lane = 0; lane < count; ++lane) {
                        if (((slot.lanes >> lane) & 1u) != 0) {
                            slotOf[lane] = kept;
                        }
                    }
                }
                slots[kept++] = slot;
            }
            slotCount = kept;
        };
        auto sumsAtCrossings = [&](const Slot& slot) {
            __m128i total = _mm_setzero_si128();
            for (std::uint32_t lane = 0; lane < count; ++lane) {
                if (((slot.lanes >> lane) & 1u) != 0) {
                    total = _mm_add_epi32(total, LoadQuad(prefixSums + crossing[lane]));
                }
            }
            return total;
        };

        const AxisLine& guide = lines[0].y;
        const auto lowestGuess = static_cast<std::int64_t>(first) + 1;
        const auto highestGuess = static_cast<std::int64_t>(end) - 1;
        double estimate = guide.first + (double{static_cast<float>(rowLow) + 0.5f} - guide.z0) *
                                            guide.samplesPerUnit;
        float target = static_cast<float>(rowLow) + 0.5f;
        for (std::uint32_t row = rowLow; row < rowHigh; ++row) {
            const auto guess = static_cast<std::uint32_t>(
                std::clamp(static_cast<std::int64_t>(std::max(estimate, -1.0)) + 1, lowestGuess,
                           highestGuess));
            const __m128 targets = _mm_set1_ps(target);
            estimate += guide.samplesPerUnit;
            target += 1.0f;
            // Nearly always every lane crosses at the guess or a sample beside it: lanes short
            // of the target before the guess cross one later, lanes short at the guess two later.
            const std::uint32_t shortBefore = shortOf(guess - 1u, targets);
            const std::uint32_t shortAt = shortOf(guess, targets);
            bool near = true;
            if (shortBefore != allLanes && guess - 1u > first) {
                near = (shortOf(guess - 2u, targets) | shortBefore) == allLanes;
            }
            if (near && shortAt != 0 && guess + 1u < end) {
                near = (shortOf(guess + 1u, targets) & shortAt) == 0;
            }
            if (!near) {
                for (std::uint32_t lane = 0; lane < count; ++lane) {
                    crossing[lane] = exactCrossing(lane, row);
                }
                settleColumnChanges(row, end, [&](std::uint32_t lane) { return crossing[lane]; });
                flush(row, sumsAtCrossings);
                continue;
            }
            const std::uint32_t base = guess - 1u;
            if (firstColumnChange <= guess + 1u) {
                settleColumnChanges(row, guess + 1u, [&](std::uint32_t lane) {
                    return base + ((shortBefore >> lane) & 1u) + ((shortAt >> lane) & 1u);
                });
            }
            const __m128i atGuess = LoadQuad(prefixSums + guess);
            if (shortBefore == allLanes && shortAt == 0) {
                flush(row, [&](const Slot& slot) { return Times(atGuess, slot.count); });
                continue;
            }
            const __m128i atBase = LoadQuad(prefixSums + base);
            flush(row, [&](const Slot& slot) {
                const std::uint32_t n = slot.count;
                const std::uint32_t late = LanesIn(slot.lanes & shortBefore);
                const std::uint32_t later = LanesIn(slot.lanes & shortAt);
                __m128i total =
                    _mm_add_epi32(Times(atBase, n), Times(_mm_sub_epi32(atGuess, atBase), late));
                if (later != 0) {
                    const __m128i afterGuess = LoadQuad(prefixSums + guess + 1u);
                    total = _mm_add_epi32(total, Times(_mm_sub_epi32(afterGuess, atGuess), later));
                }
                return total;
            });
        }
        // The last row reaches the end of the segment.
        settleColumnChanges(rowHigh, end, [&](std::uint32_t) { return end; });
        const __m128i atEnd = LoadQuad(prefixSums + end);
        flush(rowHigh, [&](const Slot& slot) { return Times(atEnd, slot.count); });
    }

    // Samples j to pieceEnd - 1 of the segment [first, end), all in destination column ox. Under
    // "Nearest" the rows whose pixels already hold five samples are passed over without a search.
    void ColumnPiece(const AxisLine& lineY, std::uint32_t first, std::uint32_t end, std::uint32_t j,
                     std::uint32_t pieceEnd, std::uint32_t ox) {
        const float* ty = rows.ty.get();
        const std::size_t columnStart = std::size_t{ox} * in.pguHeight;
        std::uint32_t oy = lineY.Category(lineY.At(ty[j]));
        const std::uint32_t lastY = lineY.Category(lineY.At(ty[pieceEnd - 1u]));
        std::uint32_t passedY = lineY.rising ? oy - lineY.firstCategory : lineY.firstCategory - oy;
        for (;;) {
            if (limitToFiveSamples) {
                const std::uint32_t row = NextIncompleteRow(columnStart, oy, lastY, lineY.rising);
                if (row == in.pguHeight) {
                    return;
                }
                if (row != oy) {
                    passedY += lineY.rising ? row - oy : oy - row;
                    oy = row;
                    j = std::max(j, Boundary(lineY, ty, first, end, passedY));
                }
            }
            const std::uint32_t changeY =
                passedY < lineY.changes ? Boundary(lineY, ty, first, end, passedY + 1u) : end;
            const std::uint32_t runEnd = std::min(changeY, pieceEnd);
            if (runEnd > j && oy < in.pguHeight) {
                AddSamples(j, runEnd, columnStart + oy);
            }
            if (runEnd == pieceEnd) {
                return;
            }
            j = runEnd;
            oy = lineY.CategoryAfter(++passedY);
        }
    }

    // Under "Nearest": the first row from oy towards lastY (rows from H on lie outside) whose pixel
    // in the column starting at cell columnStart still takes samples, or H when there is none.
    std::uint32_t NextIncompleteRow(std::size_t columnStart, std::uint32_t oy, std::uint32_t lastY,
                                    bool rising) const {
        const std::uint32_t outside = in.pguHeight;
        std::size_t cell = kNoCell;
        if (rising) {
            if (oy < outside) {
                cell = NextIncomplete(sums, columnStart + oy,
                                      columnStart + std::min(lastY, outside - 1u));
            }
        } else if (lastY < outside) {
            cell = PreviousIncomplete(sums, columnStart + std::min(oy, outside - 1u),
                                      columnStart + lastY);
        }
        return cell == kNoCell ? outside : static_cast<std::uint32_t>(cell - columnStart);
    }

    // A segment crossing more pixels than it has samples: each sample's destination on its own.
    void RunsSampleBySample(const AxisLine& lineX, const AxisLine& lineY, std::uint32_t first,
                            std::uint32_t end) {
        const float* ty = rows.ty.get();
        for (std::uint32_t j = first; j < end; ++j) {
            const std::uint32_t ox = lineX.Category(lineX.At(ty[j]));
            const std::uint32_t oy = lineY.Category(lineY.At(ty[j]));
            if (ox < in.pguWidth && oy < in.pguHeight) {
                AddSamples(j, j + 1u, std::size_t{ox} * in.pguHeight + oy);
            }
        }
    }

    // Samples first to end - 1 of the column, all on one pixel.
    void AddSamples(std::uint32_t first, std::uint32_t end, std::size_t pixel) {
        if (limitToFiveSamples) {
            // At most five samples, read straight from the input column; no count can come near
            // the spill limit.
            LaneQuad& cell = sums.cells[pixel];
            const std::uint32_t held = cell.lane[3] / kCountUnit;
            if (held >= 5) {
                return;
            }
            const std::uint32_t taken = std::min(end - first, 5u - held);
            const std::uint32_t* inputRows = rows.iy.get() + first;
            const std::uint8_t* column = in.input + 3u * currentIx;
            const std::uint32_t rowStride = 3u * in.inputWidth;
            std::uint32_t sum0 = 0;
            std::uint32_t sum1 = 0;
            std::uint32_t sum2 = 0;
            for (std::uint32_t k = 0; k < taken; ++k) {
                const std::uint8_t* source = column + inputRows[k] * rowStride;
                sum0 += source[0];
                sum1 += source[1];
                sum2 += source[2];
            }
            cell.lane[0] += sum0;
            cell.lane[1] += sum1;
            cell.lane[2] += sum2;
            cell.lane[3] += taken * kCountUnit;
            if (held + taken == 5) {
                MarkComplete(sums, pixel);
            }
            return;
        }
        const LaneQuad* prefixSums = prefix.sums.get();
        while (end - first > kLongestRun) {
            AddRun(sums, pixel,
                   _mm_sub_epi32(LoadQuad(prefixSums + first + kLongestRun),
                                 LoadQuad(prefixSums + first)));
            first += kLongestRun;
        }
        AddRun(sums, pixel,
               _mm_sub_epi32(LoadQuad(prefixSums + end), LoadQuad(prefixSums + first)));
    }

    // Every sample on its own, operation by operation: for columns and rows whose weight is not a
    // number or infinite (an upper neighbour that coincides with the lower one).
    void SampleBySample(const SampleColumn& column, const RowSegment& segment) {
        const auto [topX, topY, bottomX, bottomY] = Edges(column, segment);
        for (std::uint32_t j = segment.first; j < segment.end; ++j) {
            const float ty = rows.ty[j];
            const float scaledX = ((bottomX - topX) * ty + topX) * scaleX;
            const float scaledY = ((bottomY - topY) * ty + topY) * scaleY;
            // Beyond the PGU or not a number: dropped. An infinite weight can make a position
            // minus infinity, which has no pixel either.
            if (!(scaledX <= pguWidthF) || !(scaledY <= pguHeightF) || !(scaledX >= 0.0f) ||
                !(scaledY >= 0.0f)) {
                continue;
            }
            const std::int64_t ox = RoundHalfAwayFromZero(scaledX);
            const std::int64_t oy = RoundHalfAwayFromZero(scaledY);
            if (ox >= in.pguWidth || oy >= in.pguHeight) {
                continue;
            }
            const std::size_t pixel =
                static_cast<std::size_t>(ox) * in.pguHeight + static_cast<std::size_t>(oy);
            if (limitToFiveSamples && SampleCount(sums, pixel) >= 5) {
                continue;
            }
            const std::uint8_t* source = in.input + 3u * (rows.iy[j] * in.inputWidth + column.ix);
            AddRun(sums, pixel,
                   _mm_setr_epi32(source[0], source[1], source[2], static_cast<int>(kCountUnit)));
            if (limitToFiveSamples && SampleCount(sums, pixel) == 5) {
                MarkComplete(sums, pixel);
            }
        }
    }
};

struct FastWarpSizes {
    std::uint32_t columnSamples;
    std::uint32_t rowSamples;
    std::uint64_t pixelCount;
    std::uint64_t fastBytes;
};

FastWarpSizes MeasureFastWarp(const WarpInputs& inputs, std::int32_t algorithm) {
    FastWarpSizes sizes{};
    sizes.columnSamples = SampleCountPerAxis(inputs.pguWidth);
    sizes.rowSamples = SampleCountPerAxis(inputs.pguHeight);
    sizes.pixelCount = std::uint64_t{inputs.pguWidth} * inputs.pguHeight;
    sizes.fastBytes =
        SampleRowsBytes(inputs) + (algorithm == 0 ? 0 : ColumnPrefixBytes(sizes.rowSamples)) +
        PixelSumsBytes(sizes.pixelCount, std::uint64_t{sizes.columnSamples} * sizes.rowSamples,
                       algorithm == 0);
    return sizes;
}

bool FitsWorkingMemory(const FastWarpSizes& sizes) {
    return sizes.fastBytes <= kReferenceBytesPerPixel * sizes.pixelCount;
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
    const FastWarpSizes sizes = MeasureFastWarp(inputs, algorithm);
    if (sizes.pixelCount == 0) {
        return 0;
    }
    if (!FitsWorkingMemory(sizes)) {
        // A PGU only a few pixels wide: the tables of a column would outweigh the pixels.
        return WarpImageReference(inputs, algorithm, output);
    }
    return WarpImageByRuns(inputs, algorithm, output);
}

std::uint32_t WarpImageByRuns(const WarpInputs& inputs, std::int32_t algorithm,
                              std::uint8_t* output) {
    const FastWarpSizes sizes = MeasureFastWarp(inputs, algorithm);
    if (sizes.pixelCount == 0) {
        return 0;
    }

    SampleRows rows;
    ColumnPrefix prefix;
    PixelSums sums;
    // Under "Nearest" a pixel takes at most five samples, read one by one: no prefix sums.
    const std::size_t prefixEntries =
        algorithm == 0 ? 0 : sizes.rowSamples + std::size_t{1} + kPrefixSlack;
    prefix.sums.reset(new (std::nothrow) LaneQuad[prefixEntries]);
    if (!prefix.sums || !BuildSampleRows(inputs, rows) ||
        !AllocatePixelSums(sums, sizes.pixelCount,
                           std::uint64_t{sizes.columnSamples} * sizes.rowSamples, algorithm == 0)) {
        return QOR_STATUS_WARP_ALLOCATION_ERROR;
    }

    const auto pguWidthF = static_cast<float>(inputs.pguWidth);
    const auto pguHeightF = static_cast<float>(inputs.pguHeight);
    FastWarp warp{inputs,
                  algorithm == 0,
                  pguWidthF,
                  pguHeightF,
                  pguWidthF / static_cast<float>(inputs.pguWidth + 1u),
                  pguHeightF / static_cast<float>(inputs.pguHeight + 1u),
                  rows,
                  prefix,
                  sums};
    const float step = std::bit_cast<float>(kSampleStepBits);
    ColumnGroup group;
    float u = 0.0f;
    do {
        const SampleColumn column = MakeSampleColumn(inputs, u, pguWidthF);
        if (algorithm == 0) {
            warp.Column(column);
        } else {
            if (group.count != 0 && !group.Takes(column)) {
                warp.Group(group);
                group.count = 0;
            }
            if (group.Takes(column)) {
                group.columns[group.count++] = column;
            } else {
                warp.Column(column);
            }
        }
        u = u + step;
    } while (pguWidthF > u);
    if (group.count != 0) {
        warp.Group(group);
    }

    WriteAverages(sums, inputs.pguWidth, inputs.pguHeight, output);
    return 0;
}

} // namespace qor
