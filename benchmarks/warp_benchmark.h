#pragma once

#include "grid_family.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qor::bench {

// The family the benchmark measures: every case on a 1920 x 1080 PGU (the portrait one turned),
// and two of them on a 3840 x 2160 PGU.
std::vector<family::GridCase> BenchmarkFamily();

// "<case> Nearest" or "<case> Bilinear": the labels of a case's benchmarks follow "cold " or
// "frames ".
std::string CaseLabel(const family::GridCase& gridCase, std::int32_t algorithm);

// The label of the remap of a width x height PGU that runs beside the case named `beside`.
std::string RemapLabel(std::uint32_t width, std::uint32_t height, const std::string& beside);

// Registers, for one case of the family and both algorithms, the cold warp (WarpImageFast) and
// the frames of a sequence (the footprint's gather), each checked byte for byte against the
// reference warp of the same inputs.
void RegisterWarpBenchmarks(const family::GridCase& gridCase);

} // namespace qor::bench
