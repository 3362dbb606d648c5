/*
 * Writes the text of a warping file from its labels and grids. The section count is the number of
 * rotations, and nothing compares heights, grids, columns or rows with it, so a test can also
 * build a text whose parts disagree.
 */
#include "warping_file_text.h"

#include <sstream>

namespace qor::test {

std::string WarpingFileText(const std::vector<float>& rotations, const std::vector<float>& heights,
                            std::uint32_t columns, std::uint32_t rows,
                            const std::vector<std::vector<std::uint32_t>>& grids,
                            const std::string& header) {
    std::ostringstream text;
    // Nine significant digits bring every finite float back unchanged; the stream's default of six
    // would round 1234.5678 to 1234.57.
    text.precision(9);
    text << header << "\nsecond line\n0\n"
         << rotations.size() << ' ' << columns << ' ' << rows << '\n';
    for (float rotation : rotations) {
        text << rotation << ' ';
    }
    text << '\n';
    for (float height : heights) {
        text << height << ' ';
    }
    text << '\n';
    for (const auto& grid : grids) {
        for (std::uint32_t value : grid) {
            text << value << ' ';
        }
        text << '\n';
    }
    return text.str();
}

} // namespace qor::test
