/*
 * Moves images between files, standard input and memory. Reading collects all the bytes first,
 * then DecodeImage picks a decoder by the leading bytes, so a wrong extension does no harm.
 * Writing encodes the whole image in memory before the file is touched, so a failed encoding
 * leaves an existing file as it was.
 */
#include "images/image_file.h"

#include "common/output_files.h"
#include "common/text_format.h"
#include "common/tool_error.h"
#include "images/jpeg_file.h"
#include "images/png_file.h"
#include "images/pnm_file.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace qorwarp {

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path, const char* what) {
    std::error_code error;
    // Some systems open a folder as a stream and fail only on reading, so it is refused here by
    // name. The error_code overload keeps a failed lookup from throwing; the open below then
    // reports the problem.
    if (std::filesystem::is_directory(path, error)) {
        throw ToolError(std::string("the ") + what + " " + PathText(path) +
                        " is a folder; give a file.");
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        const bool exists = std::filesystem::exists(path, error);
        throw ToolError(
            std::string("cannot open the ") + what + " " + PathText(path) +
            (exists ? ": check that the file is readable." : ": there is no such file."));
    }
    // Stream buffer iterators keep whitespace bytes, which formatted reading would skip. The extra
    // parentheses stop the line from being parsed as a function declaration.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                    std::istreambuf_iterator<char>());
    if (file.bad()) {
        throw ToolError(std::string("cannot read the ") + what + " " + PathText(path) + ".");
    }
    return bytes;
}

void WriteFileBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    WriteWholeFile(path, bytes);
}

Image DecodeImage(std::span<const std::uint8_t> bytes, const std::string& source) {
    static constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G'};
    static constexpr std::uint8_t kJpegStart[] = {0xFF, 0xD8, 0xFF};
    const auto startsWith = [&](std::span<const std::uint8_t> signature) {
        // The length is tested first, so a file shorter than the signature is not read past its
        // end.
        return bytes.size() >= signature.size() &&
               std::equal(signature.begin(), signature.end(), bytes.begin());
    };
    if (bytes.empty()) {
        throw ToolError("the input image " + source + " is empty (0 bytes).");
    }
    if (startsWith(kPngSignature)) {
        return DecodePng(bytes, source);
    }
    if (startsWith(kJpegStart)) {
        return DecodeJpeg(bytes, source);
    }
    // The text variants P2 and P3 are not accepted and fall through to the refusal below.
    if (bytes.size() >= 2 && bytes[0] == 'P' && (bytes[1] == '6' || bytes[1] == '5')) {
        return DecodeBinaryPnm(bytes, source);
    }
    throw ToolError("the input image " + source +
                    " is none of the types qorwarp reads (PNG, JPEG, binary PPM/PGM); convert it "
                    "to PNG.");
}

Image ReadImageFile(const std::filesystem::path& path) {
    return DecodeImage(ReadFileBytes(path, "input image"), PathText(path));
}

std::vector<std::uint8_t> EncodeImage(const Image& image, ImageFormat format, int quality) {
    switch (format) {
    case ImageFormat::Png:
        return EncodePng(image);
    case ImageFormat::Ppm:
        return EncodeBinaryPnm(ToRgb(image));
    case ImageFormat::Pgm:
        return EncodeBinaryPnm(ToGrey(image));
    // Leaves the switch so that the function ends in a return whatever the value of `format`.
    case ImageFormat::Jpeg:
        break;
    }
    return EncodeJpeg(image, quality);
}

void WritePngFile(const std::filesystem::path& path, const Image& image) {
    WriteFileBytes(path, EncodePng(image));
}

Image ReadImageArgument(const std::string& argument) {
    if (argument == "-") {
        return DecodeImage(ReadStandardInput(), "standard input");
    }
    return ReadImageFile(PathOfText(argument));
}

} // namespace qorwarp
