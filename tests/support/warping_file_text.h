#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qor::test {

// Text of a warping file: header, comment line, leading integer, counts, then the labels and grids.
std::string WarpingFileText(const std::vector<float>& rotations, const std::vector<float>& heights,
                            std::uint32_t columns, std::uint32_t rows,
                            const std::vector<std::vector<std::uint32_t>>& grids,
                            const std::string& header = "TARVO - Warping file v1.0");

} // namespace qor::test
