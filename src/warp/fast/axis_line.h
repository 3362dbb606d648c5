#pragma once

#include "warp/fast/vector/lanes.h"

#include <cstdint>

namespace qor {

// One coordinate of the scaled position (X' or Y') of a column's samples within one grid cell, as
// a function of ty: (d x ty + l) x scale, monotone in ty and so in v. Its category is the
// destination column (row), or `outside` (W or H) from limit = W - 0.5 (H - 0.5) on, where samples
// are dropped. Between its first and last sample it passes `changes` category boundaries, one
// category at a time (an empty run where it jumps).
struct AxisLine {
    float d;
    float l;
    float scale;
    float limit;
    std::uint32_t outside;
    std::uint32_t firstCategory;
    std::uint32_t changes;
    bool rising;
    // The linear estimate of where a value is reached: first + (z - z0) x samplesPerUnit.
    double first;
    double z0;
    double samplesPerUnit;

    float At(float t) const { return (d * t + l) * scale; }

    std::uint32_t Category(float z) const {
        if (!(z < limit)) {
            return outside;
        }
        const auto truncated = static_cast<std::int32_t>(z);
        return static_cast<std::uint32_t>(truncated) +
               (z - static_cast<float>(truncated) >= 0.5f ? 1u : 0u);
    }

    // The category of the samples after the i-th boundary.
    std::uint32_t CategoryAfter(std::uint32_t i) const {
        return rising ? firstCategory + i : firstCategory - i;
    }
};

// AxisLine::Category lane by lane, each lane with its line's limit and outside value: outside from
// the limit on, otherwise the truncated value plus one where the remainder reaches a half.
inline lanes::Int4 Categories(lanes::Float4 z, lanes::Float4 limit, lanes::Int4 outside) {
    const lanes::Int4 inside = lanes::LessThan(z, limit);
    const lanes::Int4 truncated = lanes::Truncate(z);
    const lanes::Float4 remainder = lanes::Subtract(z, lanes::ToFloats(truncated));
    // A comparison that holds is -1 in its lane.
    const lanes::Int4 rounded =
        lanes::Subtract(truncated, lanes::AtLeast(remainder, lanes::SplatFloat(0.5f)));
    return lanes::Select(inside, rounded, outside);
}

// The same for one line in every lane.
inline lanes::Int4 Categories(lanes::Float4 z, float limit, std::uint32_t outside) {
    return Categories(z, lanes::SplatFloat(limit), lanes::SplatInt(outside));
}

// The categories of samples k - 1 and k, Category(At(ty[...])) of both in one evaluation.
struct CategoryPair {
    std::uint32_t before;
    std::uint32_t at;
};

inline CategoryPair CategoriesAround(const AxisLine& line, const float* ty, std::uint32_t k) {
    const lanes::Float4 t = lanes::LoadTwoFloats(ty + k - 1u);
    const lanes::Float4 z = lanes::Multiply(
        lanes::Add(lanes::Multiply(lanes::SplatFloat(line.d), t), lanes::SplatFloat(line.l)),
        lanes::SplatFloat(line.scale));
    const lanes::Int4 categories = Categories(z, line.limit, line.outside);
    return {lanes::Lane<0>(categories), lanes::Lane<1>(categories)};
}

// A column's destination lines through one grid cell.
struct SegmentLines {
    AxisLine x;
    AxisLine y;
};

// Boundary where the sample after the estimate is not the one: a search of the segment from it.
std::uint32_t SearchBoundary(const AxisLine& line, const float* ty, std::uint32_t first,
                             std::uint32_t end, float target, std::uint32_t guess);

// The segment [first, end) a boundary is searched in, with the bounds of the estimates whose guess
// needs no clamping as doubles: converted once where many boundaries are found in one segment.
struct SearchedSegment {
    std::uint32_t first;
    std::uint32_t end;
    double lowestEstimate;  // first + 1, exclusive
    double highestEstimate; // end - 1, exclusive

    SearchedSegment(std::uint32_t f, std::uint32_t e)
        : first(f), end(e), lowestEstimate(static_cast<double>(f + 1u)),
          highestEstimate(static_cast<double>(e - 1u)) {}
};

// The first sample of the segment where the line, which rises (`rising`, the line's own direction
// or one known where it is called) or falls, has passed `target`, one of its category boundaries:
// nearly always the sample after the linear estimate, checked at it and at the one before, which
// takes no call; otherwise a search from there.
inline std::uint32_t BoundaryPast(const AxisLine& line, const float* ty,
                                  const SearchedSegment& segment, float target, bool rising) {
    const std::uint32_t first = segment.first;
    const std::uint32_t end = segment.end;
    const double estimate = line.first + (double{target} - line.z0) * line.samplesPerUnit;
    if (estimate > segment.lowestEstimate && estimate < segment.highestEstimate) {
        // The sample before the guess short of the target, the guess past it.
        const std::uint32_t guess = static_cast<std::uint32_t>(estimate) + 1u;
        const float previous = line.At(ty[guess - 1u]);
        const float here = line.At(ty[guess]);
        if (rising ? (previous < target && here >= target)
                   : (!(previous < target) && here < target)) {
            return guess;
        }
        return SearchBoundary(line, ty, first, end, target, guess);
    }
    return SearchBoundary(line, ty, first, end, target,
                          estimate >= end    ? end
                          : estimate > first ? static_cast<std::uint32_t>(estimate) + 1u
                                             : first + 1u);
}

// The first sample of the segment past the i-th category boundary (i from 1 to changes). Each
// boundary is found on its own, from the linear estimate, so that consecutive searches do not wait
// for one another.
inline std::uint32_t Boundary(const AxisLine& line, const float* ty, const SearchedSegment& segment,
                              std::uint32_t i) {
    const std::uint32_t before = line.CategoryAfter(i - 1u);
    const float target = static_cast<float>(before) + (line.rising ? 0.5f : -0.5f);
    return BoundaryPast(line, ty, segment, target, line.rising);
}

// Boundary in the segment [first, end).
inline std::uint32_t Boundary(const AxisLine& line, const float* ty, std::uint32_t first,
                              std::uint32_t end, std::uint32_t i) {
    return Boundary(line, ty, SearchedSegment{first, end}, i);
}

} // namespace qor
