#include "images/image_file.h"

#include "common/text_format.h"
#include "common/tool_error.h"
#include "images/png_file.h"
#include "images/pnm_file.h"

#include <fstream>
#include <iterator>

namespace qorwarp {

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path, const char* what) {
    std::ifstream file(path, std::ios::binary);
    std::error_code error;
    if (!file || std::filesystem::is_directory(path, error)) {
        throw ToolError(std::string("cannot open the ") + what + " " + PathText(path) +
                        ": check the path and that the file is readable.");
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                    std::istreambuf_iterator<char>());
    if (file.bad()) {
        throw ToolError(std::string("cannot read the ") + what + " " + PathText(path) + ".");
    }
    return bytes;
}

void WriteFileBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) {
        throw ToolError("cannot write " + PathText(path) +
                        ": check that its folder exists and is writable.");
    }
}

Image ReadImageFile(const std::filesystem::path& path) {
    const std::vector<std::uint8_t> bytes = ReadFileBytes(path, "input image");
    static constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G'};
    if (bytes.size() >= 4 &&
        std::equal(std::begin(kPngSignature), std::end(kPngSignature), bytes.begin())) {
        return DecodePng(bytes, PathText(path));
    }
    if (bytes.size() >= 2 && bytes[0] == 'P' && (bytes[1] == '6' || bytes[1] == '5')) {
        return DecodeBinaryPnm(bytes, PathText(path));
    }
    throw ToolError("the input image " + PathText(path) +
                    " is neither a PNG nor a binary PPM/PGM; convert it to PNG.");
}

void WritePngFile(const std::filesystem::path& path, const Image& image) {
    WriteFileBytes(path, EncodePng(image));
}

} // namespace qorwarp
