#include "QORPlugin.h"
#include "warp/warp_inputs.h"

#include <gtest/gtest.h>

namespace qor {
namespace {

TEST(SampleCountPerAxis, FollowsTheSumsOfTheStepInSinglePrecision) {
    const std::pair<std::uint32_t, std::uint32_t> counts[] = {
        {0, 0},      {1, 10},       {2, 20},       {3, 31},       {4, 41},      {9, 91},
        {10, 100},   {50, 501},     {100, 1001},   {200, 2000},   {480, 4800},  {640, 6401},
        {800, 8001}, {1024, 10242}, {1080, 10802}, {1920, 19204}, {3840, 38387}};
    for (const auto& [n, samples] : counts) {
        EXPECT_EQ(samples, SampleCountPerAxis(n)) << "n = " << n;
    }
}

TEST(CheckWarpInputs, RefusesWhatTheWarpCannotDo) {
    struct Row {
        const char* what;
        std::uint32_t w, h, wi, hi, columns, rows;
        std::uint32_t status;
    };
    constexpr std::uint32_t refused = QOR_STATUS_EMPTY_OR_INCONSISTENT_DATA;
    const Row rows[] = {
        {"ordinary", 1920, 1080, 1920, 1080, 33, 17, 0},
        {"PGU width at 2^21", 1u << 21, 1, 1, 1, 2, 2, 0},
        {"PGU width above 2^21", (1u << 21) + 1, 1, 1, 1, 2, 2, refused},
        {"PGU height above 2^21", 1, (1u << 21) + 1, 1, 1, 2, 2, refused},
        {"3WH just below 2^32", 1431655765, 1, 1, 1, 2, 2, refused}, // width above 2^21
        {"3WH at 2^32 in the limits", 65536, 21846, 1, 1, 2, 2, refused},
        {"3WH below 2^32", 65536, 21845, 1, 1, 2, 2, 0},
        {"3WiHi at 2^32", 1, 1, 65536, 21846, 2, 2, refused},
        {"3WiHi below 2^32", 1, 1, 65536, 21845, 2, 2, 0},
        {"empty input for a PGU", 4, 4, 0, 4, 2, 2, refused},
        {"empty input height for a PGU", 4, 4, 4, 0, 2, 2, refused},
        {"empty input and empty PGU", 0, 4, 0, 0, 2, 2, 0},
        {"one grid column", 4, 4, 4, 4, 1, 2, refused},
        {"one grid row", 4, 4, 4, 4, 2, 1, refused},
        {"no grid", 4, 4, 4, 4, 0, 0, refused},
    };
    for (const Row& row : rows) {
        WarpInputs inputs;
        inputs.pguWidth = row.w;
        inputs.pguHeight = row.h;
        inputs.inputWidth = row.wi;
        inputs.inputHeight = row.hi;
        inputs.gridColumns = row.columns;
        inputs.gridRows = row.rows;
        EXPECT_EQ(row.status, CheckWarpInputs(inputs)) << row.what;
    }
}

} // namespace
} // namespace qor
