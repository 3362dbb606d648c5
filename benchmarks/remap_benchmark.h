#pragma once

#include <cstdint>

namespace qor::bench {

// Registers OpenCV's bilinear remap of an RGB image of width x height pixels on one thread, the
// yardstick of a dense image remap, labelled "remap <width>x<height>".
void RegisterRemapBenchmark(std::uint32_t width, std::uint32_t height);

} // namespace qor::bench
