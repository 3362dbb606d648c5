#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace qorwarp {

// The image file types the tool writes; it reads the same types, told apart by their bytes.
enum class ImageFormat {
    Png,
    Ppm,  // binary PPM (P6), RGB
    Pgm,  // binary PGM (P5), grey
    Jpeg, // baseline JPEG at a chosen quality
};

// The type an output file name asks for by its extension (.png, .ppm, .pgm, .jpg, .jpeg, any
// letter case); none for any other.
std::optional<ImageFormat> FormatOfFileName(const std::filesystem::path& path);

// The type a --format word names (png, ppm, pgm, jpg, jpeg); none for any other.
std::optional<ImageFormat> FormatOfWord(const std::string& word);

// "png", "ppm", "pgm", "jpg": also the extension of files written in that type.
const char* FormatWord(ImageFormat format);

} // namespace qorwarp
