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

std::string PathText(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::filesystem::path PathOfText(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

} // namespace qorwarp
