#include "common/text_format.h"

#include <charconv>
#include <cstdio>

namespace qorwarp {

std::string FormatFloat(float value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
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

// The length of the valid UTF-8 sequence at the start of bytes (shortest form, no surrogates, at
// most U+10FFFF), or 0.
std::size_t Utf8SequenceLength(std::string_view bytes, char32_t& code) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t smallest = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
        smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
        smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
        smallest = 0x10000;
    } else {
        return 0;
    }
    if (bytes.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0u) != 0x80u) {
            return 0;
        }
        code = (code << 6) | (byte(i) & 0x3Fu);
    }
    if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return 0;
    }
    return length;
}

void AppendEscaped(std::string& text, std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (const char c : bytes) {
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
        char32_t code = 0;
        const std::size_t length = Utf8SequenceLength(bytes, code);
        const bool control = length != 0 && (code < 0x20 || code == 0x7F ||
                                             (code >= 0x80 && code < 0xA0) || code == 0xFEFF);
        const std::size_t taken = length == 0 ? 1 : length;
        if (length == 0 || control) {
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

} // namespace qorwarp
