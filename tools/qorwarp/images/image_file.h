#pragma once

#include "images/image.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace qorwarp {

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path, const char* what);
void WriteFileBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// A PNG or binary PPM/PGM file, told apart by its first bytes, whatever its name.
Image ReadImageFile(const std::filesystem::path& path);

void WritePngFile(const std::filesystem::path& path, const Image& image);

} // namespace qorwarp
