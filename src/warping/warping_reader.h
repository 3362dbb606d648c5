#pragma once

#include "warping/text_cursor.h"
#include "warping/warping_data.h"

#include <cstdint>
#include <cstdio>
#include <string_view>

namespace qor {

// The items of a warping file, in the order in which they are read.
enum class WarpingItem {
    HeaderLine,
    SecondLine,
    LeadingInteger,
    SectionCount,
    GridColumns,
    GridRows,
    GridSize,
    MirrorRotation,
    DriverHeight,
    GridValue,
    FileContent,
};

// Where a read stopped and what it expected there.
struct WarpingReadProblem {
    WarpingItem item = WarpingItem::FileContent;
    std::uint64_t section = 0; // section of a rotation, height or grid value
    std::uint64_t value = 0;   // index of a grid value within its section's grid
    bool endOfText = false;    // the text ended where the item was expected
    TextLocation location{1, 1};
};

struct WarpingReadResult {
    std::uint32_t status = 0; // 0, 9 (malformed or truncated), 10 (no known header), 13 (memory)
    WarpingData data;
    WarpingReadProblem problem;
};

// The six header lines, in the order in which they are tried.
inline constexpr std::string_view kWarpingFileHeaders[] = {
    "TARVO - Warping file v1.0", "ZEMRA - Warping file v1.0", "TARVO - Warping file v2.0",
    "ZEMRA - Warping file v2.0", "TARVO - Warping file v3.0", "ZEMRA - Warping file v3.0",
};

// Reads the whole text of a warping file. Nothing is sized from the announced counts ahead of the
// values really present, so a short text announcing huge counts fails fast in bounded memory.
WarpingReadResult ReadWarpingText(std::string_view text);

// Reads the rest of an open file and then its text; a read error gives status 9.
WarpingReadResult ReadWarpingFile(std::FILE* file);

} // namespace qor
