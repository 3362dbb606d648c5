#pragma once

#include "QORPlugin.h"

#include <string>
#include <string_view>

namespace qorwarp {

// The plug-in's text type: UTF-16 code units (wchar_t on Windows, char16_t elsewhere).
using QorText = std::basic_string<QORChar>;

// UTF-8 to UTF-16. Throws ToolError for bytes that are no valid UTF-8: the plug-in would open
// another file than the one named.
QorText ToQorText(std::string_view utf8);

// A NUL-terminated UTF-16 text to UTF-8; a null pointer gives the empty text. Throws ToolError for
// a text with an unpaired surrogate.
std::string FromQorText(const QORChar* text);

} // namespace qorwarp
