#include "warp/fast/group_lines.h"

#include <algorithm>
#include <cstring>

namespace qor {
namespace {

// One coordinate's lines (kLine of each SegmentLines, lane k in lines[k]) of four lanes from their
// values on the top and the bottom grid row; lanes from `usedLanes` on are left alone.
template <AxisLine SegmentLines::*kLine>
void MakeFourLines(lanes::Float4 top, lanes::Float4 bottom, const LineCoordinate& coordinate,
                   const FourSpans& spans, std::uint32_t usedLanes, SegmentLines* lines) {
    const lanes::Float4 d = lanes::Subtract(bottom, top);
    const lanes::Float4 factor = coordinate.scales;
    const lanes::Float4 z0 = lanes::Multiply(lanes::Add(lanes::Multiply(d, spans.t0), top), factor);
    const lanes::Float4 z1 = lanes::Multiply(lanes::Add(lanes::Multiply(d, spans.t1), top), factor);
    const float limit = coordinate.limit;
    const std::uint32_t outside = coordinate.outside;
    alignas(16) float slopes[4];
    alignas(16) float offsets[4];
    alignas(16) float starts[4];
    alignas(16) std::uint32_t firsts[4];
    alignas(16) std::uint32_t lasts[4];
    alignas(16) double perUnit[4];
    lanes::StoreFloats(slopes, d);
    lanes::StoreFloats(offsets, top);
    lanes::StoreFloats(starts, z0);
    lanes::StoreInts(firsts, Categories(z0, coordinate.limits, coordinate.outsides));
    lanes::StoreInts(lasts, Categories(z1, coordinate.limits, coordinate.outsides));
    // The estimate's slope, used only where the category changes (elsewhere it may be infinite
    // or not a number, which nothing reads).
    lanes::DivideByWidenedDifferences(spans.steps, z1, z0, perUnit);
    for (std::uint32_t k = 0; k < usedLanes; ++k) {
        const bool rising = lasts[k] >= firsts[k];
        const std::uint32_t changes = rising ? lasts[k] - firsts[k] : firsts[k] - lasts[k];
        lines[k].*kLine = {slopes[k],
                           offsets[k],
                           coordinate.scale,
                           limit,
                           outside,
                           firsts[k],
                           changes,
                           rising,
                           spans.first[k],
                           starts[k],
                           changes != 0 ? perUnit[k] : 0.0};
    }
}

// Each edge as the reference interpolates it along the grid row: (right - left) x tx + left, from
// its left end and its difference right - left.
lanes::Float4 Along(lanes::Float4 left, lanes::Float4 across, lanes::Float4 tx) {
    return lanes::Add(lanes::Multiply(across, tx), left);
}

// Both lines of four lanes, from their cells' edges (each a vector over the lanes).
void MakeFourSegmentLines(const LineFrame& frame, const lanes::Float4 (&edges)[8], lanes::Float4 tx,
                          const FourSpans& spans, std::uint32_t usedLanes, SegmentLines* lines) {
    // edges: p00.x, p00.y, p01.x - p00.x, p01.y - p00.y, p10.x, p10.y, p11.x - p10.x,
    // p11.y - p10.y.
    MakeFourLines<&SegmentLines::x>(Along(edges[0], edges[2], tx), Along(edges[4], edges[6], tx),
                                    frame.x, spans, usedLanes, lines);
    MakeFourLines<&SegmentLines::y>(Along(edges[1], edges[3], tx), Along(edges[5], edges[7], tx),
                                    frame.y, spans, usedLanes, lines);
}

void SetSpan(FourSpans& spans, std::uint32_t k, const RowSegment& segment) {
    spans.steps[k] = static_cast<double>(segment.end - 1u - segment.first);
    spans.first[k] = static_cast<double>(segment.first);
}

} // namespace

void MakeGroupLines(const LineFrame& frame, const CellCorners& corners, const RowSegment& segment,
                    const float* tx, std::uint32_t count, SegmentLines* lines) {
    const auto [p00, p01, p10, p11] = corners;
    const lanes::Float4 cell[8] = {
        lanes::SplatFloat(p00.x),         lanes::SplatFloat(p00.y),
        lanes::SplatFloat(p01.x - p00.x), lanes::SplatFloat(p01.y - p00.y),
        lanes::SplatFloat(p10.x),         lanes::SplatFloat(p10.y),
        lanes::SplatFloat(p11.x - p10.x), lanes::SplatFloat(p11.y - p10.y)};
    FourSpans spans{};
    spans.t0 = lanes::SplatFloat(frame.ty[segment.first]);
    spans.t1 = lanes::SplatFloat(frame.ty[segment.end - 1u]);
    for (std::uint32_t k = 0; k < 4u; ++k) {
        SetSpan(spans, k, segment);
    }
    for (std::uint32_t base = 0; base < count; base += 4u) {
        const std::uint32_t usedLanes = std::min(count - base, 4u);
        // Lanes beyond the group repeat its last weight.
        alignas(16) float weights[4];
        if (usedLanes == 4u) {
            std::memcpy(weights, tx + base, sizeof weights);
        } else {
            for (std::uint32_t k = 0; k < 4u; ++k) {
                weights[k] = tx[base + std::min(k, usedLanes - 1u)];
            }
        }
        MakeFourSegmentLines(frame, cell, lanes::LoadFloats(weights), spans, usedLanes,
                             lines + base);
    }
}

void MakeFourCells(const LineFrame& frame, const CellCorners* corners, const RowSegment* segments,
                   std::uint32_t count, FourCells* cells) {
    for (std::uint32_t base = 0; base < count; base += 4u) {
        FourCells& four = cells[base / 4u];
        four.usedLanes = std::min(count - base, 4u);
        // Lanes beyond the column's segments repeat its last one.
        alignas(16) float points[2][4][4];
        alignas(16) float t0[4];
        alignas(16) float t1[4];
        four.spans = FourSpans{};
        for (std::uint32_t k = 0; k < 4u; ++k) {
            const std::uint32_t s = base + std::min(k, four.usedLanes - 1u);
            const auto [p00, p01, p10, p11] = corners[s];
            const float top[4] = {p00.x, p00.y, p01.x - p00.x, p01.y - p00.y};
            const float bottom[4] = {p10.x, p10.y, p11.x - p10.x, p11.y - p10.y};
            std::copy(top, top + 4, points[0][k]);
            std::copy(bottom, bottom + 4, points[1][k]);
            t0[k] = frame.ty[segments[s].first];
            t1[k] = frame.ty[segments[s].end - 1u];
            SetSpan(four.spans, k, segments[s]);
        }
        four.spans.t0 = lanes::LoadFloats(t0);
        four.spans.t1 = lanes::LoadFloats(t1);
        // From one row per lane to one vector per coordinate.
        for (std::uint32_t half = 0; half < 2u; ++half) {
            lanes::Float4 a = lanes::LoadFloats(points[half][0]);
            lanes::Float4 b = lanes::LoadFloats(points[half][1]);
            lanes::Float4 c = lanes::LoadFloats(points[half][2]);
            lanes::Float4 d = lanes::LoadFloats(points[half][3]);
            lanes::Transpose(a, b, c, d);
            four.edges[4u * half] = a;
            four.edges[4u * half + 1u] = b;
            four.edges[4u * half + 2u] = c;
            four.edges[4u * half + 3u] = d;
        }
    }
}

void MakeColumnLines(const LineFrame& frame, const FourCells* cells, std::uint32_t count, float tx,
                     SegmentLines* lines) {
    const lanes::Float4 weight = lanes::SplatFloat(tx);
    for (std::uint32_t base = 0; base < count; base += 4u) {
        const FourCells& four = cells[base / 4u];
        MakeFourSegmentLines(frame, four.edges, weight, four.spans, four.usedLanes, lines + base);
    }
}

} // namespace qor
