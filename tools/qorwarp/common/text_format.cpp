/*
 * Makes the texts that messages are built from: numbers, counts, and bytes or paths in a form that
 * can be shown. Bytes are decoded one UTF-8 character at a time, and those unfit to show are
 * written as hexadecimal escapes.
 */
#include "common/text_format.h"

#include "QORPluginLoader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>

namespace qorwarp {

std::string FormatFloat(float value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars writes no terminating NUL, so the end of the text comes from result.ptr.
    return std::string(buffer, result.ptr);
}

std::string FormatMilliseconds(double milliseconds) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f ms", milliseconds);
    return buffer;
}

std::string CountOf(std::uint64_t count, const std::string& singular) {
    return std::to_string(count) + " " + singular + (count == 1 ? "" : "s");
}

namespace {

void AppendEscaped(std::string& text, std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (const char c : bytes) {
        // A plain char may be negative, and its shifted value would then index before the digits;
        // 0xEF gives "\xEF".
        const auto value = static_cast<unsigned char>(c);
        text += "\\x";
        text += kDigits[value >> 4];
        text += kDigits[value & 15u];
    }
}

} // namespace

std::string ShownText(std::string_view bytes) {
    std::string text;
    while (!bytes.empty()) {
        unsigned long code = 0;
        const std::size_t length = QORReadUtf8Character(bytes.data(), bytes.size(), &code);
        const bool control = length != 0 && (code < 0x20 || code == 0x7F ||
                                             (code >= 0x80 && code < 0xA0) || code == 0xFEFF);
        // A length of 0 marks a byte that starts no valid character. Taking one byte keeps the
        // loop moving and lets decoding resume at the next.
        const std::size_t taken = length == 0 ? 1 : length;
        if (length == 0 || control) {
            // A refused character is escaped byte by byte, not as a code point: U+0085 is stored
            // as C2 85 and becomes "\xC2\x85".
            AppendEscaped(text, bytes.substr(0, taken));
        } else {
            text.append(bytes.substr(0, taken));
        }
        bytes.remove_prefix(taken);
    }
    return text;
}

std::string PathText(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return ShownText(std::string(text.begin(), text.end()));
}

std::filesystem::path PathOfText(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Lowercase(std::string text) {
    // The lambda takes unsigned char because tolower is undefined for negative values other than
    // EOF.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace qorwarp
