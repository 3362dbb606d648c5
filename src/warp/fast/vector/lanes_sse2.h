/*
 * Maps lane arithmetic, masks, shuffles and byte packing onto 128-bit registers without loops or
 * branches. Float4 and Int4 alias two distinct register types, so Add and Subtract can overload on
 * them, and the cast intrinsics relabel bits without converting. Bytes widen by interleaving with
 * zero, are worked on as 16-bit or 32-bit lanes, and return through saturating packs. Lane 0 lies
 * at the lowest address, whereas _MM_SHUFFLE lists its selectors from the highest lane down.
 * Pointers named aligned must lie on a 16-byte boundary.
 */
#pragma once

// The lane operations of lanes.h on SSE2, the x86-64 baseline: each one an intrinsic or a short,
// fixed sequence of them.

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

namespace qor::lanes_sse2 {

using Float4 = __m128;
using Int4 = __m128i;

// Four single-precision lanes.

inline Float4 SplatFloat(float x) {
    return _mm_set1_ps(x);
}

inline Float4 Floats(float a, float b, float c, float d) {
    return _mm_setr_ps(a, b, c, d);
}

inline Float4 LoadFloats(const float* aligned) {
    // This load may fault on an address that is not a multiple of 16.
    return _mm_load_ps(aligned);
}

inline void StoreFloats(float* aligned, Float4 v) {
    _mm_store_ps(aligned, v);
}

inline Float4 LoadTwoFloats(const float* p) {
    // The integer load reads just eight bytes, needs no alignment and clears lanes 2 and 3.
    return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}

inline Float4 LoadEachTwice(const float* p) {
    const Float4 pair = LoadTwoFloats(p);
    // Interleaving the pair with itself gives p0 p0 p1 p1.
    return _mm_unpacklo_ps(pair, pair);
}

inline Float4 Add(Float4 a, Float4 b) {
    return _mm_add_ps(a, b);
}

inline Float4 Subtract(Float4 a, Float4 b) {
    return _mm_sub_ps(a, b);
}

inline Float4 Multiply(Float4 a, Float4 b) {
    return _mm_mul_ps(a, b);
}

inline Float4 Divide(Float4 a, Float4 b) {
    return _mm_div_ps(a, b);
}

inline Int4 LessThan(Float4 a, Float4 b) {
    return _mm_castps_si128(_mm_cmplt_ps(a, b));
}

inline Int4 AtLeast(Float4 a, Float4 b) {
    // An ordered comparison: a NaN in either operand clears the lane, just as in LessThan.
    return _mm_castps_si128(_mm_cmpge_ps(a, b));
}

inline Int4 Truncate(Float4 v) {
    // The extra t in the intrinsic means truncation toward zero whatever the rounding mode, so
    // -1.7 becomes -1. NaN and out-of-range lanes become 0x80000000.
    return _mm_cvttps_epi32(v);
}

inline Float4 ToFloats(Int4 v) {
    return _mm_cvtepi32_ps(v);
}

inline void Transpose(Float4& a, Float4& b, Float4& c, Float4& d) {
    // The macro assigns its results back to its arguments, so the four references are rewritten in
    // place.
    _MM_TRANSPOSE4_PS(a, b, c, d);
}

inline void DivideByWidenedDifferences(const double* alignedNumerators, Float4 minuends,
                                       Float4 subtrahends, double* alignedQuotients) {
    // _mm_cvtps_pd widens just the lower two floats; the second division first brings lanes 2 and
    // 3 down with _mm_movehl_ps. Both quotients are complete before the first store, so the output
    // may be the numerator array itself.
    const __m128d low = _mm_div_pd(_mm_load_pd(alignedNumerators),
                                   _mm_sub_pd(_mm_cvtps_pd(minuends), _mm_cvtps_pd(subtrahends)));
    const __m128d high =
        _mm_div_pd(_mm_load_pd(alignedNumerators + 2),
                   _mm_sub_pd(_mm_cvtps_pd(_mm_movehl_ps(minuends, minuends)),
                              _mm_cvtps_pd(_mm_movehl_ps(subtrahends, subtrahends))));
    _mm_store_pd(alignedQuotients, low);
    _mm_store_pd(alignedQuotients + 2, high);
}

inline void ChannelsInOutputOrder(const Float4 (&cells)[4], Float4 (&channels)[3]) {
    // A shuffle takes its lower two lanes from the first operand and its upper two from the
    // second. Output 0 needs three lanes of cell 0 and one of cell 1, so b0 and r1 are first
    // gathered in one vector, at lanes 0 and 2.
    const Float4 b0c0r1 = _mm_shuffle_ps(cells[0], cells[1], _MM_SHUFFLE(0, 0, 3, 2));
    channels[0] = _mm_shuffle_ps(cells[0], b0c0r1, _MM_SHUFFLE(2, 0, 1, 0));
    channels[1] = _mm_shuffle_ps(cells[1], cells[2], _MM_SHUFFLE(1, 0, 2, 1));
    // The same detour for the last vector: b2 and r3 come together here, at lanes 0 and 2, and g3
    // b3 follow from cell 3.
    const Float4 b2r3 = _mm_shuffle_ps(cells[2], cells[3], _MM_SHUFFLE(0, 0, 2, 2));
    channels[2] = _mm_shuffle_ps(b2r3, cells[3], _MM_SHUFFLE(2, 1, 2, 0));
}

inline void CountsInOutputOrder(Float4 counts, Float4 (&channelCounts)[3]) {
    // Read the selectors from right to left: lanes 0 0 0 1, then 1 1 2 2, then 2 3 3 3.
    channelCounts[0] = _mm_shuffle_ps(counts, counts, _MM_SHUFFLE(1, 0, 0, 0));
    channelCounts[1] = _mm_shuffle_ps(counts, counts, _MM_SHUFFLE(2, 2, 1, 1));
    channelCounts[2] = _mm_shuffle_ps(counts, counts, _MM_SHUFFLE(3, 3, 3, 2));
}

// Four 32-bit integer lanes.

inline Int4 Zero() {
    return _mm_setzero_si128();
}

inline Int4 SplatInt(std::uint32_t n) {
    return _mm_set1_epi32(static_cast<int>(n));
}

inline Int4 Ints(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    return _mm_setr_epi32(static_cast<int>(a), static_cast<int>(b), static_cast<int>(c),
                          static_cast<int>(d));
}

inline Int4 LoadInts(const std::uint32_t* aligned) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(aligned));
}

inline void StoreInts(std::uint32_t* aligned, Int4 v) {
    _mm_store_si128(reinterpret_cast<__m128i*>(aligned), v);
}

inline Int4 Add(Int4 a, Int4 b) {
    return _mm_add_epi32(a, b);
}

inline Int4 Subtract(Int4 a, Int4 b) {
    return _mm_sub_epi32(a, b);
}

inline Int4 Or(Int4 a, Int4 b) {
    return _mm_or_si128(a, b);
}

inline Int4 Select(Int4 mask, Int4 ifSet, Int4 ifClear) {
    // _mm_andnot_si128 inverts its first operand, so the mask must come first there.
    return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, ifClear));
}

template <int kBits> Int4 ShiftRight(Int4 v) {
    // A logical shift, filling with zeros; _mm_srai_epi32 would copy the sign bit instead.
    return _mm_srli_epi32(v, kBits);
}

template <int kLane> std::uint32_t Lane(Int4 v) {
    // The byte shift brings the wanted lane to the bottom, the one place _mm_cvtsi128_si32 reads.
    // Its count must be a constant, hence the template parameter.
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(v, 4 * kLane)));
}

inline unsigned SignBits(Int4 v) {
    return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(v)));
}

inline bool AllZero(Int4 v) {
    // Each zero lane turns into four bytes of ones, so all sixteen mask bits are set only when all
    // four lanes are zero.
    return _mm_movemask_epi8(_mm_cmpeq_epi32(v, _mm_setzero_si128())) == 0xFFFF;
}

inline bool AnyGreater(Int4 a, Int4 b) {
    return _mm_movemask_epi8(_mm_cmpgt_epi32(a, b)) != 0;
}

inline Int4 LastLanes(Int4 a, Int4 b, Int4 c, Int4 d) {
    // The inner unpacks give a2 b2 a3 b3 and c2 d2 c3 d3; their upper halves joined are a3 b3 c3
    // d3.
    return _mm_unpackhi_epi64(_mm_unpackhi_epi32(a, b), _mm_unpackhi_epi32(c, d));
}

inline Int4 MultiplyLanes(Int4 v, std::uint32_t n) {
    // SSE2 has no 32-bit lane product: the even and the odd lanes' 64-bit products, interleaved.
    const __m128i factor = _mm_set1_epi32(static_cast<int>(n));
    // _mm_mul_epu32 multiplies lanes 0 and 2 only; the 32-bit shift below moves lanes 1 and 3 into
    // those places.
    const __m128i even = _mm_mul_epu32(v, factor);
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(v, 32), factor);
    // The shuffles keep the low 32 bits of each 64-bit product, which is the product modulo 2^32
    // for signed and unsigned lanes alike. Interleaving restores the order 0 1 2 3.
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                              _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}

inline Int4 SmallFactor(std::uint32_t n) {
    return _mm_set1_epi32(static_cast<int>(n));
}

inline Int4 MultiplyBySmallFactor(Int4 v, Int4 factor) {
    // Multiplies the signed 16-bit halves and adds each neighbouring pair. With a SmallFactor
    // below 2^15 the upper product is zero, so a lane must itself be below 2^15 to come out as
    // lane x n.
    return _mm_madd_epi16(v, factor);
}

inline Int4 HalfwordFactor(std::uint32_t n) {
    return _mm_set1_epi16(static_cast<short>(n));
}

inline Int4 MultiplyByHalfwordFactor(Int4 v, Int4 factor) {
    // low holds the bottom 16 bits of both half products, high their top 16 bits. The shift moves
    // the low half's carry into the upper half and pushes out the upper half's own carry, which
    // belongs beyond bit 31.
    const __m128i low = _mm_mullo_epi16(v, factor);
    const __m128i high = _mm_mulhi_epu16(v, factor);
    return _mm_add_epi32(low, _mm_slli_epi32(high, 16));
}

// Bytes.

inline Int4 ByteLanes(std::uint32_t bytes) {
    const __m128i zero = _mm_setzero_si128();
    // The first unpack puts a zero byte after each byte, the second a zero half after each half,
    // so the lowest byte ends in lane 0.
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(bytes)), zero),
                              zero);
}

inline void StoreWidenedBytes(std::uint64_t* target, std::uint32_t bytes) {
    _mm_storel_epi64(
        reinterpret_cast<__m128i*>(target),
        _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(bytes)), _mm_setzero_si128()));
}

inline void StoreWidenedPixels(std::uint64_t* p, std::uint64_t* q, std::uint64_t* r,
                               std::uint64_t* s, const std::uint8_t* bytes) {
    // Bytes 0 to 7 and 4 to 11 widened to 16-bit halves; pixels 0 and 1 start at halves 0 and 3
    // of the first, 2 and 3 at halves 2 and 5 of the second; the half after each pixel cleared.
    const __m128i zero = _mm_setzero_si128();
    const __m128i first =
        _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes)), zero);
    const __m128i second =
        _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + 4)), zero);
    // Keeps three halves of each 64-bit word and clears the fourth, which otherwise holds a
    // neighbouring pixel's red or zero.
    const __m128i three = _mm_set_epi32(0xFFFF, -1, 0xFFFF, -1);
    const __m128i low = _mm_and_si128(_mm_unpacklo_epi64(first, _mm_srli_si128(first, 6)), three);
    const __m128i high = _mm_and_si128(
        _mm_unpacklo_epi64(_mm_srli_si128(second, 4), _mm_srli_si128(second, 10)), three);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), low);
    // _mm_storeh_pd serves as a plain store of the upper eight bytes; no floating-point conversion
    // takes place.
    _mm_storeh_pd(reinterpret_cast<double*>(q), _mm_castsi128_pd(low));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(r), high);
    _mm_storeh_pd(reinterpret_cast<double*>(s), _mm_castsi128_pd(high));
}

namespace detail {
// Bytes 0 to 11 of a vector to memory: eight, then four.
inline void StoreTwelveBytes(std::uint8_t* target, __m128i bytes) {
    // Split in two so that exactly twelve bytes are written; a full 16-byte store would overwrite
    // the four after them.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(target), bytes);
    const auto last = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(bytes, 8)));
    std::memcpy(target + 8, &last, sizeof last);
}
} // namespace detail

inline void StoreSaturatedBytes(std::uint8_t* target, Int4 a, Int4 b, Int4 c) {
    // Saturates in two steps, to signed 16 bits and then to an unsigned byte: 70000 becomes 32767
    // and then 255, and -5 becomes 0. The second c is filler for bytes 12 to 15, which are not
    // stored.
    detail::StoreTwelveBytes(target,
                             _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, c)));
}

inline void StoreHalfwordQuotients(std::uint8_t* target, const std::uint64_t (&sums)[4],
                                   const std::uint64_t (&factors)[4]) {
    // _mm_set_epi64x takes the upper word first, so the arguments are swapped to keep the first
    // cell in the lower half.
    const auto pair = [](std::uint64_t low, std::uint64_t high) {
        return _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low));
    };
    const auto quotients = [&](unsigned first) {
        const __m128i doubled = pair(sums[first], sums[first + 1u]);
        // Adding the sums to themselves and keeping the top 16 bits of the product amounts to a
        // shift by 15. The addition wraps, so sums must stay below 2^15; the later pack reads
        // quotients as signed and turns those from 32768 up into 0.
        return _mm_mulhi_epu16(_mm_add_epi16(doubled, doubled),
                               pair(factors[first], factors[first + 1u]));
    };
    // r g b x per cell, four cells.
    const __m128i bytes = _mm_packus_epi16(quotients(0), quotients(2));
    // In each half the second cell's bytes moved down to the first's: six bytes, two zero.
    const __m128i halves =
        _mm_or_si128(_mm_and_si128(bytes, _mm_set1_epi64x(0xFFFFFF)),
                     _mm_and_si128(_mm_srli_epi64(bytes, 8), _mm_set1_epi64x(0xFFFFFF000000)));
    // The upper half's six bytes after the lower half's.
    detail::StoreTwelveBytes(target,
                             _mm_or_si128(_mm_move_epi64(halves),
                                          _mm_slli_si128(_mm_unpackhi_epi64(halves, halves), 6)));
}

inline void Prefetch(const void* address) {
    // A hint to fetch the line into all cache levels; it changes no data and does not fault on a
    // bad address.
    _mm_prefetch(static_cast<const char*>(address), _MM_HINT_T0);
}

// For the footprint's gather: pixels and sample counts as pairs of 16-bit halves.

inline Int4 PixelPairs(const std::uint8_t* p, const std::uint8_t* q) {
    std::uint32_t first;
    std::uint32_t second;
    // Four bytes are read from each pointer although a pixel has three, so the byte after each
    // pixel must be readable too. Its value is later overwritten by the inserted pair.
    std::memcpy(&first, p, sizeof first);
    std::memcpy(&second, q, sizeof second);
    // r0 r1 g0 g1 b0 b1, then the pair (1, 1) in place of the bytes after the pixels.
    const __m128i bytes =
        _mm_insert_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(first)),
                                           _mm_cvtsi32_si128(static_cast<int>(second))),
                         0x0101, 3);
    // Widening turns the inserted bytes 1 1 into the lane 0x00010001, a count of one per pixel.
    return _mm_unpacklo_epi8(bytes, _mm_setzero_si128());
}

inline Int4 PixelPairs(const std::uint8_t* p) {
    // The second pixel's load reaches p[6], one byte past the two pixels.
    return PixelPairs(p, p + 3);
}

inline Int4 WidenedBytePairs(const std::uint8_t* p) {
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                             _mm_setzero_si128());
}

template <int kLane> Int4 SpreadLane(Int4 v) {
    return _mm_shuffle_epi32(v, _MM_SHUFFLE(kLane, kLane, kLane, kLane));
}

// For the prefix sums of input columns: four neighbouring RGB pixels as lanes.

inline void FourPixels(const std::uint8_t* p, std::uint16_t fourth, Int4* pixels) {
    const __m128i zero = _mm_setzero_si128();
    // Bytes 0 to 7 and 4 to 11 as 16-bit halves: pixels 0 and 1 from the first, 2 and 3 from the
    // second.
    const __m128i low =
        _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero);
    const __m128i high =
        _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 4)), zero);
    const auto unit = static_cast<short>(fourth);
    // Half 6 is the low half of lane 3. After the unpack it holds the next pixel's red, which the
    // insert replaces, while half 7 stays zero so that fourth is read as unsigned.
    pixels[0] = _mm_insert_epi16(_mm_unpacklo_epi16(low, zero), unit, 6);
    pixels[1] = _mm_insert_epi16(_mm_unpacklo_epi16(_mm_srli_si128(low, 6), zero), unit, 6);
    pixels[2] = _mm_insert_epi16(_mm_unpacklo_epi16(_mm_srli_si128(high, 4), zero), unit, 6);
    pixels[3] = _mm_insert_epi16(_mm_unpacklo_epi16(_mm_srli_si128(high, 10), zero), unit, 6);
}

inline void RowPairBytes(const std::uint8_t* p, const std::uint8_t* q, Int4 (&pairs)[3]) {
    // Loads sixteen bytes from each row but uses twelve, so four more must be readable after them
    // in both rows.
    const __m128i upper = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i lower = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    const __m128i zero = _mm_setzero_si128();
    const __m128i first = _mm_unpacklo_epi8(upper, lower);
    pairs[0] = _mm_unpacklo_epi8(first, zero);
    pairs[1] = _mm_unpackhi_epi8(first, zero);
    // Only the lower half of this interleaving is kept: it holds the pairs of bytes 8 to 11.
    pairs[2] = _mm_unpacklo_epi8(_mm_unpackhi_epi8(upper, lower), zero);
}

inline void SpreadOverChannels(Int4 v, Int4 (&spread)[3]) {
    spread[0] = _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 0, 0));
    spread[1] = _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 2, 1, 1));
    spread[2] = _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 3, 3, 2));
}

inline Int4 ByteSumsOfHalves(const std::uint8_t* p) {
    // The sum of absolute differences from zero is the plain sum of the bytes, formed separately
    // for each eight and placed in lanes 0 and 2.
    return _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
}

inline Int4 ChannelSumsAndCount(const Int4 (&sums)[3], Int4 halves) {
    const __m128i a = sums[0]; // r0 g0 b0 r1
    const __m128i b = sums[1]; // g1 b1 r2 g2
    const __m128i c = sums[2]; // b2 r3 g3 b3
    // (a0 + c1 + b2, a1 + c2 + b0, a2 + c3 + b1, -), then a3, b3 and c0 added to the first three.
    const __m128i most =
        _mm_add_epi32(_mm_add_epi32(a, _mm_shuffle_epi32(c, _MM_SHUFFLE(0, 3, 2, 1))),
                      _mm_shuffle_epi32(b, _MM_SHUFFLE(3, 1, 0, 2)));
    // The unpack yields a2 b2 a3 b3, of which the shuffle takes a3 and b3 and then c0: the missing
    // r1, g2 and b2. The float shuffles merely move bits.
    const __m128 rest = _mm_shuffle_ps(_mm_castsi128_ps(_mm_unpackhi_epi32(a, b)),
                                       _mm_castsi128_ps(c), _MM_SHUFFLE(0, 0, 3, 2));
    const __m128 channels = _mm_castsi128_ps(_mm_add_epi32(most, _mm_castps_si128(rest)));
    const __m128 count = _mm_castsi128_ps(_mm_add_epi32(halves, _mm_srli_si128(halves, 8)));
    // Lane 3 of channels is a leftover without meaning. Blue and the count are gathered here so
    // that the last shuffle can put the count in its place.
    const __m128 blueAndCount = _mm_shuffle_ps(channels, count, _MM_SHUFFLE(0, 0, 2, 2));
    return _mm_castps_si128(_mm_shuffle_ps(channels, blueAndCount, _MM_SHUFFLE(2, 0, 1, 0)));
}

inline Float4 Smaller(Float4 a, Float4 b) {
    // When a lane holds a NaN, or two zeros of either sign, the instruction returns the second
    // operand, so swapping a and b can change the result.
    return _mm_min_ps(a, b);
}

inline Float4 Larger(Float4 a, Float4 b) {
    return _mm_max_ps(a, b);
}

} // namespace qor::lanes_sse2
