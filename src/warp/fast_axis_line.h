#pragma once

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

// A column's destination lines through one grid cell.
struct SegmentLines {
    AxisLine x;
    AxisLine y;
};

// The first sample of the segment [first, end) past the i-th category boundary (i from 1 to
// changes). Each boundary is found on its own, from the linear estimate, so that consecutive
// searches do not wait for one another.
std::uint32_t Boundary(const AxisLine& line, const float* ty, std::uint32_t first,
                       std::uint32_t end, std::uint32_t i);

} // namespace qor
