#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <utility>

namespace qorwarp {

// Raw video frames one after another, each a whole number of bytes (three per RGB pixel), read from
// a stream that may be a pipe: a read waits for the whole frame.
class RawFrameReader {
  public:
    RawFrameReader(std::FILE* stream, std::string name) : stream_(stream), name_(std::move(name)) {}

    // True when the frame was filled; false at the end of the stream, with the bytes of a partial
    // last frame in TrailingBytes(). Throws ToolError when the stream cannot be read.
    bool ReadFrame(std::span<std::uint8_t> frame);

    std::size_t TrailingBytes() const { return trailingBytes_; }

  private:
    std::FILE* stream_;
    std::string name_;
    std::size_t trailingBytes_ = 0;
};

// Standard input switched to binary, so that frame bytes pass unchanged on Windows.
std::FILE* StandardInputForFrames();

} // namespace qorwarp
