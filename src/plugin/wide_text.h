#pragma once

#include "QORPlugin.h"

#include <string>
#include <string_view>

namespace qor {

// The interface's text: UTF-16 code units (wchar_t on Windows, char16_t elsewhere).
using WideChar = QORChar;
using WideString = std::basic_string<WideChar>;
using WideStringView = std::basic_string_view<WideChar>;

} // namespace qor
