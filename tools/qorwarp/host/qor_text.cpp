#include "host/qor_text.h"

#include <cstdint>

namespace qorwarp {
namespace {

constexpr std::uint32_t kReplacementCharacter = 0xFFFD;

void AppendUtf8(std::string& text, std::uint32_t code) {
    if (code < 0x80) {
        text.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        text.push_back(static_cast<char>(0xC0 | (code >> 6)));
        text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        text.push_back(static_cast<char>(0xE0 | (code >> 12)));
        text.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        text.push_back(static_cast<char>(0xF0 | (code >> 18)));
        text.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

} // namespace

QorText ToQorText(std::string_view utf8) {
    QorText text;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        std::size_t length = 1;
        std::uint32_t code = lead;
        if (lead >= 0xF0 && lead < 0xF8) {
            length = 4;
            code = lead & 0x07u;
        } else if (lead >= 0xE0) {
            length = 3;
            code = lead & 0x0Fu;
        } else if (lead >= 0xC0) {
            length = 2;
            code = lead & 0x1Fu;
        } else if (lead >= 0x80) {
            code = kReplacementCharacter;
        }
        if (lead >= 0xF8 || i + length > utf8.size()) {
            code = kReplacementCharacter;
            length = 1;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            if ((next & 0xC0u) != 0x80u) {
                code = kReplacementCharacter;
                length = k;
                break;
            }
            code = (code << 6) | (next & 0x3Fu);
        }
        i += length;
        if (code >= 0x10000 && code <= 0x10FFFF) {
            code -= 0x10000;
            text.push_back(static_cast<QORChar>(0xD800 + (code >> 10)));
            text.push_back(static_cast<QORChar>(0xDC00 + (code & 0x3FF)));
        } else {
            text.push_back(static_cast<QORChar>(code > 0x10FFFF ? kReplacementCharacter : code));
        }
    }
    return text;
}

std::string FromQorText(const QORChar* text) {
    std::string utf8;
    for (; text != nullptr && *text != 0; ++text) {
        std::uint32_t code = static_cast<std::uint16_t>(*text);
        if (code >= 0xD800 && code < 0xDC00 && text[1] >= 0xDC00 && text[1] < 0xE000) {
            code =
                0x10000 + ((code - 0xD800) << 10) + (static_cast<std::uint16_t>(text[1]) - 0xDC00u);
            ++text;
        } else if (code >= 0xD800 && code < 0xE000) {
            code = kReplacementCharacter;
        }
        AppendUtf8(utf8, code);
    }
    return utf8;
}

} // namespace qorwarp
