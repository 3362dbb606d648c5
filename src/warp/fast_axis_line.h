#pragma once

#include <emmintrin.h>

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

// AxisLine::Category lane by lane: outside from the limit on, otherwise the truncated value plus
// one where the remainder reaches a half.
inline __m128i Categories(__m128 z, float limit, std::uint32_t outside) {
    const __m128i inside = _mm_castps_si128(_mm_cmplt_ps(z, _mm_set1_ps(limit)));
    const __m128i truncated = _mm_cvttps_epi32(z);
    const __m128 remainder = _mm_sub_ps(z, _mm_cvtepi32_ps(truncated));
    // A comparison that holds is -1 in its lane.
    const __m128i rounded =
        _mm_sub_epi32(truncated, _mm_castps_si128(_mm_cmpge_ps(remainder, _mm_set1_ps(0.5f))));
    return _mm_or_si128(_mm_and_si128(inside, rounded),
                        _mm_andnot_si128(inside, _mm_set1_epi32(static_cast<int>(outside))));
}

// The categories of samples k - 1 and k, Category(At(ty[...])) of both in one evaluation.
struct CategoryPair {
    std::uint32_t before;
    std::uint32_t at;
};

inline CategoryPair CategoriesAround(const AxisLine& line, const float* ty, std::uint32_t k) {
    const __m128 t =
        _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(ty + k - 1u)));
    const __m128 z = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(line.d), t), _mm_set1_ps(line.l)),
                                _mm_set1_ps(line.scale));
    const __m128i categories = Categories(z, line.limit, line.outside);
    return {static_cast<std::uint32_t>(_mm_cvtsi128_si32(categories)),
            static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(categories, 4)))};
}

// A column's destination lines through one grid cell.
struct SegmentLines {
    AxisLine x;
    AxisLine y;
};

// Boundary where the sample after the estimate is not the one: a search of the segment from it.
std::uint32_t SearchBoundary(const AxisLine& line, const float* ty, std::uint32_t first,
                             std::uint32_t end, float target, std::uint32_t guess);

// The first sample of the segment [first, end) past the i-th category boundary (i from 1 to
// changes). Each boundary is found on its own, from the linear estimate, so that consecutive
// searches do not wait for one another; nearly always the sample after the estimate is the one,
// which takes no call.
inline std::uint32_t Boundary(const AxisLine& line, const float* ty, std::uint32_t first,
                              std::uint32_t end, std::uint32_t i) {
    const std::uint32_t before = line.CategoryAfter(i - 1u);
    const float target = static_cast<float>(before) + (line.rising ? 0.5f : -0.5f);
    const double estimate = line.first + (double{target} - line.z0) * line.samplesPerUnit;
    if (estimate > first + 1u && estimate < end - 1u) {
        // The sample before the guess short of the target, the guess past it.
        const std::uint32_t guess = static_cast<std::uint32_t>(estimate) + 1u;
        const float previous = line.At(ty[guess - 1u]);
        const float here = line.At(ty[guess]);
        if (line.rising ? (previous < target && here >= target)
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

} // namespace qor
