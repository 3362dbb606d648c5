#pragma once

#include <filesystem>
#include <string>

namespace qorwarp {

// The shortest text that reads back as the same float ("0.75", "1200", "-1.5").
std::string FormatFloat(float value);

// A duration in milliseconds with one decimal ("412.3 ms").
std::string FormatMilliseconds(double milliseconds);

// A path as UTF-8 text for messages.
std::string PathText(const std::filesystem::path& path);

} // namespace qorwarp
