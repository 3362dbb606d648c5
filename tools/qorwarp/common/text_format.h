#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace qorwarp {

// The shortest text that reads back as the same float ("0.75", "1200", "-1.5").
std::string FormatFloat(float value);

// A duration in milliseconds with one decimal ("412.3 ms").
std::string FormatMilliseconds(double milliseconds);

// "1 section", "5 sections".
std::string CountOf(std::uint64_t count, const std::string& singular);

// A path as UTF-8 text for messages.
std::string PathText(const std::filesystem::path& path);

// The path a command-line argument (UTF-8) names.
std::filesystem::path PathOfText(const std::string& utf8);

} // namespace qorwarp
