#pragma once

// The engine's vector operations: four lanes of 32 bits at a time, named for what the engine does
// with them. Two implementations give the same lanes bit for bit for every input, SSE2 (the x86-64
// baseline) and standard C++ (every other processor); the build takes SSE2 where the compiler
// targets it, and the portable one elsewhere or when QOR_PORTABLE_LANES is defined. The engine
// calls these through `lanes::`; nothing else in it names an intrinsic.
//
// Float4, four single-precision lanes (IEEE, round to nearest; no operation fuses or reorders):
//   SplatFloat(x), Floats(a, b, c, d)      x in every lane; a to d in lanes 0 to 3
//   LoadFloats(p), StoreFloats(p, v)       four floats at a 16-byte aligned address
//   LoadTwoFloats(p)                       p[0], p[1], 0, 0 (any address)
//   LoadEachTwice(p)                       p[0], p[0], p[1], p[1] (any address)
//   Add, Subtract, Multiply, Divide        lane by lane
//   LessThan(a, b), AtLeast(a, b)          an Int4 mask: all ones where a < b (a >= b), else 0;
//                                          false where either is not a number
//   Truncate(v)                            toward 0 to signed 32 bits; not a number and values
//                                          out of range give 0x80000000
//   ToFloats(Int4 v)                       signed lanes to the nearest float
//   Transpose(a, b, c, d)                  four rows of four to four columns
//   DivideByWidenedDifferences(n, a, b, q) q[k] = n[k] / (double(a[k]) - double(b[k])), in
//                                          double precision (n and q 16-byte aligned)
//   ChannelsInOutputOrder(cells, channels) of four cells (r, g, b, count), the twelve channels
//                                          r0 g0 b0 r1 | g1 b1 r2 g2 | b2 r3 g3 b3
//   CountsInOutputOrder(counts, out)       each of four counts beside its cell's three channels
//                                          in that order: c0 c0 c0 c1 | c1 c1 c2 c2 | c2 c3 c3 c3
//
// Int4, four 32-bit lanes (arithmetic modulo 2^32; signed only where said):
//   Zero(), SplatInt(n), Ints(a, b, c, d)
//   LoadInts(p), StoreInts(p, v)           four lanes at a 16-byte aligned address
//   Add, Subtract, Or                      lane by lane
//   Select(mask, a, b)                     a's bits where the mask's are set, b's elsewhere
//   ShiftRight<n>(v)                       each lane shifted right by n bits, zeros in
//   Lane<k>(v)                             lane k
//   SignBits(v)                            bit k the top bit of lane k
//   AllZero(v)                             whether every lane is 0
//   AnyGreater(a, b)                       whether a lane of a is above b's, signed
//   LastLanes(a, b, c, d)                  lane 3 of each of the four (the count lanes of cells)
//   MultiplyLanes(v, n)                    v x n modulo 2^32, any n
//   SmallFactor(n), MultiplyBySmallFactor  v x n for lanes and n below 2^15: one multiply-add
//                                          of signed 16-bit halves (lanes of 2^15 or more give
//                                          that multiply-add's value, not the product)
//   HalfwordFactor(n),                     v x n modulo 2^32 for n below 2^16, through 16-bit
//     MultiplyByHalfwordFactor             products
//
// Bytes:
//   ByteLanes(bytes)                       the four bytes of a 32-bit word, one per lane
//   StoreWidenedBytes(p, bytes)            the four bytes of a word as four 16-bit halves of a
//                                          64-bit word at p (any address)
//   StoreWidenedPixels(p, q, r, s, bytes)  the four RGB pixels from `bytes` as 64-bit words of
//                                          four 16-bit halves (r, g, b, 0) at p, q, r and s (any
//                                          addresses); reads bytes[0] to bytes[11]
//   StoreSaturatedBytes(p, a, b, c)        twelve signed lanes, each clamped to 0..255, as twelve
//                                          bytes at p (any address)
//   StoreHalfwordQuotients(p, sums, f)     of four 64-bit words of 16-bit channels (r, g, b, the
//                                          fourth unused), per channel the top 16 bits of
//                                          (2 x sum modulo 2^16) x factor, saturated as a signed
//                                          16-bit value to a byte: twelve bytes r g b of four cells
//   Prefetch(address)                      asks the cache for the line at the address
//
// For the footprint's gather, Int4 lanes as pairs of 16-bit halves (low, high):
//   PixelPairs(p, q)                       the RGB pixels at p and q channel by channel:
//                                          (r0, r1), (g0, g1), (b0, b1), then (1, 1); reads
//                                          p[0] to p[3] and q[0] to q[3]
//   PixelPairs(p)                          PixelPairs(p, p + 3): reads p[0] to p[6]
//   WidenedBytePairs(p)                    lane k (p[2k], p[2k + 1]), k 0 to 3; reads p[0] to p[7]
//   SpreadLane<k>(v)                       lane k of v in every lane
//   RowPairBytes(p, q, pairs)              the twelve bytes at p and at q (four RGB pixels of two
//                                          input rows) byte by byte as pairs: pairs[k] lane j
//                                          (p[4k + j], q[4k + j]), k 0 to 2; reads p[0] to p[15]
//                                          and q[0] to q[15]
//   SpreadOverChannels(v, spread)          lane k of v beside each byte of pixel k of four RGB
//                                          pixels: spread[0] (v0, v0, v0, v1), spread[1] (v1, v1,
//                                          v2, v2), spread[2] (v2, v3, v3, v3)
//   ByteSumsOfHalves(p)                    lanes 0 and 2 the sums of p[0] to p[7] and of p[8] to
//                                          p[15], lanes 1 and 3 zero
//   ChannelSumsAndCount(sums, halves)      of the sums of the twelve bytes of four RGB pixels
//                                          (sums[k] lane j that of byte 4k + j), the red, green
//                                          and blue ones added up in lanes 0 to 2, and lane 0 plus
//                                          lane 2 of halves in lane 3
//
// For the prefix sums of input columns:
//   FourPixels(p, fourth, pixels)          the four RGB pixels from p, pixel k's channels in
//                                          lanes 0 to 2 of pixels[k] (k 0 to 3) and `fourth`
//                                          in lane 3; reads p[0] to p[11] (any address)
//
// For the bound lines of a lockstep group:
//   Smaller(a, b), Larger(a, b)            Float4, lane by lane a where a < b (a > b), else b
//                                          (so b where either is not a number)

#if !defined(QOR_PORTABLE_LANES) && (defined(__SSE2__) || defined(_M_X64))
#include "warp/fast/vector/lanes_sse2.h"
namespace qor {
namespace lanes = lanes_sse2;
}
#else
#include "warp/fast/vector/lanes_portable.h"
namespace qor {
namespace lanes = lanes_portable;
}
#endif
