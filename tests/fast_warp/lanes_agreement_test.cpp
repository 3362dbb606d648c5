// The portable lane operations against the SSE2 ones, where both can be built: every operation on
// the same inputs must give the same lanes and bytes, bit for bit (not-a-number lanes only need to
// be not a number on both sides: no output byte depends on which one). The inputs are the values
// where implementations part (halves, limits of 16 and 32 bits, the edges of a truncation, not a
// number, infinities, subnormals) and random words around them.
#if defined(__SSE2__) || defined(_M_X64)

#include "warp/fast/vector/lanes_portable.h"
#include "warp/fast/vector/lanes_sse2.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace qor {
namespace {

namespace sse2 = lanes_sse2;
namespace portable = lanes_portable;

using Words = std::array<std::uint32_t, 4>;

// Copies the vector's bytes out unchanged, so the comparisons are made on bit patterns. Comparing
// as floats would take -0.0 for 0.0 and would find a not-a-number unequal to itself.
Words WordsOf(sse2::Int4 v) {
    Words words;
    std::memcpy(words.data(), &v, sizeof words);
    return words;
}

Words WordsOf(sse2::Float4 v) {
    Words words;
    std::memcpy(words.data(), &v, sizeof words);
    return words;
}

// The portable vector keeps its lanes in a plain array, so the copy starts at that member. Like
// the SSE2 overloads it puts lane 0 in words[0], which lets the two sides be compared index by
// index.
Words WordsOf(portable::Int4 v) {
    Words words;
    std::memcpy(words.data(), v.lane, sizeof words);
    return words;
}

Words WordsOf(portable::Float4 v) {
    Words words;
    std::memcpy(words.data(), v.lane, sizeof words);
    return words;
}

// Reinterprets the bits instead of converting the value: 0x3F800000 becomes 1.0f, not about
// 1.07e9. The copy through memcpy avoids the undefined behaviour of reading an integer through a
// float pointer.
float FloatOf(std::uint32_t word) {
    float x;
    std::memcpy(&x, &word, sizeof x);
    return x;
}

// Takes the bits of a float, so a caller holding integer lanes must not use it: the integer
// 0x7FFFFFFF would count as not a number.
bool IsNotANumber(std::uint32_t word) {
    return std::isnan(FloatOf(word));
}

// Float lanes: the same bits, or not a number on both sides.
::testing::AssertionResult SameFloats(const Words& expected, const Words& actual) {
    // Equal bits pass without a look at the value. Zeros of different sign therefore fail,
    // 0x00000000 against 0x80000000, although == on floats would call them equal.
    for (std::size_t k = 0; k < 4; ++k) {
        if (expected[k] != actual[k] && !(IsNotANumber(expected[k]) && IsNotANumber(actual[k]))) {
            return ::testing::AssertionFailure() << "lane " << k << ": SSE2 " << std::hex
                                                 << expected[k] << ", portable " << actual[k];
        }
    }
    return ::testing::AssertionSuccess();
}

constexpr float kInfinity = std::numeric_limits<float>::infinity();

// The length of this list matters to FloatCases, which fills the lanes of a case from entries 7
// apart. With 23 values the offsets 0, 7, 14 and 21 are four different entries; with 21 values
// lane 3 would repeat lane 0.
const std::vector<float>& SpecialFloats() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers that hold on to it.
    static const std::vector<float> values = {0.0f,
                                              -0.0f,
                                              0.5f,
                                              -0.5f,
                                              std::nextafter(0.5f, 0.0f),
                                              1.5f,
                                              -1.5f,
                                              2.5f,
                                              255.0f,
                                              1919.5f,
                                              std::nextafter(1919.5f, 0.0f),
                                              16777216.0f,
                                              2147483520.0f, // the largest float below 2^31
                                              2147483648.0f,
                                              -2147483648.0f,
                                              -2147483904.0f, // the next float below -2^31
                                              std::numeric_limits<float>::max(),
                                              std::numeric_limits<float>::denorm_min(),
                                              -std::numeric_limits<float>::denorm_min(),
                                              std::numeric_limits<float>::min() / 4.0f,
                                              kInfinity,
                                              -kInfinity,
                                              std::numeric_limits<float>::quiet_NaN()};
    return values;
}

// IntCases reads this list at offsets 0, 1, 5 and 11, wrapping at the end. Its 18 entries keep
// those four offsets apart; a change of length has to do so too.
const std::vector<std::uint32_t>& SpecialWords() {
    static const std::vector<std::uint32_t> values = {
        0u,          1u,          2u,          255u,        256u,        0x7FFFu,
        0x8000u,     0x8001u,     0xFFFFu,     0x10000u,    0x10001u,    0x7FFF7FFFu,
        0x80008000u, 0xFFFF0000u, 0x00FFFFFFu, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu};
    return values;
}

// Inputs for the operations: every special value in every lane position against the others, then
// random words and random floats of every magnitude.
class LaneInputs {
  public:
    // The fixed seed makes a run repeatable, so a failing case comes back on the next run of the
    // same build. The generator moves on with every draw: a second call on the same object gives
    // other random cases.
    LaneInputs() : random_(20261225u) {}

    // Returns the 18 special cases first and then randomCount random ones, so IntCases(50) holds
    // 68. Tests that pick partners by index rely on the special cases being at the front.
    std::vector<Words> IntCases(int randomCount) {
        std::vector<Words> cases;
        const auto& special = SpecialWords();
        // As i runs over the list, each special word passes through all four lanes. Case 0 is
        // entries 0, 1, 5 and 11: 0, 1, 0x7FFF and 0x7FFF7FFF.
        for (std::size_t i = 0; i < special.size(); ++i) {
            cases.push_back({special[i], special[(i + 1) % special.size()],
                             special[(i + 5) % special.size()],
                             special[(i + 11) % special.size()]});
        }
        for (int i = 0; i < randomCount; ++i) {
            Words words;
            for (std::uint32_t& word : words) {
                // Mostly small values, as pixel sums are, and some of any size.
                const std::uint32_t any = Next();
                // The two lowest bits choose the kind: where both are zero, one draw in four on
                // average, the whole word is kept. Otherwise those two bits are shifted out and
                // the rest is cut to 0 to 23 bits, the width coming from a second draw. A width of
                // 8 gives 0 to 255, a width of 0 gives zero.
                word = (any & 3u) == 0 ? any : (any >> 2) & ((1u << (Next() % 24u)) - 1u);
            }
            cases.push_back(words);
        }
        return cases;
    }

    // Returns bit patterns rather than floats, so that not-a-number and signed zeros reach Load
    // unchanged. The 23 special cases come first, then randomCount random ones.
    std::vector<Words> FloatCases(int randomCount) {
        std::vector<Words> cases;
        const auto& special = SpecialFloats();
        // Stepping i through the whole list puts each special float in each lane once. Case 0
        // takes entries 0, 7, 14 and 21: 0.0, 2.5, -2^31 and minus infinity.
        for (std::size_t i = 0; i < special.size(); ++i) {
            Words words;
            for (std::size_t k = 0; k < 4; ++k) {
                std::memcpy(&words[k], &special[(i + 7 * k) % special.size()], sizeof(float));
            }
            cases.push_back(words);
        }
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        for (int i = 0; i < randomCount; ++i) {
            Words words;
            for (std::uint32_t& word : words) {
                // The scale runs from 2^-35 to 2^34, since the draw modulo 70 is 0 to 69 before 35
                // is taken off. The upper end lies beyond 2^31, so random lanes too can be out of
                // a 32-bit integer's range.
                const float x = std::ldexp(unit(random_), static_cast<int>(Next() % 70u) - 35);
                std::memcpy(&word, &x, sizeof x);
            }
            cases.push_back(words);
        }
        return cases;
    }

  private:
    // The generator's result type may be wider than 32 bits on some platforms, though its values
    // are not. The cast gives the callers plain 32-bit arithmetic.
    std::uint32_t Next() { return static_cast<std::uint32_t>(random_()); }

    std::mt19937 random_;
};

// One set of sixteen bytes in four forms: integer and float lanes, for SSE2 and for the portable
// side. A test picks the matching pair of members and can be sure that both operations start from
// the same bits.
struct Both {
    sse2::Int4 sse2Int;
    portable::Int4 portableInt;
    sse2::Float4 sse2Float;
    portable::Float4 portableFloat;
};

// Fills the integer and the float array by byte copy, with no numeric conversion, so both forms
// hold the same patterns. The 16-byte alignment is what SSE2's aligned loads need; without it such
// a load may fault.
Both Load(const Words& words) {
    alignas(16) std::uint32_t lanes[4];
    alignas(16) float floats[4];
    std::memcpy(lanes, words.data(), sizeof lanes);
    std::memcpy(floats, words.data(), sizeof floats);
    return {sse2::LoadInts(lanes), portable::LoadInts(lanes), sse2::LoadFloats(floats),
            portable::LoadFloats(floats)};
}

// Each case a meets two partners: another case of the list, and itself. Equal operands bring out
// the difference between less-than and at-least, and results such as infinity minus infinity.
TEST(LanesAgreement, FloatArithmeticAndComparisons) {
    LaneInputs inputs;
    // With the 23 special cases this makes 423. The partner index is seven times a's own index
    // modulo that size, and 7 shares no factor with 423, so each case serves as such a partner
    // exactly once: case 100 meets case 277.
    const auto cases = inputs.FloatCases(400);
    for (const Words& a : cases) {
        for (const Words& b :
             {cases[static_cast<std::size_t>(&a - cases.data()) * 7 % cases.size()], a}) {
            // The index of a is found by subtracting pointers, which works because a is a
            // reference into the vector. Iterating over copies would break that subtraction.
            const Both x = Load(a);
            const Both y = Load(b);
            // Prints the operands as hexadecimal words with any failure below, since decimal
            // output would hide the sign of a zero or the bits of a not-a-number.
            SCOPED_TRACE(::testing::Message()
                         << std::hex << a[0] << " " << a[1] << " " << a[2] << " " << a[3] << " / "
                         << b[0] << " " << b[1] << " " << b[2] << " " << b[3]);
            EXPECT_TRUE(SameFloats(WordsOf(sse2::Add(x.sse2Float, y.sse2Float)),
                                   WordsOf(portable::Add(x.portableFloat, y.portableFloat))));
            EXPECT_TRUE(SameFloats(WordsOf(sse2::Subtract(x.sse2Float, y.sse2Float)),
                                   WordsOf(portable::Subtract(x.portableFloat, y.portableFloat))));
            EXPECT_TRUE(SameFloats(WordsOf(sse2::Multiply(x.sse2Float, y.sse2Float)),
                                   WordsOf(portable::Multiply(x.portableFloat, y.portableFloat))));
            EXPECT_TRUE(SameFloats(WordsOf(sse2::Divide(x.sse2Float, y.sse2Float)),
                                   WordsOf(portable::Divide(x.portableFloat, y.portableFloat))));
            // Masks are compared exactly, not with SameFloats. A lane of all ones is a
            // not-a-number pattern when read as a float, so SameFloats would accept it against
            // another such pattern, for example 0x7FFFFFFF.
            EXPECT_EQ(WordsOf(sse2::LessThan(x.sse2Float, y.sse2Float)),
                      WordsOf(portable::LessThan(x.portableFloat, y.portableFloat)));
            EXPECT_EQ(WordsOf(sse2::AtLeast(x.sse2Float, y.sse2Float)),
                      WordsOf(portable::AtLeast(x.portableFloat, y.portableFloat)));
            // Each lane one of the two operands bit for bit: the second where either is not a
            // number or both are zeros.
            EXPECT_EQ(WordsOf(sse2::Smaller(x.sse2Float, y.sse2Float)),
                      WordsOf(portable::Smaller(x.portableFloat, y.portableFloat)));
            EXPECT_EQ(WordsOf(sse2::Larger(x.sse2Float, y.sse2Float)),
                      WordsOf(portable::Larger(x.portableFloat, y.portableFloat)));

            // One positive, one negative, one large and one zero numerator. Zero divided by zero
            // is not a number, while the others over zero give infinities whose sign must agree.
            alignas(16) double numerators[4] = {1.0, -3.0, 2.0e6, 0.0};
            alignas(16) double expected[4];
            alignas(16) double actual[4];
            sse2::DivideByWidenedDifferences(numerators, x.sse2Float, y.sse2Float, expected);
            portable::DivideByWidenedDifferences(numerators, x.portableFloat, y.portableFloat,
                                                 actual);
            // The results are doubles, which SameFloats cannot take, so its rule is written out
            // again: not a number on both sides passes, otherwise the eight bytes must match, the
            // sign of a zero included.
            for (int k = 0; k < 4; ++k) {
                if (!(std::isnan(expected[k]) && std::isnan(actual[k]))) {
                    EXPECT_EQ(std::memcmp(&expected[k], &actual[k], sizeof(double)), 0)
                        << "lane " << k << ": " << expected[k] << " and " << actual[k];
                }
            }
        }
    }
}

// Checks both directions. Truncated lanes are integers and must match exactly, even for
// not-a-number, infinities and values beyond 32 bits. A bare C++ cast is undefined for those
// inputs, so agreement there cannot rest on one.
TEST(LanesAgreement, ConversionsBetweenFloatsAndIntegers) {
    LaneInputs inputs;
    for (const Words& words : inputs.FloatCases(2000)) {
        const Both x = Load(words);
        EXPECT_EQ(WordsOf(sse2::Truncate(x.sse2Float)),
                  WordsOf(portable::Truncate(x.portableFloat)))
            << std::hex << words[0] << " " << words[1] << " " << words[2] << " " << words[3];
    }
    // Integers beyond 2^24 do not all fit a float's 24-bit significand. 0x7FFFFFFF is one that
    // does not, so these cases compare the rounding of the two conversions as well as their exact
    // results.
    for (const Words& words : inputs.IntCases(2000)) {
        const Both x = Load(words);
        EXPECT_TRUE(SameFloats(WordsOf(sse2::ToFloats(x.sse2Int)),
                               WordsOf(portable::ToFloats(x.portableInt))));
    }
}

// Integer patterns are used here even for the float vectors. The results are compared exactly,
// without the allowance for not-a-number, because operations that merely move lanes have to keep
// every bit.
TEST(LanesAgreement, LanesRearranged) {
    LaneInputs inputs;
    const auto cases = inputs.IntCases(50);
    // Takes four neighbouring cases at a time, 65 windows from the 68 cases. Writing the bound as
    // i + 3 < size avoids the unsigned subtraction size - 3, which would wrap for a list shorter
    // than three.
    for (std::size_t i = 0; i + 3 < cases.size(); ++i) {
        const Both a = Load(cases[i]);
        const Both b = Load(cases[i + 1]);
        const Both c = Load(cases[i + 2]);
        const Both d = Load(cases[i + 3]);

        sse2::Float4 rows[4] = {a.sse2Float, b.sse2Float, c.sse2Float, d.sse2Float};
        portable::Float4 portableRows[4] = {a.portableFloat, b.portableFloat, c.portableFloat,
                                            d.portableFloat};
        // The result comes back in the same four variables, so the rows are working copies. The
        // later operations take fresh copies of a, b, c and d.
        sse2::Transpose(rows[0], rows[1], rows[2], rows[3]);
        portable::Transpose(portableRows[0], portableRows[1], portableRows[2], portableRows[3]);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(WordsOf(rows[k]), WordsOf(portableRows[k])) << "row " << k;
        }

        const sse2::Float4 cells[4] = {a.sse2Float, b.sse2Float, c.sse2Float, d.sse2Float};
        const portable::Float4 portableCells[4] = {a.portableFloat, b.portableFloat,
                                                   c.portableFloat, d.portableFloat};
        // Four vectors go in and three come out, so at most twelve of the sixteen input lanes can
        // survive. The check covers which ones are kept as well as their order.
        sse2::Float4 channels[3];
        portable::Float4 portableChannels[3];
        sse2::ChannelsInOutputOrder(cells, channels);
        portable::ChannelsInOutputOrder(portableCells, portableChannels);
        sse2::Float4 counts[3];
        portable::Float4 portableCounts[3];
        sse2::CountsInOutputOrder(a.sse2Float, counts);
        portable::CountsInOutputOrder(a.portableFloat, portableCounts);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(WordsOf(channels[k]), WordsOf(portableChannels[k])) << "channels " << k;
            EXPECT_EQ(WordsOf(counts[k]), WordsOf(portableCounts[k])) << "counts " << k;
        }

        EXPECT_EQ(WordsOf(sse2::LastLanes(a.sse2Int, b.sse2Int, c.sse2Int, d.sse2Int)),
                  WordsOf(portable::LastLanes(a.portableInt, b.portableInt, c.portableInt,
                                              d.portableInt)));
        // The lane index is a template argument, so each index is an instantiation of its own,
        // possibly with different instructions behind it. One index agreeing says nothing about
        // another.
        EXPECT_EQ(sse2::Lane<0>(a.sse2Int), portable::Lane<0>(a.portableInt));
        EXPECT_EQ(sse2::Lane<1>(a.sse2Int), portable::Lane<1>(a.portableInt));
        EXPECT_EQ(sse2::Lane<3>(a.sse2Int), portable::Lane<3>(a.portableInt));
        EXPECT_EQ(WordsOf(sse2::SpreadLane<0>(a.sse2Int)),
                  WordsOf(portable::SpreadLane<0>(a.portableInt)));
        EXPECT_EQ(WordsOf(sse2::SpreadLane<2>(a.sse2Int)),
                  WordsOf(portable::SpreadLane<2>(a.portableInt)));
        EXPECT_EQ(WordsOf(sse2::SpreadLane<3>(a.sse2Int)),
                  WordsOf(portable::SpreadLane<3>(a.portableInt)));

        // Two floats from an address of any alignment.
        float unaligned[5];
        // Starting at element 1 puts the source four bytes past the start of the array, so it need
        // not be on a 16-byte or 8-byte boundary. Just elements 1 and 2 are filled, the two floats
        // that the loads below are to use.
        std::memcpy(unaligned + 1, cases[i].data(), 2 * sizeof(float));
        EXPECT_EQ(WordsOf(sse2::LoadTwoFloats(unaligned + 1)),
                  WordsOf(portable::LoadTwoFloats(unaligned + 1)));
        EXPECT_EQ(WordsOf(sse2::LoadEachTwice(unaligned + 1)),
                  WordsOf(portable::LoadEachTwice(unaligned + 1)));
    }
    // Four different arguments expose a reversed lane order, an easy slip because _mm_set_epi32
    // and _mm_set_ps take the highest lane first.
    EXPECT_EQ(WordsOf(sse2::Ints(1u, 0x80000000u, 3u, 0xFFFFFFFFu)),
              WordsOf(portable::Ints(1u, 0x80000000u, 3u, 0xFFFFFFFFu)));
    EXPECT_EQ(WordsOf(sse2::Floats(1.0f, -2.0f, 0.5f, kInfinity)),
              WordsOf(portable::Floats(1.0f, -2.0f, 0.5f, kInfinity)));
    EXPECT_EQ(WordsOf(sse2::SplatInt(0x80000001u)), WordsOf(portable::SplatInt(0x80000001u)));
    // Negative zero has just its sign bit set, 0x80000000, so a side that lost the sign would give
    // a word of zero.
    EXPECT_EQ(WordsOf(sse2::SplatFloat(-0.0f)), WordsOf(portable::SplatFloat(-0.0f)));
}

TEST(LanesAgreement, IntegerArithmeticMasksAndTests) {
    LaneInputs inputs;
    const auto cases = inputs.IntCases(1000);
    // The second operand and the mask come from other places in the list: case 0 is paired with
    // case 3 and masked by case 1, case 1 with cases 10 and 14. Neither 7 nor 13 shares a factor
    // with the 1018 cases, so each case also serves once as operand and once as mask.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Both a = Load(cases[i]);
        const Both b = Load(cases[(i * 7 + 3) % cases.size()]);
        const Both mask = Load(cases[(i * 13 + 1) % cases.size()]);
        EXPECT_EQ(WordsOf(sse2::Add(a.sse2Int, b.sse2Int)),
                  WordsOf(portable::Add(a.portableInt, b.portableInt)));
        EXPECT_EQ(WordsOf(sse2::Subtract(a.sse2Int, b.sse2Int)),
                  WordsOf(portable::Subtract(a.portableInt, b.portableInt)));
        EXPECT_EQ(WordsOf(sse2::Or(a.sse2Int, b.sse2Int)),
                  WordsOf(portable::Or(a.portableInt, b.portableInt)));
        // The masks are arbitrary words, not just lanes of all ones or all zeros. Both sides must
        // therefore choose bit by bit; a version that looked at one bit per lane would differ
        // here.
        EXPECT_EQ(WordsOf(sse2::Select(mask.sse2Int, a.sse2Int, b.sse2Int)),
                  WordsOf(portable::Select(mask.portableInt, a.portableInt, b.portableInt)));
        // Words with the top bit set tell a logical shift from an arithmetic one: 0x80000000
        // becomes 0x00800800 with zeros moved in if the shift is logical and 0xFF800000 if the
        // sign is copied.
        EXPECT_EQ(WordsOf(sse2::ShiftRight<8>(a.sse2Int)),
                  WordsOf(portable::ShiftRight<8>(a.portableInt)));
        EXPECT_EQ(sse2::SignBits(a.sse2Int), portable::SignBits(a.portableInt));
        EXPECT_EQ(sse2::AllZero(a.sse2Int), portable::AllZero(a.portableInt));
        EXPECT_EQ(sse2::AnyGreater(a.sse2Int, b.sse2Int),
                  portable::AnyGreater(a.portableInt, b.portableInt));
        // Compared with itself no lane is greater, so a side that tested greater-or-equal would
        // give itself away.
        EXPECT_EQ(sse2::AnyGreater(a.sse2Int, a.sse2Int),
                  portable::AnyGreater(a.portableInt, a.portableInt));
    }
    // A single lane set or clear, in each position.
    for (std::size_t k = 0; k < 4; ++k) {
        Words words{};
        // The top bit alone is a sharp case for all three tests. Read as a float it is -0.0, which
        // a float comparison would take for zero. Read as a signed integer it is below zero, read
        // as unsigned above it, so a mix-up of the two shows in AnyGreater.
        words[k] = 0x80000000u;
        const Both one = Load(words);
        EXPECT_EQ(sse2::AllZero(one.sse2Int), portable::AllZero(one.portableInt));
        EXPECT_EQ(sse2::SignBits(one.sse2Int), portable::SignBits(one.portableInt));
        EXPECT_EQ(sse2::AnyGreater(sse2::Zero(), one.sse2Int),
                  portable::AnyGreater(portable::Zero(), one.portableInt));
    }
    EXPECT_EQ(WordsOf(sse2::Zero()), WordsOf(portable::Zero()));
}

// Each case is multiplied by 32 factors below 0x8000 and by six wider ones, through three forms of
// the product. Comparison with the other side comes first, and a few fixed products at the end pin
// down the values themselves.
TEST(LanesAgreement, ProductsOfLanesAndCounts) {
    LaneInputs inputs;
    const auto cases = inputs.IntCases(1500);
    // A generator of its own keeps the factors independent of how many cases were drawn before.
    std::mt19937 random(17u);
    // 0x7FFF is the largest value that is still positive as a signed 16-bit number. The random
    // factors are taken modulo 0x8000 to stay within the same limit.
    std::vector<std::uint32_t> factors = {0u, 1u, 2u, 3u, 5u, 16u, 255u, 0x7FFFu};
    for (int i = 0; i < 24; ++i) {
        factors.push_back(static_cast<std::uint32_t>(random() % 0x8000u));
    }
    // Factors the 16-bit forms take only partly: their results must still agree.
    const std::vector<std::uint32_t> wideFactors = {0x8000u,  0xFFFFu,     0x10000u,
                                                    0x12345u, 0x7FFFFFFFu, 0xFFFFFFFFu};
    const std::vector<std::uint32_t>* const lists[] = {&factors, &wideFactors};
    for (const Words& words : cases) {
        const Both a = Load(words);
        for (const std::vector<std::uint32_t>* list : lists) {
            for (const std::uint32_t n : *list) {
                // SSE2 has no single instruction for the low 32 bits of four 32-bit products, so
                // that side has to be put together from other multiplications. Full-size words
                // show whether the parts are joined correctly.
                EXPECT_EQ(WordsOf(sse2::MultiplyLanes(a.sse2Int, n)),
                          WordsOf(portable::MultiplyLanes(a.portableInt, n)))
                    << n;
                // The factor is first turned into a vector by the matching namespace's own
                // function. Its layout is private to each side, which is why the products are
                // compared and not the factors.
                EXPECT_EQ(WordsOf(sse2::MultiplyBySmallFactor(a.sse2Int, sse2::SmallFactor(n))),
                          WordsOf(portable::MultiplyBySmallFactor(a.portableInt,
                                                                  portable::SmallFactor(n))))
                    << n;
                EXPECT_EQ(
                    WordsOf(sse2::MultiplyByHalfwordFactor(a.sse2Int, sse2::HalfwordFactor(n))),
                    WordsOf(portable::MultiplyByHalfwordFactor(a.portableInt,
                                                               portable::HalfwordFactor(n))))
                    << n;
            }
        }
        // The multiply-add of two arbitrary vectors, as the engine's short steps use it.
        const Both b =
            Load(cases[static_cast<std::size_t>(&words - cases.data()) * 5 % cases.size()]);
        // Here each lane has a factor of its own, with bits possibly in both of its halves, which
        // a vector made from one small number need not show.
        EXPECT_EQ(WordsOf(sse2::MultiplyBySmallFactor(a.sse2Int, b.sse2Int)),
                  WordsOf(portable::MultiplyBySmallFactor(a.portableInt, b.portableInt)));
    }
    // Where the products are exact, they are the products.
    const Both small = Load({3u, 255u, 0x7FFFu, 256u});
    EXPECT_EQ(
        WordsOf(portable::MultiplyBySmallFactor(small.portableInt, portable::SmallFactor(5u))),
        (Words{15u, 1275u, 0x7FFFu * 5u, 1280u}));
    // The expected words wrap modulo 2^32 as unsigned products do: 0x12345678 times 0xFFFF leaves
    // 0x4443A988, and 0xFFFFFFFF times 0xFFFF leaves 0xFFFF0001.
    EXPECT_EQ(WordsOf(portable::MultiplyByHalfwordFactor(
                  Load({0x12345678u, 0xFFFFFFFFu, 7u, 0u}).portableInt,
                  portable::HalfwordFactor(0xFFFFu))),
              (Words{0x12345678u * 0xFFFFu, 0xFFFFFFFFu * 0xFFFFu, 7u * 0xFFFFu, 0u}));
}

// Covers the loads and stores that touch bytes in memory. Besides the values it checks the reach
// of the stores, by filling the destination with a known pattern and looking at what lies around
// the written part.
TEST(LanesAgreement, BytesInAndOut) {
    LaneInputs inputs;
    const auto cases = inputs.IntCases(1500);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // The lane taken rotates with i, so special words from all four positions are used.
        const std::uint32_t word = cases[i][i % 4];
        EXPECT_EQ(WordsOf(sse2::ByteLanes(word)), WordsOf(portable::ByteLanes(word)));
        std::uint64_t expected[2] = {~0ull, ~0ull};
        std::uint64_t actual[2] = {~0ull, ~0ull};
        sse2::StoreWidenedBytes(expected, word);
        portable::StoreWidenedBytes(actual, word);
        EXPECT_EQ(expected[0], actual[0]);
        EXPECT_EQ(expected[1], actual[1]) << "a byte beyond the word was written";

        // Twelve bytes, and not one more, from signed lanes of any size.
        const Both a = Load(cases[i]);
        const Both b = Load(cases[(i + 1) % cases.size()]);
        const Both c = Load(cases[(i + 2) % cases.size()]);
        std::uint8_t sse2Bytes[16];
        std::uint8_t portableBytes[16];
        // Both buffers start with the same filler, and all sixteen bytes are compared afterwards.
        // A stray write by one side before or after the twelve bytes then shows as a difference,
        // unless it happens to write the filler value.
        std::memset(sse2Bytes, 0xA5, sizeof sse2Bytes);
        std::memset(portableBytes, 0xA5, sizeof portableBytes);
        sse2::StoreSaturatedBytes(sse2Bytes + 1, a.sse2Int, b.sse2Int, c.sse2Int);
        portable::StoreSaturatedBytes(portableBytes + 1, a.portableInt, b.portableInt,
                                      c.portableInt);
        EXPECT_EQ(std::memcmp(sse2Bytes, portableBytes, sizeof sse2Bytes), 0);
        // The store begins at byte 1, so its twelve bytes are 1 to 12 and byte 13 is the first
        // that must keep the filler. The comparison above could not see both sides overrunning
        // alike.
        EXPECT_EQ(sse2Bytes[13], 0xA5);

        // Four 64-bit cells of 16-bit channels and four factors of 16-bit lanes.
        const std::uint64_t sums[4] = {std::uint64_t{cases[i][0]} << 32 | cases[i][1],
                                       std::uint64_t{cases[i][2]} << 32 | cases[i][3],
                                       std::uint64_t{cases[(i + 1) % cases.size()][0]} << 32 |
                                           cases[(i + 3) % cases.size()][1],
                                       std::uint64_t{cases[(i + 2) % cases.size()][2]} << 32 |
                                           word};
        // Two of the factors are fixed. The first has a different value in each 16-bit lane, so
        // swapped lanes show. The second has 0x8000 in three lanes, which is negative as a signed
        // number, so signed and unsigned multiplication part there.
        const std::uint64_t factors[4] = {std::uint64_t{cases[(i + 4) % cases.size()][1]} << 32 |
                                              cases[(i + 5) % cases.size()][2],
                                          0x0000666655554444ull, 0x0000800080008000ull,
                                          std::uint64_t{cases[(i + 6) % cases.size()][3]} << 32 |
                                              cases[(i + 7) % cases.size()][0]};
        std::memset(sse2Bytes, 0xA5, sizeof sse2Bytes);
        std::memset(portableBytes, 0xA5, sizeof portableBytes);
        sse2::StoreHalfwordQuotients(sse2Bytes + 1, sums, factors);
        portable::StoreHalfwordQuotients(portableBytes + 1, sums, factors);
        EXPECT_EQ(std::memcmp(sse2Bytes, portableBytes, sizeof sse2Bytes), 0);
        EXPECT_EQ(sse2Bytes[13], 0xA5);

        // Two pixels and eight counts as 16-bit pairs, from bytes at any address; the pixels'
        // lane 3 does not depend on the byte after them.
        std::uint8_t bytes[12];
        std::memcpy(bytes, cases[i].data(), sizeof bytes);
        EXPECT_EQ(WordsOf(sse2::PixelPairs(bytes + 1)), WordsOf(portable::PixelPairs(bytes + 1)));
        // The two pixels come from separate addresses, the first one lying after the second in
        // memory, so a side that assumed them adjacent or in rising order would differ.
        EXPECT_EQ(WordsOf(sse2::PixelPairs(bytes + 8, bytes)),
                  WordsOf(portable::PixelPairs(bytes + 8, bytes)));
        EXPECT_EQ(WordsOf(sse2::WidenedBytePairs(bytes + 3)),
                  WordsOf(portable::WidenedBytePairs(bytes + 3)));

        // Four pixels of a row from any address, any value in their fourth lanes.
        std::uint8_t row[16];
        std::memcpy(row, cases[(i + 1) % cases.size()].data(), sizeof row);
        // The shift of 0 to 16 takes the sixteen bits from varying places in the word, so both
        // small values and values with the top bit set can occur.
        const auto fourth = static_cast<std::uint16_t>(word >> (i % 17));
        sse2::Int4 sse2Pixels[4];
        portable::Int4 portablePixels[4];
        // The offset is at most 4, and four pixels take twelve bytes, so the furthest read ends
        // exactly at the end of the 16-byte row. A larger offset would need a longer row.
        sse2::FourPixels(row + i % 5, fourth, sse2Pixels);
        portable::FourPixels(row + i % 5, fourth, portablePixels);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(WordsOf(sse2Pixels[k]), WordsOf(portablePixels[k])) << "pixel " << k;
        }

        // The same pixels widened to 16-bit halves, each to a word of its own at any address.
        std::uint64_t sse2Widened[5] = {~0ull, ~0ull, ~0ull, ~0ull, ~0ull};
        std::uint64_t portableWidened[5] = {~0ull, ~0ull, ~0ull, ~0ull, ~0ull};
        // The destinations are deliberately out of order: pixel 0 goes to word 3, pixel 1 to word
        // 0, pixel 2 to word 2 and pixel 3 to word 1. A side that wrote them as one block would
        // fail; word 4 stays as a guard.
        sse2::StoreWidenedPixels(sse2Widened + 3, sse2Widened, sse2Widened + 2, sse2Widened + 1,
                                 row + i % 5);
        portable::StoreWidenedPixels(portableWidened + 3, portableWidened, portableWidened + 2,
                                     portableWidened + 1, row + i % 5);
        for (int k = 0; k < 5; ++k) {
            EXPECT_EQ(sse2Widened[k], portableWidened[k]) << "word " << k;
        }
        EXPECT_EQ(sse2Widened[4], ~0ull) << "a word beyond the four was written";
    }
    const std::uint8_t pixels[7] = {1, 2, 3, 250, 251, 252, 99};
    // The low half of a word comes from the first pixel and the high half from the second, so lane
    // 0 holds 1 and 250. The trailing 99 lies beyond both pixels and must not turn up in the
    // result.
    EXPECT_EQ(WordsOf(portable::PixelPairs(pixels)),
              (Words{1u | 250u << 16, 2u | 251u << 16, 3u | 252u << 16, 1u | 1u << 16}));
    // Exactly the twelve bytes of the four pixels are read (the sanitizer build sees any more).
    const std::vector<std::uint8_t> four = {1, 2, 3, 40, 50, 60, 255, 0, 128, 7, 8, 9};
    sse2::Int4 fourPixels[4];
    sse2::FourPixels(four.data(), 256, fourPixels);
    EXPECT_EQ(WordsOf(fourPixels[0]), (Words{1, 2, 3, 256}));
    EXPECT_EQ(WordsOf(fourPixels[1]), (Words{40, 50, 60, 256}));
    EXPECT_EQ(WordsOf(fourPixels[2]), (Words{255, 0, 128, 256}));
    EXPECT_EQ(WordsOf(fourPixels[3]), (Words{7, 8, 9, 256}));
    std::uint64_t widened[4];
    sse2::StoreWidenedPixels(widened, widened + 1, widened + 2, widened + 3, four.data());
    // The first byte lands in the lowest sixteen bits and the top sixteen stay zero. For the
    // second pixel 40, 50 and 60 are 0x28, 0x32 and 0x3C.
    EXPECT_EQ(widened[0], 0x0000000300020001ull);
    EXPECT_EQ(widened[1], 0x0000003C00320028ull);
    EXPECT_EQ(widened[2], 0x00000080000000FFull);
    EXPECT_EQ(widened[3], 0x0000000900080007ull);
}

// Two input rows of four pixels as byte pairs, counts spread over the pixels' bytes, the sums of
// sixteen counts, and twelve sums by byte folded into a pixel's channels and count: from bytes at
// any address, lanes of any size (their sums wrap alike).
TEST(LanesAgreement, RowPairsOfFourPixels) {
    LaneInputs inputs;
    const auto cases = inputs.IntCases(1500);
    // A window spans eight cases, i to i + 7: three for the bytes, one for the counts, three for
    // the sums and one for the halves. The bound keeps the last of them inside the list.
    for (std::size_t i = 0; i + 8 < cases.size(); ++i) {
        std::uint8_t bytes[40];
        for (std::size_t k = 0; k < 3; ++k) {
            // The third copy takes just eight bytes, because two full cases already fill 32 of the
            // 40.
            std::memcpy(bytes + 16 * k, cases[i + k].data(), k < 2 ? 16 : 8);
        }
        sse2::Int4 pairs[3];
        portable::Int4 portablePairs[3];
        // The first row starts at offset 0 to 4 and the second at 23, an odd address relative to
        // the buffer. Twelve bytes from either stay within the 40.
        sse2::RowPairBytes(bytes + i % 5, bytes + 23, pairs);
        portable::RowPairBytes(bytes + i % 5, bytes + 23, portablePairs);
        const Both counts = Load(cases[i + 3]);
        sse2::Int4 spread[3];
        portable::Int4 portableSpread[3];
        sse2::SpreadOverChannels(counts.sse2Int, spread);
        portable::SpreadOverChannels(counts.portableInt, portableSpread);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(WordsOf(pairs[k]), WordsOf(portablePairs[k])) << "pairs " << k;
            EXPECT_EQ(WordsOf(spread[k]), WordsOf(portableSpread[k])) << "spread " << k;
        }
        // Sixteen bytes are summed from an offset of at most 6, so the read ends by byte 22 of the
        // buffer.
        EXPECT_EQ(WordsOf(sse2::ByteSumsOfHalves(bytes + i % 7)),
                  WordsOf(portable::ByteSumsOfHalves(bytes + i % 7)));
        const Both sums[3] = {Load(cases[i + 4]), Load(cases[i + 5]), Load(cases[i + 6])};
        const Both halves = Load(cases[i + 7]);
        const sse2::Int4 sse2Sums[3] = {sums[0].sse2Int, sums[1].sse2Int, sums[2].sse2Int};
        const portable::Int4 portableSums[3] = {sums[0].portableInt, sums[1].portableInt,
                                                sums[2].portableInt};
        EXPECT_EQ(WordsOf(sse2::ChannelSumsAndCount(sse2Sums, halves.sse2Int)),
                  WordsOf(portable::ChannelSumsAndCount(portableSums, halves.portableInt)));
    }
    // What each one gives, on bytes whose places show.
    std::uint8_t rows[32];
    // Each byte is its index plus one, so an expected value tells directly which byte it came
    // from.
    for (std::uint8_t k = 0; k < 32; ++k) {
        rows[k] = static_cast<std::uint8_t>(k + 1u);
    }
    portable::Int4 pairs[3];
    portable::RowPairBytes(rows, rows + 16, pairs);
    // Lane k pairs byte k of the first row, in the low half, with byte k of the second, in the
    // high half. The third vector continues with bytes 8 to 11, valued 9 to 12 and 25 to 28.
    EXPECT_EQ(WordsOf(pairs[0]),
              (Words{1u | 17u << 16, 2u | 18u << 16, 3u | 19u << 16, 4u | 20u << 16}));
    EXPECT_EQ(WordsOf(pairs[2]),
              (Words{9u | 25u << 16, 10u | 26u << 16, 11u | 27u << 16, 12u | 28u << 16}));
    portable::Int4 spread[3];
    portable::SpreadOverChannels(portable::Ints(5u, 6u, 7u, 8u), spread);
    // Each count is repeated three times, once per byte of its pixel, and the run carries on
    // across the vectors: three 5s, three 6s, three 7s, three 8s.
    EXPECT_EQ(WordsOf(spread[0]), (Words{5u, 5u, 5u, 6u}));
    EXPECT_EQ(WordsOf(spread[1]), (Words{6u, 6u, 7u, 7u}));
    EXPECT_EQ(WordsOf(spread[2]), (Words{7u, 8u, 8u, 8u}));
    // Bytes 1 to 8 add up to 36 and bytes 9 to 16 to 100. The sums sit in lanes 0 and 2 with zeros
    // between them, the places from which ChannelSumsAndCount takes its count.
    EXPECT_EQ(WordsOf(portable::ByteSumsOfHalves(rows)), (Words{36u, 0u, 100u, 0u}));
    // Byte k's sum is 1 << k: red bytes 0, 3, 6, 9, green 1, 4, 7, 10, blue 2, 5, 8, 11.
    const portable::Int4 byteSums[3] = {portable::Ints(1u, 2u, 4u, 8u),
                                        portable::Ints(16u, 32u, 64u, 128u),
                                        portable::Ints(256u, 512u, 1024u, 2048u)};
    // With a separate bit per byte the result shows exactly which sums were added: red is 1 + 8 +
    // 64 + 512 = 0x249. The count is 30 + 12 = 42, from lanes 0 and 2; the 9 and 7 in the other
    // lanes must be ignored.
    EXPECT_EQ(WordsOf(portable::ChannelSumsAndCount(byteSums, portable::Ints(30u, 9u, 12u, 7u))),
              (Words{0x249u, 0x492u, 0x924u, 42u}));
}

} // namespace
} // namespace qor

#endif
