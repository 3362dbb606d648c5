// The plug-in under a limited address space: an Init whose build cannot allocate answers 16 and
// leaves the plug-in uninitialised, and files announcing huge counts in a few bytes are refused
// with 9, not 13, because nothing is allocated from the counts ahead of the values really there.
// Linux only, and not under AddressSanitizer, which reserves far more address space than any limit
// here allows.
#include "plugin_session.h"

#include "address_space_limit.h"

#ifdef QOR_HAS_ADDRESS_SPACE_LIMIT
#include <cstdlib>
#include <fstream>
#include <vector>

namespace qor::test {
namespace {

// Takes every block the C library can still hand out, largest first, until not even a small one is
// left, and gives them back. Its list is allocated ahead, while there is memory.
class HeapExhaustion {
  public:
    HeapExhaustion() { blocks_.reserve(std::size_t{1} << 16); }
    ~HeapExhaustion() { GiveBack(); }
    HeapExhaustion(const HeapExhaustion&) = delete;
    HeapExhaustion& operator=(const HeapExhaustion&) = delete;

    void Take() {
        for (std::size_t size = std::size_t{1} << 20; size >= 8; size /= 2) {
            while (blocks_.size() < blocks_.capacity()) {
                void* block = std::malloc(size);
                if (block == nullptr) {
                    break;
                }
                blocks_.push_back(block);
            }
        }
    }
    void GiveBack() {
        for (void* block : blocks_) {
            std::free(block);
        }
        blocks_.clear();
    }

  private:
    std::vector<void*> blocks_;
};

using MemoryLimit = PluginSession;

TEST_F(MemoryLimit, AnInitThatCannotBuildAnswersSixteenAndLeavesThePluginUninitialised) {
    ASSERT_EQ(0, plugin.Init());
    ASSERT_EQ(0, plugin.Release());
    const double height = 10.0;
    std::int32_t init = 0;
    std::int32_t setter = 0;
    HeapExhaustion exhaustion;
    {
        const AddressSpaceLimit limit(std::size_t{1} << 20);
        exhaustion.Take();
        init = plugin.Init();
        setter = plugin.SetDataDouble(QOR_TEXT("DriverHeight"), 1, &height);
        exhaustion.GiveBack();
    }
    EXPECT_EQ(QOR_STATUS_UNKNOWN_ERROR, init);
    EXPECT_EQ(QOR_STATUS_NOT_INITIALIZED, setter);
    // With memory back, Init builds everything: all names, both catalogues.
    ASSERT_EQ(0, plugin.Init());
    EXPECT_EQ(0, plugin.SetDataDouble(QOR_TEXT("DriverHeight"), 1, &height));
    std::int32_t algorithms = 0;
    EXPECT_EQ(0, plugin.GetAlgoNumber(&algorithms));
    EXPECT_EQ(2, algorithms);
    EXPECT_EQ("Empty or inconsistent data", ErrorText(QOR_STATUS_EMPTY_OR_INCONSISTENT_DATA));
    HostWarp warp{2, 2, 1, 1, {50, 60, 70}, {}};
    SetImages(warp);
    ASSERT_EQ(0, LoadWarpingFile(WriteFile(
                     "one.txt", WarpingFileText({1}, {10}, 2, 2, {{0, 0, 1, 0, 0, 1, 1, 1}}))));
    EXPECT_EQ(0, plugin.Run(0));
}

TEST_F(MemoryLimit, HugeAnnouncedCountsInAFewBytesAreRefusedWithinBoundedMemory) {
    ASSERT_EQ(0, plugin.Init());
    const double height = 10.0;
    ASSERT_EQ(0, SetDouble("DriverHeight", height));
    HostWarp warp{2, 2, 1, 1, {50, 60, 70}, {}};
    SetImages(warp);
    ASSERT_EQ(0, LoadWarpingFile(WriteFile(
                     "one.txt", WarpingFileText({1}, {10}, 2, 2, {{0, 0, 1, 0, 0, 1, 1, 1}}))));
    ASSERT_EQ(0, plugin.Run(1));
    const std::vector<std::uint8_t> before = warp.output;

    const std::string header = "TARVO - Warping file v1.0\n\n0\n";
    const std::string files[] = {
        WriteFile("sections.txt", header + "4000000000 2 2\n1 2 3\n"),
        WriteFile("empty-grids.txt", header + "4000000000 0 0\n1.5\n"),
        WriteFile("big-grid.txt", header + "1 65535 32768\n1\n10\n0 0 0\n"),
        WriteFile("big-grids.txt", header + "4000000000 65535 32768\n" + std::string(150, ' ')),
    };
    std::vector<std::int32_t> statuses;
    {
        // A few megabytes are all a file of a few bytes may take, whatever it announces.
        const AddressSpaceLimit limit(std::size_t{16} << 20);
        for (const std::string& file : files) {
            statuses.push_back(LoadWarpingFile(file));
        }
    }
    for (std::size_t i = 0; i < statuses.size(); ++i) {
        EXPECT_EQ(QOR_STATUS_CANNOT_LOAD_WARPING_FILE, statuses[i]) << files[i];
    }
    ASSERT_EQ(0, SetDouble("DriverHeight", height));
    EXPECT_EQ(0, plugin.Run(1));
    EXPECT_EQ(before, warp.output);
}

} // namespace
} // namespace qor::test
#endif
