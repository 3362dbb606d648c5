/*
 * Pins how many samples an axis of n pixels gets and which image and grid sizes the warp accepts.
 * Both tests walk a table, and a failure prints the n or the label of its row.
 */
#include "QORPlugin.h"
#include "warp/warp_inputs.h"

#include <gtest/gtest.h>

namespace qor {
namespace {

TEST(SampleCountPerAxis, FollowsTheSumsOfTheStepInSinglePrecision) {
    // Ten samples per pixel would give 10n, but the rounding error of the summed step moves the
    // end: 3 takes 31 samples, 200 exactly 2000, and 3840 takes 38387, 13 short of 38400.
    // Replacing the sum by a multiplication would break these rows.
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
    constexpr std::uint32_t side = QOR_MAX_PGU_SIDE;
    // At the edge the byte size decides: 3 x 65536 x 21845 = 4294901760 passes, while one row more
    // gives 4295098368, beyond 2^32, and is refused. The side limit binds the PGU but not the
    // input, and an empty input passes when the PGU is empty too.
    const Row rows[] = {
        {"ordinary", 1920, 1080, 1920, 1080, 33, 17, 0},
        {"PGU width at the limit", side, 1, 1, 1, 2, 2, 0},
        {"PGU width above the limit", side + 1, 1, 1, 1, 2, 2, refused},
        {"PGU height above the limit", 1, side + 1, 1, 1, 2, 2, refused},
        {"3WH just below 2^32", QOR_MAX_IMAGE_BYTES / 3, 1, 1, 1, 2, 2, refused}, // width too
        {"3WH at 2^32 in the limits", 65536, 21846, 1, 1, 2, 2, refused},
        {"3WH below 2^32", 65536, 21845, 1, 1, 2, 2, 0},
        {"3WiHi at 2^32", 1, 1, 65536, 21846, 2, 2, refused},
        {"3WiHi below 2^32", 1, 1, 65536, 21845, 2, 2, 0},
        {"3WiHi at the limit", 1, 1, QOR_MAX_IMAGE_BYTES / 3, 1, 2, 2, 0},
        // 3 x 4294967292 x 1431655767 is 4294967276 modulo 2^64.
        {"3WiHi beyond 2^64", 1, 1, 4294967292u, 1431655767u, 2, 2, refused},
        {"input sides of 2^32 - 1", 1, 1, 4294967295u, 4294967295u, 2, 2, refused},
        {"empty input for a PGU", 4, 4, 0, 4, 2, 2, refused},
        {"empty input height for a PGU", 4, 4, 4, 0, 2, 2, refused},
        {"empty input and empty PGU", 0, 4, 0, 0, 2, 2, 0},
        {"one grid column", 4, 4, 4, 4, QOR_MIN_GRID_SIDE - 1, 2, refused},
        {"one grid row", 4, 4, 4, 4, 2, QOR_MIN_GRID_SIDE - 1, refused},
        {"no grid", 4, 4, 4, 4, 0, 0, refused},
    };
    for (const Row& row : rows) {
        // Null pixels and grid suffice because the check decides on sizes: the rows with status 0
        // pass with them.
        const WarpInputs inputs = MakeWarpInputs({row.w, row.h}, {row.wi, row.hi}, nullptr,
                                                 {row.columns, row.rows}, nullptr);
        EXPECT_EQ(row.status, CheckWarpInputs(inputs)) << row.what;
    }
}

} // namespace
} // namespace qor
