#pragma once

#include "images/image.h"

#include <stb_image.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qorwarp {

// Frees pixels the stb reader returned.
struct FreeStbImage {
    void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

// Why the stb reader failed last, in its words.
inline std::string StbFailureReason() {
    const char* reason = stbi_failure_reason();
    return reason != nullptr ? reason : "unknown reason";
}

// What the stb reader finds in the header of a whole file in memory: its size and the channels it
// stores. `kind` names the file type in messages ("PNG", "JPEG"). Throws ToolError when the reader
// does not know the file, or when it is too large to hand to the reader.
struct StbImageHeader {
    int width = 0;
    int height = 0;
    int channels = 0;
};
StbImageHeader ReadStbImageHeader(std::span<const std::uint8_t> bytes, const std::string& kind,
                                  const std::string& source);

// The pixels of that file decoded with `channels` channels (1 to 4); throws ToolError when the
// decoder fails.
Image DecodeStbImage(std::span<const std::uint8_t> bytes, int channels, const std::string& kind,
                     const std::string& source);

// The stb writer's output callback: appends to the std::vector<std::uint8_t> given as context.
inline void AppendStbBytes(void* context, void* data, int size) {
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* begin = static_cast<const std::uint8_t*>(data);
    bytes->insert(bytes->end(), begin, begin + size);
}

} // namespace qorwarp
