/*
 * Pins how numbers and lines are taken from a text cursor, and how a position in the text becomes
 * a line and a column. The number tests are tables run through ExpectReads, which makes a fresh
 * cursor for each row and calls the reader through a small lambda that widens its result to 64
 * bits. A reader answers Read, Malformed, or EndOfText when nothing but white space is left.
 * Floats travel as bit patterns, so one table type serves integers and floats alike.
 */
#include "comma_locale.h"
#include "warping/text_cursor.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>

namespace qor {
namespace {

// One row of a table. The value and the consumed length count for rows that expect Read; in the
// other rows they are not compared. The length includes skipped white space and the sign, so six
// blanks followed by 42 consume 8.
struct NumberCase {
    std::string text;
    ReadOutcome outcome;
    std::uint64_t value; // the integer read, or the float's bit pattern
    std::size_t consumed;
};

// Read is any callable that takes the cursor and returns a pair of outcome and 64-bit value. The
// quoted text in each message names the row that failed.
template <typename Read> void ExpectReads(const NumberCase& c, Read read) {
    TextCursor cursor = MakeTextCursor(c.text);
    const auto [outcome, value] = read(cursor);
    EXPECT_EQ(c.outcome, outcome) << '"' << c.text << '"';
    if (c.outcome == ReadOutcome::Read) {
        EXPECT_EQ(c.value, value) << '"' << c.text << '"';
        EXPECT_EQ(c.consumed, static_cast<std::size_t>(cursor.position - cursor.begin))
            << '"' << c.text << '"';
    }
}

TEST(NumberReading, UnsignedFieldsNegateModuloTwoToThe32) {
    // The magnitude must fit 32 bits before the sign is applied: -3 gives 2^32 - 3 = 4294967293,
    // but -4294967296 is refused although it would be 0 modulo 2^32. Reading stops at the first
    // character that cannot continue the integer, so 12.5 gives 12 and leaves the point for the
    // next read, and 0x10 gives 0 and stops at the x. A sign must stand directly before its
    // digits.
    const NumberCase cases[] = {
        {"0", ReadOutcome::Read, 0, 1},
        {" \t\r\n\v\f42 7", ReadOutcome::Read, 42, 8},
        {"+5", ReadOutcome::Read, 5, 2},
        {"-3", ReadOutcome::Read, 4294967293u, 2},
        {"-0", ReadOutcome::Read, 0, 2},
        {"-4294967295", ReadOutcome::Read, 1, 11},
        {"4294967295", ReadOutcome::Read, 4294967295u, 10},
        {"00000000000012", ReadOutcome::Read, 12, 14},
        {"12.5", ReadOutcome::Read, 12, 2},
        {"12abc", ReadOutcome::Read, 12, 2},
        {"4294967296", ReadOutcome::Malformed, 0, 0},
        {"-4294967296", ReadOutcome::Malformed, 0, 0},
        {"99999999999999999999999", ReadOutcome::Malformed, 0, 0},
        {"+", ReadOutcome::Malformed, 0, 0},
        {"- 3", ReadOutcome::Malformed, 0, 0},
        {".5", ReadOutcome::Malformed, 0, 0},
        {"abc", ReadOutcome::Malformed, 0, 0},
        {"0x10", ReadOutcome::Read, 0, 1},
        {"", ReadOutcome::EndOfText, 0, 0},
        {" \n\t ", ReadOutcome::EndOfText, 0, 0},
    };
    for (const NumberCase& c : cases) {
        ExpectReads(c, [](TextCursor& cursor) {
            std::uint32_t value = 0;
            const ReadOutcome outcome = ReadUnsigned32(cursor, value);
            return std::pair{outcome, std::uint64_t{value}};
        });
    }
}

TEST(NumberReading, TheLeadingIntegerFitsSigned32Bits) {
    // The two ends of the range are accepted and their neighbours just outside are refused, not
    // wrapped as in the unsigned reader.
    const NumberCase cases[] = {
        {"2147483647", ReadOutcome::Read, 2147483647u, 10},
        {"-2147483648", ReadOutcome::Read, static_cast<std::uint64_t>(-2147483648LL), 11},
        {"+17", ReadOutcome::Read, 17, 3},
        {"2147483648", ReadOutcome::Malformed, 0, 0},
        {"-2147483649", ReadOutcome::Malformed, 0, 0},
        {"x", ReadOutcome::Malformed, 0, 0},
    };
    for (const NumberCase& c : cases) {
        ExpectReads(c, [](TextCursor& cursor) {
            std::int32_t value = 0;
            const ReadOutcome outcome = ReadSigned32(cursor, value);
            // A negative value wraps modulo 2^64 just as the table's own cast does: -2147483648
            // becomes 18446744071562067968 on both sides.
            return std::pair{outcome, static_cast<std::uint64_t>(std::int64_t{value})};
        });
    }
}

// Comparing bits keeps -0.0 apart from 0.0, which the float operator == calls equal, and demands
// the exact nearest float instead of a close one.
std::uint64_t Bits(float f) {
    return std::bit_cast<std::uint32_t>(f);
}

TEST(NumberReading, FloatsInTheClassicFormRoundedCorrectly) {
    const float max = std::numeric_limits<float>::max();
    // The two ends of the range are treated differently: a value too large for a float is
    // Malformed, while one too small reads as a subnormal or as a zero that keeps its sign, as
    // -1e-400 gives -0.0. An exponent mark without digits spoils the whole number, so 1e is
    // refused and not read as 1. Words such as inf and nan are no numbers here.
    const NumberCase cases[] = {
        {"1.5", ReadOutcome::Read, Bits(1.5f), 3},
        {".5", ReadOutcome::Read, Bits(0.5f), 2},
        {"5.", ReadOutcome::Read, Bits(5.0f), 2},
        {"+2.25e1", ReadOutcome::Read, Bits(22.5f), 7},
        {"-1E-2", ReadOutcome::Read, Bits(-0.01f), 5},
        {"0.1", ReadOutcome::Read, 0x3DCCCCCDu, 3},
        // Halfway between 1 and the next float: ties to even give 1; a digit more goes up.
        {"1.000000059604644775390625", ReadOutcome::Read, Bits(1.0f), 26},
        {"1.000000059604644775390626", ReadOutcome::Read, Bits(std::nextafter(1.0f, 2.0f)), 26},
        {"3.4028235e38", ReadOutcome::Read, Bits(max), 12},
        {"1e-40", ReadOutcome::Read, Bits(1e-40f), 5},
        {"1e-50", ReadOutcome::Read, Bits(0.0f), 5},
        {"-1e-400", ReadOutcome::Read, Bits(-0.0f), 7},
        {"1.5.3", ReadOutcome::Read, Bits(1.5f), 3},
        {"7,5", ReadOutcome::Read, Bits(7.0f), 1},
        {"3.5e38", ReadOutcome::Malformed, 0, 0},
        {"1e39", ReadOutcome::Malformed, 0, 0},
        {"1e400", ReadOutcome::Malformed, 0, 0},
        {"inf", ReadOutcome::Malformed, 0, 0},
        {"-infinity", ReadOutcome::Malformed, 0, 0},
        {"nan", ReadOutcome::Malformed, 0, 0},
        {"0x1p3", ReadOutcome::Read, Bits(0.0f), 1},
        {"1e", ReadOutcome::Malformed, 0, 0},
        {"1e+", ReadOutcome::Malformed, 0, 0},
        {".", ReadOutcome::Malformed, 0, 0},
        {"-", ReadOutcome::Malformed, 0, 0},
        {"", ReadOutcome::EndOfText, 0, 0},
    };
    for (const NumberCase& c : cases) {
        ExpectReads(c, [](TextCursor& cursor) {
            float value = 0;
            const ReadOutcome outcome = ReadFloat(cursor, value);
            return std::pair{outcome, Bits(value)};
        });
    }
}

// A reader that followed the host's locale would read "2.75" as 2 and "7,5" as 7.5.
TEST(NumberReading, AHostLocaleWithADecimalCommaChangesNothing) {
    const test::CommaLocale locale;
    QOR_REQUIRE_COMMA_LOCALE();
    // -1.00075e3 has its point early, so a reader that stopped there would give -1 and consume 2
    // characters instead of 10.
    const NumberCase cases[] = {
        {"2.75", ReadOutcome::Read, Bits(2.75f), 4},
        {"-1.00075e3", ReadOutcome::Read, Bits(-1000.75f), 10},
        {"7,5", ReadOutcome::Read, Bits(7.0f), 1},
    };
    for (const NumberCase& c : cases) {
        ExpectReads(c, [](TextCursor& cursor) {
            float value = 0;
            const ReadOutcome outcome = ReadFloat(cursor, value);
            return std::pair{outcome, Bits(value)};
        });
    }
    // The locale must still be in force after the reads: a reader that got its results by leaving
    // the process in another locale fails here.
    EXPECT_TRUE(test::CommaLocale::IsActive());
}

TEST(TextLines, CrDirectlyBeforeLfReadsAsTheLineEnd) {
    // A line end takes at most one CR with it, so two CRs before the LF leave one in the line. A
    // CR inside a line or at the end of the text stays, and the last line is read although no LF
    // closes it.
    const std::string text = "one\r\ntwo\r\r\nthree\rfour\nlast\r";
    TextCursor cursor = MakeTextCursor(text);
    std::string_view line;
    const char* expected[] = {"one", "two\r", "three\rfour", "last\r"};
    for (const char* e : expected) {
        ASSERT_EQ(ReadOutcome::Read, ReadLine(cursor, line));
        EXPECT_EQ(e, line);
    }
    EXPECT_EQ(ReadOutcome::EndOfText, ReadLine(cursor, line));
}

TEST(TextLines, LocationCountsLinesAndColumnsFromOne) {
    const std::string text = "ab\ncd\n\nefg";
    const TextCursor cursor = MakeTextCursor(text);
    const TextLocation location = LocateInText(cursor, text.data() + 8);
    EXPECT_EQ(4u, location.line);
    EXPECT_EQ(2u, location.column);
}

} // namespace
} // namespace qor
