#pragma once

#include <cstdint>
#include <string>

namespace qor::bench {

// Registers OpenCV's bilinear remap of an RGB image of width x height pixels on one thread, the
// yardstick of a dense image remap, to run just before the benchmarks of the case named `beside`,
// so that each case is set beside a remap measured under the same load: labelled
// "remap <width>x<height> beside <case>".
void RegisterRemapBenchmark(std::uint32_t width, std::uint32_t height, const std::string& beside);

} // namespace qor::bench
