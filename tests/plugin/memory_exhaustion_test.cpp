// When memory runs out the plug-in reports it and changes nothing: the warp with 15 and an
// untouched output, the loader with 13 and the data loaded before still in place.
#include "plugin_session.h"
#include "utf8_text.h"

#include "address_space_limit.h"

#ifdef QOR_HAS_ADDRESS_SPACE_LIMIT
#include <algorithm>
#include <fstream>

namespace qor::test {
namespace {

using MemoryExhaustion = PluginSession;

TEST_F(MemoryExhaustion, TheWarpReportsFifteenAndLeavesTheOutputUntouched) {
    ASSERT_EQ(0, plugin.Init());
    // One grid cell across the whole PGU: the sums of every PGU column are needed at once.
    ASSERT_EQ(0, LoadWarpingFile(WriteFile(
                     "one.txt",
                     WarpingFileText({1}, {10}, 2, 2, {{0, 0, 6000, 0, 0, 6000, 6000, 6000}}))));
    const double height = 10.0;
    ASSERT_EQ(0, SetDouble("DriverHeight", height));
    HostWarp warp{6000, 6000, 1, 1, {9, 9, 9}, {}};
    SetImages(warp);
    warp.output.assign(warp.output.size(), 0x6B);
    std::int32_t status = 0;
    {
        const AddressSpaceLimit limit(std::size_t{64} << 20);
        status = plugin.Run(1);
    }
    EXPECT_EQ(QOR_STATUS_WARP_ALLOCATION_ERROR, status);
    EXPECT_EQ(0x6B, warp.output.front());
    EXPECT_EQ(0x6B, warp.output.back());
    EXPECT_EQ(warp.output.size(), static_cast<std::size_t>(std::count(
                                      warp.output.begin(), warp.output.end(), std::uint8_t{0x6B})));
}

TEST_F(MemoryExhaustion, TheLoaderReportsThirteenAndKeepsTheDataLoadedBefore) {
    ASSERT_EQ(0, plugin.Init());
    ASSERT_EQ(0, LoadWarpingFile(WriteFile(
                     "one.txt", WarpingFileText({1}, {10}, 2, 2, {{0, 0, 1, 0, 0, 1, 1, 1}}))));
    // A well-formed file of about 200 MB: far more than the limit leaves room for.
    {
        std::ofstream out(directory / "big.txt", std::ios::binary);
        out << "TARVO - Warping file v1.0\n\n0 1 10000 5000\n1\n10\n";
        std::string line;
        for (int i = 0; i < 10000; ++i) {
            line += "1 ";
        }
        for (int row_index = 0; row_index < 10000; ++row_index) {
            out << line << '\n';
        }
    }
    std::int32_t status = 0;
    {
        const AddressSpaceLimit limit(std::size_t{48} << 20);
        status = LoadWarpingFile(Utf8Text(directory / "big.txt"));
    }
    EXPECT_EQ(QOR_STATUS_CPU_ALLOCATION_ERROR, status);
    const double height = 10.0;
    ASSERT_EQ(0, SetDouble("DriverHeight", height));
    HostWarp warp{2, 2, 1, 1, {50, 60, 70}, {}};
    SetImages(warp);
    EXPECT_EQ(0, plugin.Run(1));
    // The grid of the file loaded before spreads the one input pixel over the whole PGU.
    EXPECT_EQ((std::vector<std::uint8_t>{50, 60, 70, 50, 60, 70, 50, 60, 70, 50, 60, 70}),
              warp.output);
}

} // namespace
} // namespace qor::test
#endif
