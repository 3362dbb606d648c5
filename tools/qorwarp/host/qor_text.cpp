/*
 * Converts text between the tool's UTF-8 and the plug-in's UTF-16, and turns a failed conversion
 * into a ToolError.
 */
#include "host/qor_text.h"

#include "common/tool_error.h"

#include "QORPluginLoader.h"

namespace qorwarp {

QorText ToQorText(std::string_view utf8) {
    QorText text;
    if (!QORUtf8ToTextString(utf8.data(), utf8.size(), text)) {
        throw ToolError("the text \"" + std::string(utf8) +
                        "\" is no valid UTF-8; give paths and names in UTF-8.");
    }
    return text;
}

std::string FromQorText(const QORChar* text) {
    std::string utf8;
    // The null test comes first, so the converter, which looks for the terminating NUL, is not
    // called without a text.
    if (text != nullptr && !QORTextToUtf8String(text, QOR_NUL_TERMINATED, utf8)) {
        throw ToolError("the plug-in answered a text with an unpaired surrogate.");
    }
    return utf8;
}

} // namespace qorwarp
