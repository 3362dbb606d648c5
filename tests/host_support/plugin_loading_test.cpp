// Loading and unloading the plug-in through the host-support header, as a host written in C does.
#include "QORPluginLoader.h"
#include "utf8_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

bool AllNull(const QORPluginLibrary& plugin) {
    const QORPluginLibrary empty{};
    return std::memcmp(&plugin, &empty, sizeof plugin) == 0;
}

class PluginLoading : public ::testing::Test {
  protected:
    void SetUp() override {
        std::memset(&plugin, 0x5A, sizeof plugin); // the loader must overwrite every member
        std::memset(reason, 'x', sizeof reason);
        reason[sizeof reason - 1] = 0;
    }

    QORPluginLibrary plugin;
    char reason[256];
};

// Copied under a name with characters beyond ASCII and given with forward slashes, which the loader
// turns into a UTF-16 path with backslashes on Windows.
TEST_F(PluginLoading, BindsTheThirteenExportsAndUnloadsThemAgain) {
    const std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) / std::filesystem::path(u8"Lader-Ω-𝛼");
    std::filesystem::create_directories(folder);
    const std::filesystem::path copy = folder / std::filesystem::path(QOR_PLUGIN_PATH).filename();
    std::filesystem::copy_file(QOR_PLUGIN_PATH, copy,
                               std::filesystem::copy_options::overwrite_existing);
    std::string path = qor::test::Utf8Text(copy);
    std::replace(path.begin(), path.end(), '\\', '/');

    ASSERT_EQ(QOR_LOADER_OK, QORLoadPlugin(path.c_str(), &plugin, reason, sizeof reason));
    EXPECT_NE(nullptr, plugin.handle);
#define QOR_EXPECT_BOUND(type, name) EXPECT_TRUE(plugin.name != nullptr) << #name;
    QOR_PLUGIN_FUNCTIONS(QOR_EXPECT_BOUND)
#undef QOR_EXPECT_BOUND
    // Calls reach the plug-in's own functions, each under its own name.
    const QORChar* type = nullptr;
    ASSERT_EQ(0, plugin.GetPluginType(&type));
    EXPECT_EQ(std::basic_string<QORChar>(QOR_TEXT("QOR")), type);
    std::int32_t count = 0;
    ASSERT_EQ(0, plugin.GetAlgoNumber(&count));
    EXPECT_EQ(2, count);
    EXPECT_EQ(QOR_STATUS_NOT_INITIALIZED,
              plugin.SetDataDouble(QOR_TEXT("DriverHeight"), 0, nullptr));
    EXPECT_EQ(QOR_STATUS_OK, plugin.Init());
    EXPECT_EQ(QOR_STATUS_ALGO_INDEX_OUT_OF_BOUNDS, plugin.GetAlgoDescription(2, &type));
    EXPECT_EQ(QOR_STATUS_OK, plugin.Release());

    QORUnloadPlugin(&plugin);
    EXPECT_TRUE(AllNull(plugin));
    QORUnloadPlugin(&plugin); // an unloaded plug-in stays as it is
    EXPECT_TRUE(AllNull(plugin));
    std::filesystem::remove_all(folder);
}

// A library of the system that has none of the thirteen exports.
TEST_F(PluginLoading, NamesTheFirstMissingExportOfAnotherLibrary) {
#ifdef _WIN32
    const char* other = "kernel32.dll";
#else
    const char* other = "libm.so.6";
#endif
    EXPECT_EQ(QOR_LOADER_MISSING_FUNCTION, QORLoadPlugin(other, &plugin, reason, sizeof reason));
    EXPECT_STREQ("Init", reason);
    EXPECT_TRUE(AllNull(plugin));

    char shortReason[3];
    EXPECT_EQ(QOR_LOADER_MISSING_FUNCTION,
              QORLoadPlugin(other, &plugin, shortReason, sizeof shortReason));
    EXPECT_STREQ("In", shortReason);
    EXPECT_EQ(QOR_LOADER_MISSING_FUNCTION, QORLoadPlugin(other, &plugin, nullptr, 0));
    EXPECT_TRUE(AllNull(plugin));
}

TEST_F(PluginLoading, GivesTheSystemsReasonForALibraryThatDoesNotLoad) {
    const std::filesystem::path missing =
        std::filesystem::path(::testing::TempDir()) / "no-such-plugin.library";
    EXPECT_EQ(QOR_LOADER_CANNOT_OPEN,
              QORLoadPlugin(qor::test::Utf8Text(missing).c_str(), &plugin, reason, sizeof reason));
    EXPECT_TRUE(AllNull(plugin));
#ifdef _WIN32
    // ERROR_MOD_NOT_FOUND, after the system's message for it.
    EXPECT_NE(nullptr, std::strstr(reason, "(system error 126)")) << reason;
    EXPECT_NE(0, std::strncmp(reason, " (system error", 14)) << reason;
    EXPECT_EQ(QOR_LOADER_CANNOT_OPEN,
              QORLoadPlugin("C:/plug-in-\xC3", &plugin, reason, sizeof reason));
    EXPECT_STREQ("the path is no valid UTF-8", reason);
#else
    EXPECT_NE(nullptr, std::strstr(reason, "no-such-plugin.library")) << reason;
#endif
    EXPECT_EQ(QOR_LOADER_CANNOT_OPEN,
              QORLoadPlugin(qor::test::Utf8Text(missing).c_str(), &plugin, nullptr, 0));
}

// A reason cut to fit the host's buffer ends before a whole character, so that it stays UTF-8.
TEST(LoaderReason, IsCutBeforeAWholeCharacter) {
    const char* message = "ab\xCE\xA9\xF0\x9D\x9B\xBC"; // "ab", then U+03A9 and U+1D6FC
    const struct {
        std::size_t size;
        const char* expected;
    } cases[] = {{1, ""},           {2, "a"},          {3, "ab"},
                 {4, "ab"},         {5, "ab\xCE\xA9"}, {6, "ab\xCE\xA9"},
                 {8, "ab\xCE\xA9"}, {9, message},      {32, message}};
    for (const auto& c : cases) {
        char reason[32];
        std::memset(reason, 'x', sizeof reason);
        QORLoaderReason(reason, c.size, message);
        EXPECT_STREQ(c.expected, reason) << "buffer of " << c.size;
    }
}

} // namespace
