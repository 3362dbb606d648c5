#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace qorwarp {

// The shortest text that reads back as the same float ("0.75", "1200", "-1.5").
std::string FormatFloat(float value);

// ASCII letters made lower case, every other byte kept.
std::string Lowercase(std::string text);

// A duration in milliseconds with one decimal ("412.3 ms").
std::string FormatMilliseconds(double milliseconds);

// "1 section", "5 sections".
std::string CountOf(std::uint64_t count, const std::string& singular);

// Bytes from a file or the system as they are shown in messages and JSON, the same everywhere:
// UTF-8 as it is; every byte that is not part of valid UTF-8, the control characters (NUL among
// them) and the byte-order mark U+FEFF as \xNN, one per byte.
std::string ShownText(std::string_view bytes);

// A path as UTF-8 text for messages.
std::string PathText(const std::filesystem::path& path);

// The path a command-line argument (UTF-8) names.
std::filesystem::path PathOfText(const std::string& utf8);

} // namespace qorwarp
