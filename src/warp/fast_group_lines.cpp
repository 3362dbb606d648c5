#include "warp/fast_group_lines.h"

#include <emmintrin.h>

#include <algorithm>

namespace qor {
namespace {

// AxisLine::Category lane by lane: outside from the limit on, otherwise the truncated value plus
// one where the remainder reaches a half.
__m128i Categories(__m128 z, float limit, std::uint32_t outside) {
    const __m128i inside = _mm_castps_si128(_mm_cmplt_ps(z, _mm_set1_ps(limit)));
    const __m128i truncated = _mm_cvttps_epi32(z);
    const __m128 remainder = _mm_sub_ps(z, _mm_cvtepi32_ps(truncated));
    // A comparison that holds is -1 in its lane.
    const __m128i rounded =
        _mm_sub_epi32(truncated, _mm_castps_si128(_mm_cmpge_ps(remainder, _mm_set1_ps(0.5f))));
    return _mm_or_si128(_mm_and_si128(inside, rounded),
                        _mm_andnot_si128(inside, _mm_set1_epi32(static_cast<int>(outside))));
}

// One coordinate's lines of four columns from their values on the top and the bottom grid row, as
// MakeAxisLine makes each; lanes from `lanes` on are left alone.
void MakeFourLines(__m128 top, __m128 bottom, float scale, std::uint32_t outside,
                   const GroupCell& cell, std::uint32_t lanes, AxisLine* const* out) {
    const __m128 d = _mm_sub_ps(bottom, top);
    const __m128 factor = _mm_set1_ps(scale);
    const __m128 z0 =
        _mm_mul_ps(_mm_add_ps(_mm_mul_ps(d, _mm_set1_ps(cell.ty[cell.first])), top), factor);
    const __m128 z1 =
        _mm_mul_ps(_mm_add_ps(_mm_mul_ps(d, _mm_set1_ps(cell.ty[cell.end - 1u])), top), factor);
    const float limit = static_cast<float>(outside) - 0.5f;
    // The estimate's slope, used only where the category changes (elsewhere it may be infinite
    // or not a number, which nothing reads).
    const __m128d samples = _mm_set1_pd(static_cast<double>(cell.end - 1u - cell.first));
    const __m128d low = _mm_div_pd(samples, _mm_sub_pd(_mm_cvtps_pd(z1), _mm_cvtps_pd(z0)));
    const __m128d high = _mm_div_pd(samples, _mm_sub_pd(_mm_cvtps_pd(_mm_movehl_ps(z1, z1)),
                                                        _mm_cvtps_pd(_mm_movehl_ps(z0, z0))));
    alignas(16) float slopes[4];
    alignas(16) float offsets[4];
    alignas(16) float starts[4];
    alignas(16) std::uint32_t firsts[4];
    alignas(16) std::uint32_t lasts[4];
    alignas(16) double perUnit[4];
    _mm_store_ps(slopes, d);
    _mm_store_ps(offsets, top);
    _mm_store_ps(starts, z0);
    _mm_store_si128(reinterpret_cast<__m128i*>(firsts), Categories(z0, limit, outside));
    _mm_store_si128(reinterpret_cast<__m128i*>(lasts), Categories(z1, limit, outside));
    _mm_store_pd(perUnit, low);
    _mm_store_pd(perUnit + 2, high);
    for (std::uint32_t k = 0; k < lanes; ++k) {
        const bool rising = lasts[k] >= firsts[k];
        const std::uint32_t changes = rising ? lasts[k] - firsts[k] : firsts[k] - lasts[k];
        *out[k] = {slopes[k],
                   offsets[k],
                   scale,
                   limit,
                   outside,
                   firsts[k],
                   changes,
                   rising,
                   static_cast<double>(cell.first),
                   starts[k],
                   changes != 0 ? perUnit[k] : 0.0};
    }
}

} // namespace

void MakeGroupLines(const GroupCell& cell, const float* tx, std::uint32_t count,
                    SegmentLines* lines) {
    const auto [p00, p01, p10, p11] = *cell.corners;
    for (std::uint32_t base = 0; base < count; base += 4u) {
        const std::uint32_t lanes = std::min(count - base, 4u);
        // Lanes beyond the group repeat its last weight.
        alignas(16) float weights[4];
        for (std::uint32_t k = 0; k < 4u; ++k) {
            weights[k] = tx[base + std::min(k, lanes - 1u)];
        }
        const __m128 t = _mm_load_ps(weights);
        // Each edge as the reference interpolates it along the grid row: (p01 - p00) x tx + p00.
        const auto along = [t](float from, float to) {
            return _mm_add_ps(_mm_mul_ps(_mm_set1_ps(to - from), t), _mm_set1_ps(from));
        };
        AxisLine* xs[4];
        AxisLine* ys[4];
        for (std::uint32_t k = 0; k < lanes; ++k) {
            xs[k] = &lines[base + k].x;
            ys[k] = &lines[base + k].y;
        }
        MakeFourLines(along(p00.x, p01.x), along(p10.x, p11.x), cell.scaleX, cell.width, cell,
                      lanes, xs);
        MakeFourLines(along(p00.y, p01.y), along(p10.y, p11.y), cell.scaleY, cell.height, cell,
                      lanes, ys);
    }
}

} // namespace qor
