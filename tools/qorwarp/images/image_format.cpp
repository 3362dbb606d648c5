/*
 * Maps between image formats and the words for them. File names and typed words share
 * FormatOfWord, so both accept the same spellings in any letter case.
 */
#include "images/image_format.h"

#include "common/text_format.h"

namespace qorwarp {

std::optional<ImageFormat> FormatOfWord(const std::string& word) {
    const std::string lower = Lowercase(word);
    if (lower == "png") {
        return ImageFormat::Png;
    }
    if (lower == "ppm") {
        return ImageFormat::Ppm;
    }
    if (lower == "pgm") {
        return ImageFormat::Pgm;
    }
    if (lower == "jpg" || lower == "jpeg") {
        return ImageFormat::Jpeg;
    }
    return std::nullopt;
}

std::optional<ImageFormat> FormatOfFileName(const std::filesystem::path& path) {
    const std::string extension = PathText(path.extension());
    // Covers a name without an extension and one ending in a bare dot; otherwise the dot is cut
    // off, so ".PNG" is looked up as "PNG".
    if (extension.size() < 2) {
        return std::nullopt;
    }
    return FormatOfWord(extension.substr(1));
}

const char* FormatWord(ImageFormat format) {
    switch (format) {
    case ImageFormat::Png:
        return "png";
    case ImageFormat::Ppm:
        return "ppm";
    case ImageFormat::Pgm:
        return "pgm";
    case ImageFormat::Jpeg:
        break;
    }
    return "jpg";
}

} // namespace qorwarp
