#pragma once

#include "images/image.h"
#include "images/image_format.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace qorwarp {

// The whole file; throws ToolError naming "what" (such as "input image") when it cannot be read.
std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path, const char* what);

// Replaces the file whole, through a temporary file in its folder (see WriteWholeFile).
void WriteFileBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// A PNG, JPEG or binary PPM/PGM held in memory, told apart by its first bytes. Throws ToolError
// naming the source when it is empty, of another type, broken or too large.
Image DecodeImage(std::span<const std::uint8_t> bytes, const std::string& source);

// An image file of any type the tool reads, whatever its name.
Image ReadImageFile(const std::filesystem::path& path);

// The image a command-line argument names: a file, or standard input for "-".
Image ReadImageArgument(const std::string& argument);

// The image in that type; quality (1 to 100) counts for JPEG only.
std::vector<std::uint8_t> EncodeImage(const Image& image, ImageFormat format, int quality);

void WritePngFile(const std::filesystem::path& path, const Image& image);

} // namespace qorwarp
