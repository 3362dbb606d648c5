/*
 * Loads warping files and host images into the plug-in, calls Run and checks its status, its
 * console text and the output bytes. The setters hand over addresses, so a test can change a host
 * variable between two Runs and the next Run works with the new value. A successful Run needs
 * Init, a loaded file, the images with their four resolutions, and a height or rotation that
 * selects a section. The tests give these step by step to show which refusal comes first, then
 * compare whole warps.
 */
#include "plugin_session.h"

#include <cfenv>
#if defined(__SSE2__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

namespace qor::test {
namespace {

using RunDispatch = PluginSession;

// Compared byte for byte, including the space before the newline.
const char kLine11[] = "ERROR 11 at src/plugin/QORPlugin.cpp line 817 \n";

TEST_F(RunDispatch, WithoutHeightOrRotationEveryIndexGivesElevenAndTheLine) {
    // State 0 runs before Init, state 1 after Init and state 2 after Release; the last line of
    // each pass moves on to the next state.
    for (int state = 0; state < 3; ++state) {
        StdoutCapture console;
        EXPECT_EQ(QOR_STATUS_MISSING_INPUT_PARAMETERS, plugin.Run(0));
        // 2 and -1 name no algorithm, yet the answer is still 11: the missing height and rotation
        // are found before the index is checked.
        EXPECT_EQ(QOR_STATUS_MISSING_INPUT_PARAMETERS, plugin.Run(2));
        EXPECT_EQ(QOR_STATUS_MISSING_INPUT_PARAMETERS, plugin.Run(-1));
        EXPECT_EQ(std::string(kLine11) + kLine11 + kLine11, console.Text());
        state == 0 ? plugin.Init() : plugin.Release();
    }
}

// After the selection and the algorithm check, Run refuses silently and leaves the output as it
// was: unset images (11), a section that is not loaded (5), resolutions beyond the limits or a grid
// too small to interpolate in (4), in this order.
TEST_F(RunDispatch, RefusalsAfterTheSelectionComeInOrderAndTouchNothing) {
    ASSERT_EQ(0, plugin.Init());
    const double height = 10.0;
    ASSERT_EQ(0, SetDouble("DriverHeight", height));
    // Four PGU pixels of three bytes; the fill value shows any write by a refused Run.
    std::uint8_t output[12];
    std::fill(std::begin(output), std::end(output), std::uint8_t{0x5C});
    StdoutCapture console;
    // The height lets the selection pass without a console line, so this 11 comes from the unset
    // images.
    EXPECT_EQ(QOR_STATUS_MISSING_INPUT_PARAMETERS, plugin.Run(0)); // nothing set, nothing loaded
    ASSERT_EQ(0, plugin.SetDataUnsignedChar(QOR_TEXT("OutputImage"), 12, output));
    std::uint8_t input[3] = {1, 2, 3};
    ASSERT_EQ(0, plugin.SetDataUnsignedChar(QOR_TEXT("InputImage"), 3, input));
    std::uint32_t one = 1;
    std::uint32_t pguWidth = 2;
    std::uint32_t pguHeight = 2;
    // Both input resolutions point at the same variable, so setting it to 0 further down empties
    // the input in both directions.
    ASSERT_EQ(0, plugin.SetDataUnsignedInt(QOR_TEXT("InputImageHorizontalResolution"), 1, &one));
    ASSERT_EQ(0, plugin.SetDataUnsignedInt(QOR_TEXT("InputImageVerticalResolution"), 1, &one));
    ASSERT_EQ(0, plugin.SetDataUnsignedInt(QOR_TEXT("PGUHorizontalResolution"), 1, &pguWidth));
    EXPECT_EQ(QOR_STATUS_MISSING_INPUT_PARAMETERS, plugin.Run(0)); // one resolution unset
    ASSERT_EQ(0, plugin.SetDataUnsignedInt(QOR_TEXT("PGUVerticalResolution"), 1, &pguHeight));
    EXPECT_EQ(QOR_STATUS_SECTION_INDEX_OUT_OF_BOUNDS, plugin.Run(0)); // no file loaded

    ASSERT_EQ(0, LoadWarpingFile(WriteFile(
                     "one.txt", WarpingFileText({1}, {10}, 2, 2, {{0, 0, 1, 0, 0, 1, 1, 1}}))));
    // Selects section 0 of this file; a new count keeps the height present after the selection.
    const double heights[2] = {height, height};
    ASSERT_EQ(0, plugin.SetDataDouble(QOR_TEXT("DriverHeight"), 2, heights));
    // Takes effect without another setter call, because the plug-in reads the width through the
    // address it was given.
    pguWidth = QOR_MAX_PGU_SIDE + 1;
    EXPECT_EQ(QOR_STATUS_EMPTY_OR_INCONSISTENT_DATA, plugin.Run(1));
    pguWidth = 2;
    one = 0;
    EXPECT_EQ(QOR_STATUS_EMPTY_OR_INCONSISTENT_DATA, plugin.Run(1)); // empty input
    one = 1;
    // Two points in a single column enclose no cell, so section 0 exists but cannot be
    // interpolated in.
    ASSERT_EQ(0, LoadWarpingFile(
                     WriteFile("column.txt", WarpingFileText({1}, {10}, 1, 2, {{0, 0, 1, 1}}))));
    EXPECT_EQ(QOR_STATUS_EMPTY_OR_INCONSISTENT_DATA, plugin.Run(1));
    EXPECT_EQ("", console.Text());
    EXPECT_EQ(std::vector<std::uint8_t>(12, 0x5C), std::vector<std::uint8_t>(output, output + 12));
}

// The corner grid through the whole interface, under both algorithms.
TEST_F(RunDispatch, BothAlgorithmsWarpTheCornerGrid) {
    ASSERT_EQ(0, plugin.Init());
    ASSERT_EQ(0, LoadWarpingFile(WriteFile(
                     "corner.txt", WarpingFileText({0}, {0}, 2, 2, {{0, 0, 4, 0, 0, 4, 4, 4}}))));
    HostWarp warp{4, 4, 4, 4, {}, {}};
    // Red is 60 times the column and green 60 times the row, so an output byte tells its source:
    // red 45 lies at column 0.75.
    for (std::uint8_t y = 0; y < 4; ++y) {
        for (std::uint8_t x = 0; x < 4; ++x) {
            warp.input.insert(warp.input.end(), {static_cast<std::uint8_t>(60 * x),
                                                 static_cast<std::uint8_t>(60 * y), 0});
        }
    }
    SetImages(warp);
    const double rotation = 0.0;
    ASSERT_EQ(0, SetDouble("RotationMirror", rotation));
    ASSERT_EQ(0, plugin.Run(QOR_ALGORITHM_BILINEAR));
    // Green is 180 = 60 * 3 in the first output row: it shows the last input row, so the picture
    // is flipped vertically.
    EXPECT_EQ((std::vector<std::uint8_t>{0, 180, 0, 45, 180, 0, 120, 180, 0, 180, 180, 0}),
              std::vector<std::uint8_t>(warp.output.begin(), warp.output.begin() + 12));
    ASSERT_EQ(0, plugin.Run(QOR_ALGORITHM_NEAREST));
    // Byte 24 starts output row 2: 2 rows of 4 pixels of 3 bytes.
    EXPECT_EQ((std::vector<std::uint8_t>{0, 24, 0, 0, 24, 0, 60, 24, 0, 180, 24, 0}),
              std::vector<std::uint8_t>(warp.output.begin() + 24, warp.output.begin() + 36));
}

#if defined(__SSE2__) || defined(_M_X64)
// The host's rounding mode and flush-to-zero settings change no output byte, and the host gets its
// own settings back.
TEST_F(RunDispatch, TheHostsFloatingPointStateChangesNothing) {
    ASSERT_EQ(0, plugin.Init());
    std::vector<std::uint32_t> grid;
    for (std::uint32_t point = 0; point < 9; ++point) {
        // Slanted grid lines inside the 23 x 17 PGU: point 4 lands at (1 * 7 + 4, 1 * 5 + 1) =
        // (11, 6), and point 8 at x = 22, the last column.
        grid.insert(grid.end(), {(point % 3) * 7 + point, (point / 3) * 5 + 1});
    }
    ASSERT_EQ(0, LoadWarpingFile(WriteFile("odd.txt", WarpingFileText({0}, {0}, 3, 3, {grid}))));
    HostWarp warp{23, 17, 5, 3, {}, {}};
    for (int i = 0; i < 45; ++i) {
        warp.input.push_back(static_cast<std::uint8_t>(i * 37));
    }
    SetImages(warp);
    const double rotation = 0.0;
    ASSERT_EQ(0, SetDouble("RotationMirror", rotation));
    ASSERT_EQ(0, plugin.Run(1));
    // The reference is taken before the floating-point state is touched.
    const auto standard = warp.output;

    const unsigned hostControl = (_mm_getcsr() & ~0x6000u) | 0x4000u /* round up */ | 0x8040u;
    for (int round : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        std::fesetround(round);
        // Keeps the rounding bits (0x6000) that fesetround has just set and adds flush-to-zero
        // (0x8000) and denormals-are-zero (0x0040).
        _mm_setcsr((hostControl & ~0x6000u) | (_mm_getcsr() & 0x6000u) | 0x8040u);
        const unsigned before = _mm_getcsr();
        // Clears the previous result so that stale bytes cannot pass; the size is unchanged, so
        // the buffer stays where the plug-in expects it.
        warp.output.assign(warp.output.size(), 0);
        ASSERT_EQ(0, plugin.Run(1));
        // Compares the whole register, so the sticky exception flags must come back as well.
        EXPECT_EQ(before, _mm_getcsr());
        EXPECT_EQ(round, std::fegetround());
        std::fesetround(FE_TONEAREST);
        // The default control word: round to nearest, all exceptions masked, no flushing.
        _mm_setcsr(0x1F80u);
        EXPECT_EQ(standard, warp.output) << "rounding mode " << round;
    }
}
#endif

} // namespace
} // namespace qor::test
