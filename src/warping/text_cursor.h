#pragma once

#include <cstdint>
#include <string_view>

namespace qor {

// A read position in the text of a warping file. The text is the file's bytes as they are; a CR
// directly followed by LF is read as the LF alone, any other CR is an ordinary character.
struct TextCursor {
    const char* begin;
    const char* position;
    const char* end;
};

inline TextCursor MakeTextCursor(std::string_view text) {
    return TextCursor{text.data(), text.data(), text.data() + text.size()};
}

enum class ReadOutcome { Read, EndOfText, Malformed };

// Reads up to the next LF, which is consumed and not part of the line. EndOfText when the cursor
// stands at the end of the text.
ReadOutcome ReadLine(TextCursor& cursor, std::string_view& line);

// Skips the rest of the current line, up to and including its LF.
void SkipRestOfLine(TextCursor& cursor);

// Number reads skip the whitespace before the number (space, tab, LF, CR, vertical tab, form feed)
// and take the longest run of characters that forms a number; the character ending it stays.
// Numbers are read in the classic form whatever locale the process has set.

// A decimal integer with an optional sign, within the signed 32-bit range.
ReadOutcome ReadSigned32(TextCursor& cursor, std::int32_t& value);

// A decimal integer with an optional sign; '-' negates modulo 2^32 ("-3" reads 4294967293). The
// magnitude must fit 32 bits.
ReadOutcome ReadUnsigned32(TextCursor& cursor, std::uint32_t& value);

// Optional sign, digits, optional '.' and digits (".5" and "5." read), optional exponent. Rounded
// correctly to the nearest float; beyond the float range it is malformed, an underflow reads as the
// nearest float. "inf", "nan" and hexadecimal forms are malformed.
ReadOutcome ReadFloat(TextCursor& cursor, float& value);

// Line and column (both from 1) of a position, for reports on malformed files.
struct TextLocation {
    std::uint64_t line;
    std::uint64_t column;
};
TextLocation LocateInText(const TextCursor& cursor, const char* position);

} // namespace qor
