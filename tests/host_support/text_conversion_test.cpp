// UTF-8 <-> UTF-16 conversion of the host-support header, against hand-encoded characters.
#include "QORPluginLoader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Units = std::vector<std::uint16_t>;

// Copies exactly length units, so a 0 inside the text is compared like any other unit. The caller
// must pass a length that the buffer really holds.
Units UnitsOf(const QORChar* text, std::size_t length) {
    return Units(text, text + length);
}

// Takes the units as they are: a 0 is kept and an unpaired surrogate is not checked, which the
// refusal tests rely on. The string's own c_str() supplies the NUL for the NUL-terminated calls.
std::basic_string<QORChar> TextOf(const Units& units) {
    return std::basic_string<QORChar>(units.begin(), units.end());
}

// One text in both encodings. The UTF-16 side is given as numbers, so the expected value depends
// neither on the functions under test nor on how the compiler encodes literals.
struct Character {
    const char* what;
    std::string utf8;
    Units utf16;
};

// The rows sit on the edges where the encoded length changes and on both sides of the surrogate
// range. For a pair, take U+1D6FC: less 0x10000 it is 0xD6FC, whose upper bits 0x35 give 0xD800 +
// 0x35 = 0xD835 and whose low ten bits 0x2FC give 0xDC00 + 0x2FC = 0xDEFC. No row contains a NUL,
// because the NUL-terminated calls below would stop at it.
const Character kCharacters[] = {
    {"empty", "", {}},
    {"ASCII", "Az09/", {0x41, 0x7A, 0x30, 0x39, 0x2F}},
    {"two bytes", "\xC3\xB6\xC3\x9F", {0xF6, 0xDF}},                // U+00F6 U+00DF
    {"lowest of two bytes", "\xC2\x80", {0x80}},                    // U+0080
    {"three bytes", "\xE2\x86\x92", {0x2192}},                      // U+2192
    {"just below the surrogates", "\xED\x9F\xBF", {0xD7FF}},        // U+D7FF
    {"just above the surrogates", "\xEE\x80\x80", {0xE000}},        // U+E000
    {"highest of three bytes", "\xEF\xBF\xBF", {0xFFFF}},           // U+FFFF
    {"four bytes", "\xF0\x9D\x9B\xBC", {0xD835, 0xDEFC}},           // U+1D6FC
    {"lowest of four bytes", "\xF0\x90\x80\x80", {0xD800, 0xDC00}}, // U+10000
    {"highest code point", "\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}},   // U+10FFFF
    {"mixed", "a\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80z", {0x61, 0xE9, 0x65E5, 0xD83D, 0xDE00, 0x7A}},
};

TEST(TextConversion, EncodesEveryLengthOfCharacterBothWays) {
    for (const Character& c : kCharacters) {
        SCOPED_TRACE(c.what);
        QORChar text[16];
        // The returned length leaves out the NUL. A mismatch ends the test here, because the next
        // lines index the buffer by the expected size. The longest row has six units, so 16 leaves
        // room for the NUL.
        ASSERT_EQ(c.utf16.size(), QORUtf8ToText(c.utf8.data(), c.utf8.size(), text, 16));
        EXPECT_EQ(c.utf16, UnitsOf(text, c.utf16.size()));
        EXPECT_EQ(0, text[c.utf16.size()]);
        // A null buffer of capacity 0 only measures, and the NUL-terminated form must count the
        // same units as the explicit length.
        EXPECT_EQ(c.utf16.size(), QORUtf8ToText(c.utf8.c_str(), QOR_NUL_TERMINATED, nullptr, 0));

        const std::basic_string<QORChar> wide = TextOf(c.utf16);
        char utf8[32];
        ASSERT_EQ(c.utf8.size(), QORTextToUtf8(wide.c_str(), QOR_NUL_TERMINATED, utf8, 32));
        // This string is built up to the first NUL, so the comparison also fails if the terminator
        // is missing or misplaced.
        EXPECT_EQ(c.utf8, std::string(utf8));
        EXPECT_EQ(c.utf8.size(), QORTextToUtf8(wide.data(), wide.size(), nullptr, 0));

        // The whole text into a string, as C++ hosts convert, over a string that held text.
        std::basic_string<QORChar> wholeText = TextOf({0x55, 0x55, 0x55});
        ASSERT_TRUE(QORUtf8ToTextString(c.utf8.data(), c.utf8.size(), wholeText));
        EXPECT_EQ(wide, wholeText);
        // Longer than the UTF-8 of any row, so leftovers of the old content would show if the
        // result were not cut to its new length.
        std::string wholeUtf8 = "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx";
        ASSERT_TRUE(QORTextToUtf8String(wide.c_str(), QOR_NUL_TERMINATED, wholeUtf8));
        EXPECT_EQ(c.utf8, wholeUtf8);
    }
}

// One character at a time: its length and code point, whatever follows it.
TEST(TextConversion, ReadsOneCharacter) {
    // length is what the first character takes, not the size of bytes. Some rows carry more behind
    // it: after C2 80 comes a stray continuation byte, and the answer is still 2. The NUL row is
    // built with a count because a string made from a literal would be empty.
    const struct {
        std::string bytes;
        std::size_t length;
        unsigned long codePoint;
    } characters[] = {
        {std::string(1, '\0'), 1, 0},     {"Az", 1, 0x41},
        {"\xC2\x80\x80", 2, 0x80},        {"\xC3\xB6z", 2, 0xF6},
        {"\xE2\x86\x92", 3, 0x2192},      {"\xEF\xBF\xBF\xC3", 3, 0xFFFF},
        {"\xF0\x90\x80\x80", 4, 0x10000}, {"\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
    };
    for (const auto& c : characters) {
        SCOPED_TRACE(c.codePoint);
        // No row expects 0x55, so a code point that was never written is noticed.
        unsigned long codePoint = 0x55;
        EXPECT_EQ(c.length, QORReadUtf8Character(c.bytes.data(), c.bytes.size(), &codePoint));
        EXPECT_EQ(c.codePoint, codePoint);
    }

    // Overlong forms spell a value that fits fewer bytes: C1 BF would give 0x7F and E0 9F BF would
    // give 0x7FF. The last row needs its explicit size of 3, or the string would end before the
    // NUL.
    const std::pair<const char*, std::string> refused[] = {
        {"continuation byte", "\x80z"},          {"two-byte overlong", "\xC1\xBF"},
        {"three-byte overlong", "\xE0\x9F\xBF"}, {"encoded surrogate", "\xED\xB0\x80"},
        {"above U+10FFFF", "\xF4\x90\x80\x80"},  {"lead byte before ASCII", "\xE2\x86z"},
        {"five-byte lead", "\xF8\x88\x80\x80"},  {"cut at the NUL", std::string("\xE2\0\x92", 3)},
    };
    for (const auto& [what, bytes] : refused) {
        SCOPED_TRACE(what);
        unsigned long codePoint = 0x55;
        // Length 0 means refused. A real NUL character is told apart from it by its length of 1.
        EXPECT_EQ(0u, QORReadUtf8Character(bytes.data(), bytes.size(), &codePoint));
        // A refusal leaves the caller's variable untouched.
        EXPECT_EQ(0x55u, codePoint);
    }

    // No byte beyond those available is read, nor beyond the NUL of a NUL-terminated text.
    const char arrow[] = "\xE2\x86\x92";
    unsigned long codePoint = 0;
    // The third byte is there in memory, so an answer of 3 here would mean that the given length
    // was ignored.
    EXPECT_EQ(0u, QORReadUtf8Character(arrow, 2, &codePoint));
    EXPECT_EQ(3u, QORReadUtf8Character(arrow, QOR_NUL_TERMINATED, &codePoint));
    // The terminator is no continuation byte, so the character counts as cut short and reading
    // ends there.
    EXPECT_EQ(0u, QORReadUtf8Character("\xE2\x86", QOR_NUL_TERMINATED, &codePoint));
}

TEST(TextConversion, RefusesBytesThatAreNoUtf8) {
    // One bad sequence refuses the whole text, even after valid characters. The literal C3 "a" is
    // split because a hex escape would otherwise take the letter a as another digit.
    const std::pair<const char*, std::string> refused[] = {
        {"stray continuation byte", "a\x80"},
        {"lead byte before an ASCII byte", "\xC3"
                                           "a"},
        {"lead byte at the end", "ab\xE2\x86"},
        {"two-byte overlong", "\xC0\xAF"},
        {"two-byte overlong of U+007F", "\xC1\xBF"},
        {"three-byte overlong", "\xE0\x80\xAF"},
        {"four-byte overlong", "\xF0\x8F\xBF\xBF"},
        {"encoded high surrogate", "\xED\xA0\x80"},
        {"encoded low surrogate", "\xED\xBF\xBF"},
        {"above U+10FFFF", "\xF4\x90\x80\x80"},
        {"five-byte lead", "\xF8\x88\x80\x80\x80"},
        {"byte FF", "\xFF"},
    };
    for (const auto& [what, bytes] : refused) {
        SCOPED_TRACE(what);
        QORChar text[16] = {0x55, 0x55};
        EXPECT_EQ(QOR_INVALID_TEXT, QORUtf8ToText(bytes.data(), bytes.size(), text, 16));
        // The text starts as 0x55, so this 0 was written by the call. The buffer holds an empty
        // text, not the valid beginning: for "ab" before a cut character, neither letter remains.
        EXPECT_EQ(0, text[0]);
        // Measuring alone validates too, so a host learns of bad text before it allocates
        // anything.
        EXPECT_EQ(QOR_INVALID_TEXT, QORUtf8ToText(bytes.c_str(), QOR_NUL_TERMINATED, nullptr, 0));
        std::basic_string<QORChar> whole = TextOf({0x55});
        EXPECT_FALSE(QORUtf8ToTextString(bytes.data(), bytes.size(), whole));
        // The old content is gone as well: a failed conversion leaves an empty string, not the
        // previous text.
        EXPECT_TRUE(whole.empty());
    }
}

TEST(TextConversion, RefusesUnpairedSurrogates) {
    const std::pair<const char*, Units> refused[] = {
        {"high surrogate at the end", {0x61, 0xD83D}},
        {"high surrogate before a letter", {0xD83D, 0x61}},
        {"two high surrogates", {0xD83D, 0xD83D, 0xDE00}},
        {"low surrogate alone", {0x61, 0xDE00}},
        {"pair in the wrong order", {0xDE00, 0xD83D}},
    };
    for (const auto& [what, units] : refused) {
        SCOPED_TRACE(what);
        const std::basic_string<QORChar> wide = TextOf(units);
        char utf8[16] = "xx";
        EXPECT_EQ(QOR_INVALID_TEXT, QORTextToUtf8(wide.data(), wide.size(), utf8, 16));
        EXPECT_EQ(0, utf8[0]);
        // Here a high surrogate at the end is followed by the NUL, which is no low surrogate and
        // so does not complete the pair.
        EXPECT_EQ(QOR_INVALID_TEXT, QORTextToUtf8(wide.c_str(), QOR_NUL_TERMINATED, nullptr, 0));
        std::string whole = "xx";
        EXPECT_FALSE(QORTextToUtf8String(wide.data(), wide.size(), whole));
        EXPECT_TRUE(whole.empty());
    }
}

// A length ends the text where it says: a NUL inside converts, and nothing beyond is read (a high
// surrogate at the end stays unpaired although a low one follows in memory).
TEST(TextConversion, ReadsExactlyTheLengthGiven) {
    const char bytes[] = "a\0b\xC3\xB6";
    QORChar text[8];
    // Five bytes give four units, because C3 B6 becomes the single unit 0xF6 and the NUL counts as
    // one.
    ASSERT_EQ(4u, QORUtf8ToText(bytes, 5, text, 8));
    EXPECT_EQ((Units{0x61, 0, 0x62, 0xF6}), UnitsOf(text, 4));
    EXPECT_EQ(1u, QORUtf8ToText(bytes, QOR_NUL_TERMINATED, text, 8));
    EXPECT_EQ(QOR_INVALID_TEXT, QORUtf8ToText(bytes, 4, text, 8)); // cut inside U+00F6
    std::basic_string<QORChar> whole;
    ASSERT_TRUE(QORUtf8ToTextString(bytes, 5, whole));
    EXPECT_EQ((Units{0x61, 0, 0x62, 0xF6}), UnitsOf(whole.data(), whole.size()));

    const std::basic_string<QORChar> pair = TextOf({0x61, 0xD83D, 0xDE00});
    char utf8[8];
    EXPECT_EQ(QOR_INVALID_TEXT, QORTextToUtf8(pair.data(), 2, utf8, 8));
    // One byte for the letter and four for the pair make 5, which leaves room for the NUL in the
    // buffer of 8.
    EXPECT_EQ(5u, QORTextToUtf8(pair.data(), 3, utf8, 8));
}

// A buffer too small gets the whole characters that fit and a NUL; the answer is still the length
// of the whole text, so that the host can convert again into a buffer of that size.
TEST(TextConversion, CutsOnlyBetweenWholeCharacters) {
    // The literal is split before b, which would otherwise be read as a further hex digit of the
    // escape.
    const std::string utf8 = "a\xF0\x9F\x98\x80"
                             "b"; // a U+1F600 b
    // The capacity includes the NUL. With 3, two units are usable and one is left after the
    // letter, but the pair needs two, so only the letter is written. With 4 the pair fits.
    const std::pair<std::size_t, Units> toText[] = {{1, {}},
                                                    {2, {0x61}},
                                                    {3, {0x61}},
                                                    {4, {0x61, 0xD83D, 0xDE00}},
                                                    {5, {0x61, 0xD83D, 0xDE00, 0x62}}};
    for (const auto& [capacity, written] : toText) {
        SCOPED_TRACE("capacity " + std::to_string(capacity));
        // Larger than the largest capacity tried, so that the unit just past the capacity can be
        // checked within the array.
        QORChar text[8];
        std::fill(std::begin(text), std::end(text), static_cast<QORChar>(0x55));
        EXPECT_EQ(4u, QORUtf8ToText(utf8.data(), utf8.size(), text, capacity));
        EXPECT_EQ(written, UnitsOf(text, written.size()));
        // The NUL comes right after the last whole character, which may be before the end of the
        // capacity.
        EXPECT_EQ(0, text[written.size()]);
        EXPECT_EQ(0x55, text[capacity]); // nothing beyond the capacity
    }

    const std::basic_string<QORChar> wide = TextOf({0x61, 0xD83D, 0xDE00, 0x62});
    // The same rule in bytes: capacity 5 leaves three bytes after the letter and the NUL, one too
    // few for the four-byte character, while 6 is just enough.
    const std::pair<std::size_t, std::string> toUtf8[] = {
        {1, ""}, {2, "a"}, {5, "a"}, {6, "a\xF0\x9F\x98\x80"}, {7, utf8}};
    for (const auto& [capacity, written] : toUtf8) {
        SCOPED_TRACE("capacity " + std::to_string(capacity));
        char bytes[8];
        std::fill(std::begin(bytes), std::end(bytes), 'x');
        EXPECT_EQ(6u, QORTextToUtf8(wide.c_str(), QOR_NUL_TERMINATED, bytes, capacity));
        EXPECT_EQ(written, std::string(bytes));
        EXPECT_EQ('x', bytes[capacity]);
    }
}

} // namespace
