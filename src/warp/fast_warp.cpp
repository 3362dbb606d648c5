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

// The number of lanes in a mask of four.
constexpr std::uint32_t kLanesIn[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};

// n copies of a run added up, n from 1 to 4.
__m128i Times(__m128i run, std::uint32_t n) {
    const __m128i twice = _mm_add_epi32(run, run);
    switch (n) {
    case 1:
        return run;
    case 2:
        return twice;
    case 3:
        return _mm_add_epi32(twice, run);
    default:
        return _mm_add_epi32(twice, twice);
    }
}

// Up to four neighbouring columns that read the same input column between the same two grid
// columns.
struct ColumnGroup {
    static constexpr std::uint32_t kCapacity = 4;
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

    SegmentLines Lines(const SampleColumn& column, const RowSegment& segment) const {
        const float* ty = rows.ty.get();
        const GridPoint p00 = Point(segment.r0, column.c0);
        const GridPoint p01 = Point(segment.r0, column.c1);
        const GridPoint p10 = Point(segment.r1, column.c0);
        const GridPoint p11 = Point(segment.r1, column.c1);
        const float tx = column.tx;
        const float topX = (p01.x - p00.x) * tx + p00.x;
        const float topY = (p01.y - p00.y) * tx + p00.y;
        const float bottomX = (p11.x - p10.x) * tx + p10.x;
        const float bottomY = (p11.y - p10.y) * tx + p10.y;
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
        // Up to four lanes' runs are added at once: kLongestRun bounds their sum.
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

    // The lanes go up the rows of the segment together. For each row boundary one guess of the
    // sample where the lanes cross it is checked for all lanes at once; lanes that cross elsewhere,
    // and lanes that change destination column on the way, are settled one by one.
    void Lockstep(const SegmentLines* lines, std::uint32_t count, std::uint32_t first,
                  std::uint32_t end) {
        const float* ty = rows.ty.get();
        const LaneQuad* prefixSums = prefix.sums.get();
        alignas(16) float slopes[4];
        alignas(16) float offsets[4];
        std::uint32_t start[4];
        std::uint32_t ox[4];
        std::uint32_t nextX[4]; // the first sample at which the lane's destination column changes
        std::uint32_t rowLow = lines[0].y.firstCategory;
        std::uint32_t rowHigh = 0;
        auto findNextX = [&](std::uint32_t lane) {
            const AxisLine& lineX = lines[lane].x;
            const std::uint32_t passed =
                lineX.rising ? ox[lane] - lineX.firstCategory : lineX.firstCategory - ox[lane];
            nextX[lane] =
                passed < lineX.changes ? Boundary(lineX, ty, first, end, passed + 1u) : end;
        };
        for (std::uint32_t lane = 0; lane < 4; ++lane) {
            const SegmentLines& l = lines[lane < count ? lane : 0];
            slopes[lane] = l.y.d;
            offsets[lane] = l.y.l;
            start[lane] = first;
            ox[lane] = l.x.firstCategory;
            rowLow = std::min(rowLow, l.y.firstCategory);
            rowHigh = std::max(rowHigh, l.y.CategoryAfter(l.y.changes));
        }
        std::uint32_t firstColumnChange = end;
        for (std::uint32_t lane = 0; lane < count; ++lane) {
            findNextX(lane);
            firstColumnChange = std::min(firstColumnChange, nextX[lane]);
        }
        const __m128 slopeY = _mm_load_ps(slopes);
        const __m128 offsetY = _mm_load_ps(offsets);
        const __m128 scaleYs = _mm_set1_ps(scaleY);
        const int allLanes = (1 << count) - 1;
        bool aligned = true; // every lane's run starts at the same sample

        const AxisLine& guide = lines[0].y;
        const auto lowestGuess = static_cast<std::int64_t>(first) + 1;
        const auto highestGuess = static_cast<std::int64_t>(end) - 1;
        double estimate = guide.first + (double{static_cast<float>(rowLow) + 0.5f} - guide.z0) *
                                            guide.samplesPerUnit;
        float target = static_cast<float>(rowLow) + 0.5f;
        // Whether every lane crosses the boundary above `row` at `guess`.
        auto crossAt = [&](std::uint32_t guess) {
            const __m128 targets = _mm_set1_ps(target);
            const __m128 yBefore = _mm_mul_ps(
                _mm_add_ps(_mm_mul_ps(slopeY, _mm_set1_ps(ty[guess - 1u])), offsetY), scaleYs);
            const __m128 yAt = _mm_mul_ps(
                _mm_add_ps(_mm_mul_ps(slopeY, _mm_set1_ps(ty[guess])), offsetY), scaleYs);
            return (_mm_movemask_ps(
                        _mm_andnot_ps(_mm_cmpge_ps(yBefore, targets), _mm_cmpge_ps(yAt, targets))) &
                    allLanes) == allLanes;
        };
        std::uint32_t row = rowLow;
        auto nextRow = [&] {
            ++row;
            estimate += guide.samplesPerUnit;
            target += 1.0f;
        };
        while (row < rowHigh) {
            const auto guess = static_cast<std::uint32_t>(
                std::clamp(static_cast<std::int64_t>(std::max(estimate, -1.0)) + 1, lowestGuess,
                           highestGuess));
            const bool crosses = crossAt(guess);
            if (crosses && aligned) {
                // The common case, kept tight: all lanes leave the row at the same sample and so
                // add the same run; lanes sharing a destination column add theirs at once. A lane
                // whose destination column changes on the way is settled on its own.
                std::size_t cell0 = 0;
                std::size_t cell1 = 0;
                int mask0 = 0;
                int mask1 = 0;
                auto groupColumns = [&] {
                    mask0 = mask1 = 0;
                    for (std::uint32_t lane = 0; lane < count; ++lane) {
                        if (ox[lane] >= in.pguWidth) {
                            continue;
                        }
                        const std::size_t cell = std::size_t{ox[lane]} * in.pguHeight;
                        if (mask0 == 0 || cell == cell0) {
                            cell0 = cell;
                            mask0 |= 1 << lane;
                        } else if (mask1 == 0 || cell == cell1) {
                            cell1 = cell;
                            mask1 |= 1 << lane;
                        } else {
                            return false;
                        }
                    }
                    return true;
                };
                if (groupColumns()) {
                    std::uint32_t lanes0 = kLanesIn[mask0];
                    std::uint32_t lanes1 = kLanesIn[mask1];
                    std::uint32_t from = start[0];
                    __m128i fromSums = LoadQuad(prefixSums + from);
                    std::uint32_t at = guess;
                    bool grouped = true;
                    for (;;) {
                        const __m128i atSums = LoadQuad(prefixSums + at);
                        const __m128i run = _mm_sub_epi32(atSums, fromSums);
                        if (at < firstColumnChange) {
                            if (lanes0 != 0) {
                                AddRun(sums, cell0 + row, Times(run, lanes0));
                            }
                            if (lanes1 != 0) {
                                AddRun(sums, cell1 + row, Times(run, lanes1));
                            }
                        } else {
                            int changing = 0;
                            for (std::uint32_t lane = 0; lane < count; ++lane) {
                                changing |= nextX[lane] <= at ? 1 << lane : 0;
                            }
                            const std::uint32_t staying0 = kLanesIn[mask0 & ~changing];
                            const std::uint32_t staying1 = kLanesIn[mask1 & ~changing];
                            if (staying0 != 0) {
                                AddRun(sums, cell0 + row, Times(run, staying0));
                            }
                            if (staying1 != 0) {
                                AddRun(sums, cell1 + row, Times(run, staying1));
                            }
                            firstColumnChange = end;
                            for (std::uint32_t lane = 0; lane < count; ++lane) {
                                if (((changing >> lane) & 1) != 0) {
                                    SettleColumnChange(lines[lane].x, first, end, from, at, row,
                                                       ox[lane], nextX[lane]);
                                }
                                firstColumnChange = std::min(firstColumnChange, nextX[lane]);
                            }
                            grouped = groupColumns();
                            lanes0 = kLanesIn[mask0];
                            lanes1 = kLanesIn[mask1];
                        }
                        fromSums = atSums;
                        from = at;
                        nextRow();
                        if (row == rowHigh || !grouped) {
                            break;
                        }
                        at = static_cast<std::uint32_t>(
                            std::clamp(static_cast<std::int64_t>(std::max(estimate, -1.0)) + 1,
                                       lowestGuess, highestGuess));
                        if (!crossAt(at)) {
                            break;
                        }
                    }
                    start[0] = start[1] = start[2] = start[3] = from;
                    continue;
                }
            }
            if (crosses) {
                // Every lane leaves the row at the guess; lanes whose destination column changes
                // on the way or right after are followed on their own.
                for (std::uint32_t lane = 0; lane < count; ++lane) {
                    if (guess < nextX[lane]) {
                        if (ox[lane] < in.pguWidth) {
                            AddPrefixRun(start[lane], guess,
                                         std::size_t{ox[lane]} * in.pguHeight + row);
                        }
                    } else {
                        SettleColumnChange(lines[lane].x, first, end, start[lane], guess, row,
                                           ox[lane], nextX[lane]);
                    }
                    start[lane] = guess;
                }
                aligned = true;
            } else {
                // Lane by lane: where each leaves the row, and the destination columns on the way.
                for (std::uint32_t lane = 0; lane < count; ++lane) {
                    const AxisLine& lineY = lines[lane].y;
                    std::uint32_t leave = end;
                    if (row < lineY.firstCategory) {
                        leave = first;
                    } else if (row < lineY.CategoryAfter(lineY.changes)) {
                        leave = Boundary(lineY, ty, first, end, row - lineY.firstCategory + 1u);
                    }
                    if (leave < nextX[lane]) {
                        if (ox[lane] < in.pguWidth && leave > start[lane]) {
                            AddPrefixRun(start[lane], leave,
                                         std::size_t{ox[lane]} * in.pguHeight + row);
                        }
                    } else {
                        RowRun(lines[lane].x, first, end, start[lane], leave, row, ox[lane]);
                        findNextX(lane);
                    }
                    start[lane] = leave;
                }
                aligned = true;
                for (std::uint32_t lane = 1; lane < count; ++lane) {
                    aligned = aligned && start[lane] == start[0];
                }
            }
            firstColumnChange = end;
            for (std::uint32_t lane = 0; lane < count; ++lane) {
                firstColumnChange = std::min(firstColumnChange, nextX[lane]);
            }
            nextRow();
        }
        if (rowHigh < in.pguHeight) {
            for (std::uint32_t lane = 0; lane < count; ++lane) {
                if (nextX[lane] < end) {
                    RowRun(lines[lane].x, first, end, start[lane], end, rowHigh, ox[lane]);
                } else if (ox[lane] < in.pguWidth && end > start[lane]) {
                    AddPrefixRun(start[lane], end, std::size_t{ox[lane]} * in.pguHeight + rowHigh);
                }
            }
        }
    }

    // Samples from to to - 1 of a lane, all in destination row oy, where the lane's destination
    // column ox changes at sample nextX (from < nextX <= to): ox and nextX become those at to.
    void SettleColumnChange(const AxisLine& lineX, std::uint32_t first, std::uint32_t end,
                            std::uint32_t from, std::uint32_t to, std::uint32_t oy,
                            std::uint32_t& ox, std::uint32_t& nextX) {
        const float* ty = rows.ty.get();
        const std::uint32_t change = nextX;
        if (ox < in.pguWidth && change > from) {
            AddPrefixRun(from, change, std::size_t{ox} * in.pguHeight + oy);
        }
        ox = lineX.Category(lineX.At(ty[change]));
        const auto passed = [&] {
            return lineX.rising ? ox - lineX.firstCategory : lineX.firstCategory - ox;
        };
        nextX = passed() < lineX.changes ? Boundary(lineX, ty, first, end, passed() + 1u) : end;
        if (nextX > to) {
            if (ox < in.pguWidth && to > change) {
                AddPrefixRun(change, to, std::size_t{ox} * in.pguHeight + oy);
            }
            return;
        }
        // More changes before the next row: the rest the general way.
        RowRun(lineX, first, end, change, to, oy, ox);
        nextX = passed() < lineX.changes ? Boundary(lineX, ty, first, end, passed() + 1u) : end;
    }

    // Samples from to to - 1 of the segment [first, end), all in destination row oy; ox is the
    // destination column at from and becomes the one at to.
    void RowRun(const AxisLine& lineX, std::uint32_t first, std::uint32_t end, std::uint32_t from,
                std::uint32_t to, std::uint32_t oy, std::uint32_t& ox) {
        const float* ty = rows.ty.get();
        while (from < to) {
            const std::uint32_t passedX =
                lineX.rising ? ox - lineX.firstCategory : lineX.firstCategory - ox;
            const std::uint32_t changeX =
                passedX < lineX.changes ? Boundary(lineX, ty, first, end, passedX + 1u) : end;
            const std::uint32_t pieceEnd = std::min(changeX, to);
            if (ox < in.pguWidth) {
                AddSamples(from, pieceEnd, std::size_t{ox} * in.pguHeight + oy);
            }
            from = pieceEnd;
            if (from < end) {
                ox = lineX.Category(lineX.At(ty[from]));
            }
        }
    }

    // Under "Bilinear": samples first to end - 1 (at most kLongestRun) of the column, all on one
    // pixel.
    void AddPrefixRun(std::uint32_t first, std::uint32_t end, std::size_t pixel) {
        const LaneQuad* prefixSums = prefix.sums.get();
        AddRun(sums, pixel,
               _mm_sub_epi32(LoadQuad(prefixSums + end), LoadQuad(prefixSums + first)));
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
        const GridPoint p00 = Point(segment.r0, column.c0);
        const GridPoint p01 = Point(segment.r0, column.c1);
        const GridPoint p10 = Point(segment.r1, column.c0);
        const GridPoint p11 = Point(segment.r1, column.c1);
        const float tx = column.tx;
        const float topX = (p01.x - p00.x) * tx + p00.x;
        const float topY = (p01.y - p00.y) * tx + p00.y;
        const float bottomX = (p11.x - p10.x) * tx + p10.x;
        const float bottomY = (p11.y - p10.y) * tx + p10.y;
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
