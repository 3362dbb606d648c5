#include "host/qor_text.h"

#include "common/tool_error.h"

#include "QORPluginLoader.h"

namespace qorwarp {

QorText ToQorText(std::string_view utf8) {
    const std::size_t length = QORUtf8ToText(utf8.data(), utf8.size(), nullptr, 0);
    if (length == QOR_INVALID_TEXT) {
        throw ToolError("the text \"" + std::string(utf8) +
                        "\" is no valid UTF-8; give paths and names in UTF-8.");
    }
    QorText text(length, QORChar{});
    QORUtf8ToText(utf8.data(), utf8.size(), text.data(), length + 1);
    return text;
}

std::string FromQorText(const QORChar* text) {
    if (text == nullptr) {
        return {};
    }
    const std::size_t length = QORTextToUtf8(text, QOR_NUL_TERMINATED, nullptr, 0);
    if (length == QOR_INVALID_TEXT) {
        throw ToolError("the plug-in answered a text with an unpaired surrogate.");
    }
    std::string utf8(length, '\0');
    QORTextToUtf8(text, QOR_NUL_TERMINATED, utf8.data(), length + 1);
    return utf8;
}

} // namespace qorwarp
