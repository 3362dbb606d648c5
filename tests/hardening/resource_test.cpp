// Memory over many host sessions: a thousand Init / load / Run / Release cycles, and loading and
// unloading the library itself, keep the memory in use flat. The memory in use is the C library's
// allocation count (Linux with glibc; not under AddressSanitizer, whose quarantine holds freed
// memory); there the sanitizer suite's LeakSanitizer checks the same loops for leaks.
#include "plugin_session.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define QOR_UNDER_ADDRESS_SANITIZER
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QOR_UNDER_ADDRESS_SANITIZER
#endif
#endif

#if defined(__linux__) && defined(__GLIBC__) && !defined(QOR_UNDER_ADDRESS_SANITIZER)
#include <malloc.h>
#define QOR_MEMORY_IN_USE_MEASURED
#endif

namespace qor::test {
namespace {

// Bytes allocated and not freed, where the C library tells.
std::optional<std::size_t> MemoryInUse() {
#ifdef QOR_MEMORY_IN_USE_MEASURED
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#else
    return std::nullopt;
#endif
}

// Growth allowed between an early and the last cycle: far below what a leak of one small
// allocation per cycle adds up to over the cycles between.
constexpr std::size_t kNoise = 16 * 1024;

// A host that keeps all it hands over in place: the plug-in holds pointers to these members.
class Resources : public PluginSession {
  protected:
    void SetUp() override {
        PluginSession::SetUp();
        goodPath =
            ToText(WriteFile("good.txt", WarpingFileText({1, 2}, {10, 20}, 3, 2,
                                                         {{0, 0, 4, 0, 8, 0, 0, 6, 4, 6, 8, 6},
                                                          {8, 6, 4, 6, 0, 6, 8, 0, 4, 0, 0, 0}})));
        truncatedPath =
            ToText(WriteFile("truncated.txt", "TARVO - Warping file v2.0\n\n0\n2 3 2\n1"));
        unknownPath = ToText(WriteFile("unknown.txt", "TARVO - Warping file v4.0\n"));
        for (std::uint32_t i = 0; i < 3 * warp.inputWidth * warp.inputHeight; ++i) {
            warp.input.push_back(static_cast<std::uint8_t>(i * 13 + 5));
        }
    }

    std::int32_t Load(const Text& path) {
        const QORChar* pathArray[1] = {path.c_str()};
        return plugin.SetDataString(QOR_TEXT("WarpingDataPath"), 1, pathArray);
    }

    // One session as a host runs it, with a refused load of each kind before the good one; the
    // bytes of both algorithms' warps.
    std::vector<std::uint8_t> Session() {
        std::vector<std::uint8_t> warped;
        EXPECT_EQ(0, plugin.Init());
        SetImages(warp);
        EXPECT_EQ(0, SetDouble("DriverHeight", height));
        EXPECT_EQ(0, SetDouble("RotationMirror", rotation));
        EXPECT_EQ(QOR_STATUS_CANNOT_LOAD_WARPING_FILE, Load(truncatedPath));
        EXPECT_EQ(QOR_STATUS_UNKNOWN_WARPING_FILE_VERSION, Load(unknownPath));
        EXPECT_EQ(0, Load(goodPath));
        EXPECT_EQ(QOR_STATUS_ALGO_INDEX_OUT_OF_BOUNDS, plugin.Run(7));
        for (std::int32_t algorithm : {0, 1}) {
            EXPECT_EQ(0, plugin.Run(algorithm));
            warped.insert(warped.end(), warp.output.begin(), warp.output.end());
        }
        EXPECT_EQ(0, plugin.Release());
        return warped;
    }

    Text goodPath;
    Text truncatedPath;
    Text unknownPath;
    HostWarp warp{16, 12, 8, 6, {}, {}}; // a PGU of 16 x 12 from an input of 8 x 6
    double height = 20.0;
    double rotation = 2.0;
};

TEST_F(Resources, AThousandSessionsKeepMemoryFlatAndWarpAlike) {
    const std::vector<std::uint8_t> first = Session();
    ASSERT_FALSE(::testing::Test::HasFailure());
    std::optional<std::size_t> early;
    for (int cycle = 2; cycle <= 1000; ++cycle) {
        ASSERT_EQ(first, Session()) << "cycle " << cycle;
        if (cycle == 100) {
            early = MemoryInUse();
        }
    }
    const std::optional<std::size_t> last = MemoryInUse();
    if (early && last) {
        RecordProperty("BytesInUseAfter100", std::to_string(*early));
        RecordProperty("BytesInUseAfter1000", std::to_string(*last));
        EXPECT_LE(*last, *early + kNoise)
            << "in use after 100 sessions: " << *early << " bytes, after 1000: " << *last;
    }
}

// Every unload gives back what the library took, the C++ runtime's own pools included.
TEST_F(Resources, LoadingAndUnloadingTheLibraryKeepsMemoryFlat) {
    const std::vector<std::uint8_t> first = Session();
    std::optional<std::size_t> early;
    for (int cycle = 2; cycle <= 300; ++cycle) {
        UnloadPluginLibrary(plugin);
        plugin = LoadPluginLibrary();
        ASSERT_EQ(first, Session()) << "cycle " << cycle;
        if (cycle == 50) {
            early = MemoryInUse();
        }
    }
    const std::optional<std::size_t> last = MemoryInUse();
    if (early && last) {
        RecordProperty("BytesInUseAfter50", std::to_string(*early));
        RecordProperty("BytesInUseAfter300", std::to_string(*last));
        EXPECT_LE(*last, *early + kNoise)
            << "in use after 50 loads: " << *early << " bytes, after 300: " << *last;
    }
}

} // namespace
} // namespace qor::test
