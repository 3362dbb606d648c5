/*
 * Reads lines, integers and floats out of a bounded byte range through a cursor that the caller
 * owns, and turns a position back into a line and column. ReadSigned32 and the general path of
 * ReadUnsigned32 get sign and digits from ReadSignedMagnitude and then apply their own range.
 * ReadFloat finds the extent of the number itself and leaves only the conversion to the standard
 * library. The cursor is the sole state, so line reads and number reads can be mixed, each
 * starting where the last one stopped. The text needs no terminator, which is why the scans
 * compare with the end before they look at a character.
 */
#include "warping/text_cursor.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <system_error>

namespace qor {
namespace {

// Plain comparisons keep this independent of the locale; std::isspace is not, and is undefined for
// negative char values.
bool IsWhitespace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Skips whitespace; false when only whitespace was left.
bool SkipWhitespace(TextCursor& cursor) {
    while (cursor.position != cursor.end && IsWhitespace(*cursor.position)) {
        ++cursor.position;
    }
    return cursor.position != cursor.end;
}

// Reads a sign and the digits after it; the magnitude saturates above 2^32, which every caller
// treats as malformed.
ReadOutcome ReadSignedMagnitude(TextCursor& cursor, bool& negative, std::uint64_t& magnitude) {
    if (!SkipWhitespace(cursor)) {
        return ReadOutcome::EndOfText;
    }
    const char* p = cursor.position;
    negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    // A sign at the very end of the text is malformed, not EndOfText. The cursor is left behind
    // the sign, so "-x" stops at the x.
    if (p == cursor.end || !IsDigit(*p)) {
        cursor.position = p;
        return ReadOutcome::Malformed;
    }
    constexpr std::uint64_t saturated = std::uint64_t{1} << 33;
    magnitude = 0;
    while (p != cursor.end && IsDigit(*p)) {
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(*p - '0');
        // Clamping in each round keeps the next multiplication by ten far below 2^64, however many
        // digits follow, while the loop still consumes them all.
        if (magnitude > saturated) {
            magnitude = saturated;
        }
        ++p;
    }
    cursor.position = p;
    return ReadOutcome::Read;
}

// The decimal order of magnitude of a well-formed nonzero number without its sign: positive when
// the number is at least 1.
std::int64_t DecimalOrder(const char* first, const char* last) {
    // Counts digits before the point, or minus the zeros directly after it, then adds the
    // exponent. "123.4" gives 3, "0.05" gives -1 and "0.05e3" gives 2.
    std::int64_t order = 0;
    bool seenNonZero = false;
    bool afterPoint = false;
    const char* p = first;
    for (; p != last && *p != 'e' && *p != 'E'; ++p) {
        if (*p == '.') {
            afterPoint = true;
        } else if (!seenNonZero && *p == '0') {
            order -= afterPoint ? 1 : 0;
        } else if (!seenNonZero) {
            seenNonZero = true;
            order += afterPoint ? 0 : 1;
        } else if (!afterPoint) {
            ++order;
        }
    }
    if (p != last) {
        // Looking at the character after the 'e' relies on ReadFloat having checked that a digit,
        // or a sign and a digit, follows.
        ++p;
        const bool negativeExponent = *p == '-';
        if (*p == '+' || *p == '-') {
            ++p;
        }
        std::int64_t exponent = 0;
        for (; p != last; ++p) {
            // The cap keeps a long exponent from overflowing 64 bits and still outweighs any
            // mantissa shorter than 2^40 characters.
            exponent = std::min<std::int64_t>(exponent * 10 + (*p - '0'), std::int64_t{1} << 40);
        }
        order += negativeExponent ? -exponent : exponent;
    }
    return order;
}

} // namespace

// The line is a view into the text, not a copy, so it lives only as long as the text does. A last
// line without LF is returned whole, including a CR at its end; a text that ends in LF yields no
// extra empty line.
ReadOutcome ReadLine(TextCursor& cursor, std::string_view& line) {
    if (cursor.position == cursor.end) {
        line = {};
        return ReadOutcome::EndOfText;
    }
    const char* start = cursor.position;
    const auto remaining = static_cast<std::size_t>(cursor.end - start);
    const auto* lineFeed = static_cast<const char*>(std::memchr(start, '\n', remaining));
    if (lineFeed == nullptr) {
        line = std::string_view(start, remaining);
        cursor.position = cursor.end;
        return ReadOutcome::Read;
    }
    const char* lineEnd = lineFeed;
    // The comparison with the start keeps an empty line from looking at the character before it.
    // One CR at most is dropped: "a\r\r\n" gives "a\r".
    if (lineEnd != start && lineEnd[-1] == '\r') {
        --lineEnd;
    }
    line = std::string_view(start, static_cast<std::size_t>(lineEnd - start));
    cursor.position = lineFeed + 1;
    return ReadOutcome::Read;
}

void SkipRestOfLine(TextCursor& cursor) {
    const auto remaining = static_cast<std::size_t>(cursor.end - cursor.position);
    const auto* lineFeed = static_cast<const char*>(std::memchr(cursor.position, '\n', remaining));
    cursor.position = lineFeed == nullptr ? cursor.end : lineFeed + 1;
}

ReadOutcome ReadSigned32(TextCursor& cursor, std::int32_t& value) {
    bool negative = false;
    std::uint64_t magnitude = 0;
    const ReadOutcome outcome = ReadSignedMagnitude(cursor, negative, magnitude);
    if (outcome != ReadOutcome::Read) {
        return outcome;
    }
    // The negative side reaches one further: "-2147483648" is read, "2147483648" is malformed.
    // Negating in 64 bits below is what lets that lowest value through.
    const std::uint64_t limit = negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1;
    if (magnitude > limit) {
        return ReadOutcome::Malformed;
    }
    const auto signedMagnitude = static_cast<std::int64_t>(magnitude);
    value = static_cast<std::int32_t>(negative ? -signedMagnitude : signedMagnitude);
    return ReadOutcome::Read;
}

ReadOutcome ReadUnsigned32(TextCursor& cursor, std::uint32_t& value) {
    // Grid values are by far the most numbers of a file: plain digits take the short way.
    const char* p = cursor.position;
    // Works on a local pointer, so whenever the short way gives up the cursor has not moved and
    // the general path starts over from the same place.
    while (p != cursor.end && *p == ' ') {
        ++p;
    }
    if (p != cursor.end && IsDigit(*p)) {
        std::uint64_t magnitude = 0;
        const char* digits = p;
        // Ten digits hold every 32-bit value. An eleventh, as in "00000000042", sends the number
        // to the general path, which reads it as 42.
        while (p != cursor.end && IsDigit(*p) && p - digits < 10) {
            magnitude = magnitude * 10 + static_cast<std::uint64_t>(*p - '0');
            ++p;
        }
        if ((p == cursor.end || !IsDigit(*p)) && magnitude <= 0xFFFFFFFFu) {
            value = static_cast<std::uint32_t>(magnitude);
            cursor.position = p;
            return ReadOutcome::Read;
        }
    }
    bool negative = false;
    std::uint64_t magnitude = 0;
    const ReadOutcome outcome = ReadSignedMagnitude(cursor, negative, magnitude);
    if (outcome != ReadOutcome::Read) {
        return outcome;
    }
    if (magnitude > 0xFFFFFFFFu) {
        return ReadOutcome::Malformed;
    }
    const auto lower = static_cast<std::uint32_t>(magnitude);
    // Unsigned subtraction wraps by definition, so "-4294967295" reads as 1.
    value = negative ? static_cast<std::uint32_t>(0u - lower) : lower;
    return ReadOutcome::Read;
}

ReadOutcome ReadFloat(TextCursor& cursor, float& value) {
    if (!SkipWhitespace(cursor)) {
        return ReadOutcome::EndOfText;
    }
    const char* start = cursor.position;
    const char* p = start;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    const char* mantissa = p;
    std::size_t digitCount = 0;
    while (p != cursor.end && IsDigit(*p)) {
        ++p;
        ++digitCount;
    }
    if (p != cursor.end && *p == '.') {
        ++p;
        while (p != cursor.end && IsDigit(*p)) {
            ++p;
            ++digitCount;
        }
    }
    // Digits on both sides of the point count together, so a lone "." or "+." is rejected here
    // while ".5" and "5." pass.
    if (digitCount == 0) {
        cursor.position = p;
        return ReadOutcome::Malformed;
    }
    if (p != cursor.end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p != cursor.end && (*p == '+' || *p == '-')) {
            ++p;
        }
        // An 'e' without digits spoils the whole number: "5e" is malformed, not 5 with the 'e'
        // left over.
        if (p == cursor.end || !IsDigit(*p)) {
            cursor.position = p;
            return ReadOutcome::Malformed;
        }
        while (p != cursor.end && IsDigit(*p)) {
            ++p;
        }
    }
    cursor.position = p;

    float parsed = 0.0f;
    // The conversion starts behind the sign because from_chars accepts no leading '+'; the sign is
    // put back at the end, so a negative underflow becomes -0.
    const auto result = std::from_chars(mantissa, p, parsed, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // Out of range is either an overflow (malformed) or a value nearer to zero than to the
        // smallest float, which reads as zero; the decimal order of magnitude tells them apart.
        if (DecimalOrder(mantissa, p) > 0) {
            return ReadOutcome::Malformed;
        }
        parsed = 0.0f;
    } else if (result.ec != std::errc() || result.ptr != p) {
        return ReadOutcome::Malformed;
    }
    value = negative ? -parsed : parsed;
    return ReadOutcome::Read;
}

// Walks from the beginning of the text, so the cost grows with the position; meant for the one
// report, not for each value. The position must lie between begin and end, or the loop never meets
// it. Columns count bytes: a tab or a CR is one column.
TextLocation LocateInText(const TextCursor& cursor, const char* position) {
    TextLocation location{1, 1};
    for (const char* p = cursor.begin; p != position; ++p) {
        if (*p == '\n') {
            ++location.line;
            location.column = 1;
        } else {
            ++location.column;
        }
    }
    return location;
}

} // namespace qor
