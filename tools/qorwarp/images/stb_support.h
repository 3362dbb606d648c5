#pragma once

#include <stb_image.h>

#include <cstdint>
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

// The stb writer's output callback: appends to the std::vector<std::uint8_t> given as context.
inline void AppendStbBytes(void* context, void* data, int size) {
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* begin = static_cast<const std::uint8_t*>(data);
    bytes->insert(bytes->end(), begin, begin + size);
}

} // namespace qorwarp
