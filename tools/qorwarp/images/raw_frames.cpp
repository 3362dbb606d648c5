/*
 * Reads fixed-size frames from a stream until it ends.
 */
#include "images/raw_frames.h"

#include "common/tool_error.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace qorwarp {

bool RawFrameReader::ReadFrame(std::span<std::uint8_t> frame) {
    std::size_t filled = 0;
    while (filled < frame.size()) {
        const std::size_t read =
            std::fread(frame.data() + filled, 1, frame.size() - filled, stream_);
        if (read == 0) {
            break;
        }
        filled += read;
    }
    // Checked before the count, so a read error is not mistaken for the end.
    if (std::ferror(stream_) != 0) {
        throw ToolError("cannot read the frames from " + name_ + ".");
    }
    // An empty frame returns false, so a caller looping on true cannot run forever.
    if (filled == frame.size() && !frame.empty()) {
        return true;
    }
    trailingBytes_ = filled;
    return false;
}

std::FILE* StandardInputForFrames() {
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    return stdin;
}

} // namespace qorwarp
