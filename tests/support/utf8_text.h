#pragma once

// A path as the UTF-8 text the plug-in and qorwarp take (std::filesystem gives UTF-8 only as
// char8_t): the same bytes in a std::string, whatever the system's own path encoding.
#include <filesystem>
#include <string>

namespace qor::test {

inline std::string Utf8Text(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace qor::test
