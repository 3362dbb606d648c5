/*
 * Models a 16-byte vector as a struct of four lanes and works on it with plain loops and integer
 * arithmetic. Values enter through the loads, splats and byte-widening functions and leave through
 * the stores. Float comparisons yield Int4 masks, which Select, SignBits and AllZero can take
 * directly. Integer lanes are held unsigned so that sums and products wrap modulo 2^32, and are
 * reread as signed where order, conversion or saturation needs it. Nothing is kept between calls,
 * so functions depend on each other only through the values passed along.
 */
#pragma once

// The lane operations of lanes.h in standard C++, lane by lane: for every input the same lanes,
// bit for bit, as the SSE2 implementation, including the cases the engine never reaches (a
// truncation out of range, saturation, products that wrap).

#include <cstdint>
#include <cstring>

namespace qor::lanes_portable {

// Size and alignment equal those of an SSE register, so arrays of these have the layout of arrays
// of __m128.
struct alignas(16) Float4 {
    float lane[4];
};

// Unsigned lanes make overflow well defined; signed arithmetic on them could be undefined
// behaviour.
struct alignas(16) Int4 {
    std::uint32_t lane[4];
};

namespace detail {

// A full mask of ones is needed, not just 1: Select combines bit by bit and SignBits reads the top
// bit.
inline std::uint32_t Mask(bool holds) {
    return holds ? ~std::uint32_t{0} : 0u;
}

inline std::int32_t Signed(std::uint32_t x) {
    return static_cast<std::int32_t>(x);
}

inline std::uint32_t Low(std::uint32_t x) {
    return x & 0xFFFFu;
}

inline std::uint32_t High(std::uint32_t x) {
    return x >> 16;
}

// The 16-bit casts carry bit 15 into the sign: 0xFFFF becomes -1 and 0x8000 becomes -32768.
inline std::int32_t SignedHalf(std::uint32_t half) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(half));
}

// A signed 16-bit value saturated to a byte.
inline std::uint8_t ByteOf(std::int32_t x) {
    return static_cast<std::uint8_t>(x < 0 ? 0 : x > 255 ? 255 : x);
}

template <typename Operation> Float4 EachFloat(Float4 a, Float4 b, Operation operation) {
    Float4 r;
    for (int k = 0; k < 4; ++k) {
        r.lane[k] = operation(a.lane[k], b.lane[k]);
    }
    return r;
}

template <typename Operation> Int4 EachInt(Int4 a, Int4 b, Operation operation) {
    Int4 r;
    for (int k = 0; k < 4; ++k) {
        r.lane[k] = operation(a.lane[k], b.lane[k]);
    }
    return r;
}

// Takes a bool from the operation for each lane and widens it to a mask, so the result is an Int4
// although the inputs are floats.
template <typename Operation> Int4 EachComparison(Float4 a, Float4 b, Operation operation) {
    Int4 r;
    for (int k = 0; k < 4; ++k) {
        r.lane[k] = Mask(operation(a.lane[k], b.lane[k]));
    }
    return r;
}

} // namespace detail

// Four single-precision lanes.

inline Float4 SplatFloat(float x) {
    return {{x, x, x, x}};
}

inline Float4 Floats(float a, float b, float c, float d) {
    return {{a, b, c, d}};
}

// memcpy accepts any address, so a misaligned pointer goes unnoticed here; the SSE2 form requires
// the 16-byte boundary that the parameter name asks for.
inline Float4 LoadFloats(const float* aligned) {
    Float4 r;
    std::memcpy(r.lane, aligned, sizeof r.lane);
    return r;
}

inline void StoreFloats(float* aligned, Float4 v) {
    std::memcpy(aligned, v.lane, sizeof v.lane);
}

inline Float4 LoadTwoFloats(const float* p) {
    return {{p[0], p[1], 0.0f, 0.0f}};
}

inline Float4 LoadEachTwice(const float* p) {
    return {{p[0], p[0], p[1], p[1]}};
}

inline Float4 Add(Float4 a, Float4 b) {
    return detail::EachFloat(a, b, [](float x, float y) { return x + y; });
}

inline Float4 Subtract(Float4 a, Float4 b) {
    return detail::EachFloat(a, b, [](float x, float y) { return x - y; });
}

inline Float4 Multiply(Float4 a, Float4 b) {
    return detail::EachFloat(a, b, [](float x, float y) { return x * y; });
}

inline Float4 Divide(Float4 a, Float4 b) {
    return detail::EachFloat(a, b, [](float x, float y) { return x / y; });
}

inline Int4 LessThan(Float4 a, Float4 b) {
    return detail::EachComparison(a, b, [](float x, float y) { return x < y; });
}

// A lane holding NaN fails this test and LessThan alike, so neither mask can be had by inverting
// the other.
inline Int4 AtLeast(Float4 a, Float4 b) {
    return detail::EachComparison(a, b, [](float x, float y) { return x >= y; });
}

inline Int4 Truncate(Float4 v) {
    Int4 r;
    for (int k = 0; k < 4; ++k) {
        // The range is tested before the cast because converting an unrepresentable float to an
        // integer is undefined. The upper bound is strict, since 2^31 itself does not fit, while
        // -2^31 does. NaN fails both comparisons and takes the fallback.
        const float x = v.lane[k];
        // Out of range and not a number: the lowest 32-bit integer.
        r.lane[k] = x >= -2147483648.0f && x < 2147483648.0f
                        ? static_cast<std::uint32_t>(static_cast<std::int32_t>(x))
                        : 0x80000000u;
    }
    return r;
}

// Lanes count as signed, so 0xFFFFFFFF becomes -1.0f; magnitudes above 2^24 may be rounded.
inline Float4 ToFloats(Int4 v) {
    Float4 r;
    for (int k = 0; k < 4; ++k) {
        r.lane[k] = static_cast<float>(detail::Signed(v.lane[k]));
    }
    return r;
}

inline void Transpose(Float4& a, Float4& b, Float4& c, Float4& d) {
    Float4* const rows[4] = {&a, &b, &c, &d};
    for (int i = 0; i < 4; ++i) {
        // Starting at i + 1 visits each pair across the diagonal once; a full inner loop would
        // swap every pair back.
        for (int j = i + 1; j < 4; ++j) {
            const float swapped = rows[i]->lane[j];
            rows[i]->lane[j] = rows[j]->lane[i];
            rows[j]->lane[i] = swapped;
        }
    }
}

// Both operands are widened before the subtraction, so the difference is formed in double and not
// first rounded to float. A zero difference is not caught and follows floating-point division.
inline void DivideByWidenedDifferences(const double* alignedNumerators, Float4 minuends,
                                       Float4 subtrahends, double* alignedQuotients) {
    for (int k = 0; k < 4; ++k) {
        alignedQuotients[k] = alignedNumerators[k] / (static_cast<double>(minuends.lane[k]) -
                                                      static_cast<double>(subtrahends.lane[k]));
    }
}

// Packs the first three lanes of four cells into twelve consecutive lanes and drops each cell's
// fourth. Cell 1's lane 0 is output 3, so it lands in channels[0].lane[3].
inline void ChannelsInOutputOrder(const Float4 (&cells)[4], Float4 (&channels)[3]) {
    int out = 0;
    for (const Float4& cell : cells) {
        for (int k = 0; k < 3; ++k, ++out) {
            channels[out / 4].lane[out % 4] = cell.lane[k];
        }
    }
}

// Repeats each count three times to line up with the lanes of ChannelsInOutputOrder: counts 0 0 0
// 1, then 1 1 2 2, then 2 3 3 3.
inline void CountsInOutputOrder(Float4 counts, Float4 (&channelCounts)[3]) {
    for (int out = 0; out < 12; ++out) {
        channelCounts[out / 4].lane[out % 4] = counts.lane[out / 3];
    }
}

// Four 32-bit integer lanes.

inline Int4 Zero() {
    return {{0, 0, 0, 0}};
}

inline Int4 SplatInt(std::uint32_t n) {
    return {{n, n, n, n}};
}

inline Int4 Ints(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    return {{a, b, c, d}};
}

inline Int4 LoadInts(const std::uint32_t* aligned) {
    Int4 r;
    std::memcpy(r.lane, aligned, sizeof r.lane);
    return r;
}

inline void StoreInts(std::uint32_t* aligned, Int4 v) {
    std::memcpy(aligned, v.lane, sizeof v.lane);
}

inline Int4 Add(Int4 a, Int4 b) {
    return detail::EachInt(a, b, [](std::uint32_t x, std::uint32_t y) { return x + y; });
}

inline Int4 Subtract(Int4 a, Int4 b) {
    return detail::EachInt(a, b, [](std::uint32_t x, std::uint32_t y) { return x - y; });
}

inline Int4 Or(Int4 a, Int4 b) {
    return detail::EachInt(a, b, [](std::uint32_t x, std::uint32_t y) { return x | y; });
}

// Works on bits, not on whole lanes: a mask lane that is neither all ones nor all zeros mixes the
// two inputs.
inline Int4 Select(Int4 mask, Int4 ifSet, Int4 ifClear) {
    Int4 r;
    for (int k = 0; k < 4; ++k) {
        r.lane[k] = (mask.lane[k] & ifSet.lane[k]) | (~mask.lane[k] & ifClear.lane[k]);
    }
    return r;
}

// Zeros come in from the top, even for a lane that stands for a negative number.
template <int kBits> Int4 ShiftRight(Int4 v) {
    static_assert(kBits >= 0 && kBits < 32);
    Int4 r;
    for (int k = 0; k < 4; ++k) {
        r.lane[k] = v.lane[k] >> kBits;
    }
    return r;
}

template <int kLane> std::uint32_t Lane(Int4 v) {
    static_assert(kLane >= 0 && kLane < 4);
    return v.lane[kLane];
}

// Lane k's top bit becomes bit k, so a comparison mask true in lanes 0 and 2 gives 5.
inline unsigned SignBits(Int4 v) {
    unsigned bits = 0;
    for (int k = 0; k < 4; ++k) {
        bits |= (v.lane[k] >> 31) << k;
    }
    return bits;
}

inline bool AllZero(Int4 v) {
    return (v.lane[0] | v.lane[1] | v.lane[2] | v.lane[3]) == 0;
}

// The comparison is signed: a lane of 0x80000000 counts as the lowest value, not as a large one.
inline bool AnyGreater(Int4 a, Int4 b) {
    bool any = false;
    for (int k = 0; k < 4; ++k) {
        any = any || detail::Signed(a.lane[k]) > detail::Signed(b.lane[k]);
    }
    return any;
}

inline Int4 LastLanes(Int4 a, Int4 b, Int4 c, Int4 d) {
    return {{a.lane[3], b.lane[3], c.lane[3], d.lane[3]}};
}

inline Int4 MultiplyLanes(Int4 v, std::uint32_t n) {
    Int4 r;
    for (int k = 0; k < 4; ++k) {
        r.lane[k] = v.lane[k] * n;
    }
    return r;
}

// For n below 2^15 the upper half of each lane is zero, so MultiplyBySmallFactor reduces to the
// lane's signed low half times n. A lane of 300 with n = 7 gives 2100, but a lane of 40000 is read
// as -25536.
inline Int4 SmallFactor(std::uint32_t n) {
    return SplatInt(n);
}

inline Int4 MultiplyBySmallFactor(Int4 v, Int4 factor) {
    // The signed products of the 16-bit halves (each within 32 bits), added modulo 2^32 as the
    // SSE2 form adds them (it wraps in its one overflowing case, -2^15 x -2^15 twice).
    using detail::High;
    using detail::Low;
    using detail::SignedHalf;
    Int4 r;
    for (int k = 0; k < 4; ++k) {
        const std::int32_t low = SignedHalf(Low(v.lane[k])) * SignedHalf(Low(factor.lane[k]));
        const std::int32_t high = SignedHalf(High(v.lane[k])) * SignedHalf(High(factor.lane[k]));
        r.lane[k] = static_cast<std::uint32_t>(low) + static_cast<std::uint32_t>(high);
    }
    return r;
}

// Multiplying by 0x10001 copies the low 16 bits into both halves: 5 becomes 0x00050005. Higher
// bits of n are dropped, so n must be below 2^16 for a true product.
inline Int4 HalfwordFactor(std::uint32_t n) {
    return SplatInt((n & 0xFFFFu) * 0x10001u);
}

inline Int4 MultiplyByHalfwordFactor(Int4 v, Int4 factor) {
    // The 16-bit halves' products kept to their low halves, plus the low half's product's high
    // half moved up: v x n modulo 2^32 for a factor n in both halves.
    using detail::High;
    using detail::Low;
    Int4 r;
    for (int k = 0; k < 4; ++k) {
        // The largest product of two halves, 65535 x 65535, still fits in 32 unsigned bits. For v
        // = 0x00012000 and n = 16 the low product is 0x20000 and the high one 16; lows is
        // 0x00100000, and adding the carried 2 in the upper half gives 0x00120000.
        const std::uint32_t lowProduct = Low(v.lane[k]) * Low(factor.lane[k]);
        const std::uint32_t highProduct = High(v.lane[k]) * High(factor.lane[k]);
        const std::uint32_t lows = Low(lowProduct) | Low(highProduct) << 16;
        r.lane[k] = lows + (High(lowProduct) << 16);
    }
    return r;
}

// Bytes.

inline Int4 ByteLanes(std::uint32_t bytes) {
    return {{bytes & 0xFFu, (bytes >> 8) & 0xFFu, (bytes >> 16) & 0xFFu, bytes >> 24}};
}

// Byte k moves from bit 8k to bit 16k, so 0x04030201 is stored as 0x0004000300020001.
inline void StoreWidenedBytes(std::uint64_t* target, std::uint32_t bytes) {
    std::uint64_t widened = 0;
    for (unsigned k = 0; k < 4; ++k) {
        widened |= std::uint64_t{(bytes >> (8u * k)) & 0xFFu} << (16u * k);
    }
    std::memcpy(target, &widened, sizeof widened);
}

// Takes twelve bytes as four RGB pixels; the top 16 bits of each target are written as zero, not
// left as they were.
inline void StoreWidenedPixels(std::uint64_t* p, std::uint64_t* q, std::uint64_t* r,
                               std::uint64_t* s, const std::uint8_t* bytes) {
    std::uint64_t* const targets[4] = {p, q, r, s};
    for (unsigned k = 0; k < 4; ++k) {
        std::uint64_t widened = 0;
        for (unsigned channel = 0; channel < 3; ++channel) {
            widened |= std::uint64_t{bytes[3u * k + channel]} << (16u * channel);
        }
        std::memcpy(targets[k], &widened, sizeof widened);
    }
}

inline void StoreSaturatedBytes(std::uint8_t* target, Int4 a, Int4 b, Int4 c) {
    const Int4* const parts[3] = {&a, &b, &c};
    for (int k = 0; k < 12; ++k) {
        // Clamping straight from 32 bits equals the two-step SSE2 packing, because the
        // intermediate 16-bit range contains 0 to 255.
        target[k] = detail::ByteOf(detail::Signed(parts[k / 4]->lane[k % 4]));
    }
}

// Computes sum x factor / 2^15 rounded down, for three channels in each of four cells; the top 16
// bits of every word are ignored. A sum of 600 with factor 10923 gives 1200 x 10923 >> 16 = 200,
// whereas factor 10922 would give 199.
inline void StoreHalfwordQuotients(std::uint8_t* target, const std::uint64_t (&sums)[4],
                                   const std::uint64_t (&factors)[4]) {
    for (unsigned cell = 0; cell < 4u; ++cell) {
        for (unsigned k = 0; k < 3u; ++k) {
            const auto doubled =
                static_cast<std::uint16_t>(2u * ((sums[cell] >> (16u * k)) & 0xFFFFu));
            const std::uint32_t factor = (factors[cell] >> (16u * k)) & 0xFFFFu;
            // Doubling wraps at 16 bits, so sums must stay below 2^15. A quotient of 32768 or more
            // is then read as negative and stored as 0, not 255.
            const std::uint32_t quotient = (std::uint32_t{doubled} * factor) >> 16;
            target[3u * cell + k] = detail::ByteOf(detail::SignedHalf(quotient));
        }
    }
}

inline void Prefetch(const void* address) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(address);
#else
    static_cast<void>(address);
#endif
}

// For the footprint's gather: pixels and sample counts as pairs of 16-bit halves.

inline Int4 PixelPairs(const std::uint8_t* p, const std::uint8_t* q) {
    return {{p[0] | std::uint32_t{q[0]} << 16, p[1] | std::uint32_t{q[1]} << 16,
             p[2] | std::uint32_t{q[2]} << 16, 0x10001u}};
}

inline Int4 PixelPairs(const std::uint8_t* p) {
    return PixelPairs(p, p + 3);
}

inline Int4 WidenedBytePairs(const std::uint8_t* p) {
    Int4 r;
    for (int k = 0; k < 4; ++k) {
        r.lane[k] = p[2 * k] | std::uint32_t{p[2 * k + 1]} << 16;
    }
    return r;
}

template <int kLane> Int4 SpreadLane(Int4 v) {
    return SplatInt(v.lane[kLane]);
}

// For the prefix sums of input columns: four neighbouring RGB pixels as lanes.

inline void FourPixels(const std::uint8_t* p, std::uint16_t fourth, Int4* pixels) {
    for (int k = 0; k < 4; ++k) {
        pixels[k] = {{p[3 * k], p[3 * k + 1], p[3 * k + 2], fourth}};
    }
}

// Pairs vertically adjacent bytes: the twelve from p fill the low halves and those from q the high
// halves, four pairs per vector.
inline void RowPairBytes(const std::uint8_t* p, const std::uint8_t* q, Int4 (&pairs)[3]) {
    for (int k = 0; k < 3; ++k) {
        for (int j = 0; j < 4; ++j) {
            pairs[k].lane[j] = p[4 * k + j] | std::uint32_t{q[4 * k + j]} << 16;
        }
    }
}

inline void SpreadOverChannels(Int4 v, Int4 (&spread)[3]) {
    for (int k = 0; k < 12; ++k) {
        spread[k / 4].lane[k % 4] = v.lane[k / 3];
    }
}

// Bytes 0 to 7 add into lane 0 and 8 to 15 into lane 2, at most 2040 each; lanes 1 and 3 stay
// zero. ChannelSumsAndCount reads exactly those two lanes.
inline Int4 ByteSumsOfHalves(const std::uint8_t* p) {
    Int4 r = {{0, 0, 0, 0}};
    for (int k = 0; k < 16; ++k) {
        r.lane[2 * (k / 8)] += p[k];
    }
    return r;
}

inline Int4 ChannelSumsAndCount(const Int4 (&sums)[3], Int4 halves) {
    Int4 r = {{0, 0, 0, halves.lane[0] + halves.lane[2]}};
    for (int k = 0; k < 12; ++k) {
        // The twelve lanes run r g b r g b and so on across the three vectors, so k % 3 picks the
        // channel and each channel receives four terms.
        r.lane[k % 3] += sums[k / 4].lane[k % 4];
    }
    return r;
}

// The comparison fails for NaN and for equal values, so b is returned then; the order of the
// arguments decides the result for NaN and for zeros of opposite sign.
inline Float4 Smaller(Float4 a, Float4 b) {
    return detail::EachFloat(a, b, [](float x, float y) { return x < y ? x : y; });
}

inline Float4 Larger(Float4 a, Float4 b) {
    return detail::EachFloat(a, b, [](float x, float y) { return x > y ? x : y; });
}

} // namespace qor::lanes_portable
