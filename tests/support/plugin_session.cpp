/*
 * Gives a test its loaded plug-in, a temporary folder and calls that pass paths, numbers and
 * images to the plug-in, and diverts standard output to a file on request. SetUp has to run first:
 * the other methods call through the library it loads and write below the folder it makes.
 * TearDown unloads the library before it removes that folder.
 */
#ifdef _WIN32
#define _CRT_NONSTDC_NO_DEPRECATE // the POSIX names of the descriptor functions
#endif
#include "plugin_session.h"
#include "utf8_text.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#ifdef _WIN32
// The runtime's descriptor functions under their POSIX names (dup, dup2, close, fileno).
#include <io.h>
#else
#include <unistd.h>
#endif

namespace qor::test {
namespace {

#ifdef _WIN32
// Captured standard output is in text mode, where the runtime writes each LF as CR LF: read back
// in text mode, it is the same text as on other systems.
constexpr std::ios::openmode kCaptureReadMode = std::ios::in;
#else
constexpr std::ios::openmode kCaptureReadMode = std::ios::in | std::ios::binary;
#endif

} // namespace

StdoutCapture::StdoutCapture() {
    // Empties the buffer while stdout still has its old target; otherwise earlier output would
    // land in the capture.
    std::fflush(stdout);
    std::random_device random;
    file_ = std::filesystem::temp_directory_path() / ("qor-stdout-" + std::to_string(random()));
    // freopen closes the stream's old file, so this duplicate is the only way back to it.
    savedDescriptor_ = dup(fileno(stdout));
    if (std::freopen(file_.string().c_str(), "w", stdout) == nullptr) {
        ADD_FAILURE() << "cannot capture standard output";
    }
}

StdoutCapture::~StdoutCapture() {
    // Puts standard output back when the test never called Text(); after such a call finished_
    // makes this do nothing.
    Text();
}

std::string StdoutCapture::Text() {
    if (finished_) {
        return {};
    }
    finished_ = true;
    // The last buffered characters must reach the file before dup2 points the descriptor back to
    // the old target.
    std::fflush(stdout);
    dup2(savedDescriptor_, fileno(stdout));
    close(savedDescriptor_);
    std::ifstream in(file_, kCaptureReadMode);
    std::ostringstream text;
    text << in.rdbuf();
    // Closed before the removal, because Windows does not delete a file that is open in the usual
    // way.
    in.close();
    std::error_code ignored;
    std::filesystem::remove(file_, ignored);
    return text.str();
}

void PluginSession::SetUp() {
    plugin = LoadPluginLibrary();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Named after the test and made unique, so that builds testing at the same time on one
    // machine never share a folder.
    std::random_device random;
    directory = std::filesystem::temp_directory_path() /
                (std::string("qor-test-") + info->test_suite_name() + "-" + info->name() + "-" +
                 std::to_string(random()));
    std::filesystem::remove_all(directory);
    std::filesystem::create_directories(directory);
}

void PluginSession::TearDown() {
    UnloadPluginLibrary(plugin);
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
}

std::string PluginSession::WriteFile(const std::string& name, const std::string& bytes) {
    const std::filesystem::path path = directory / name;
    // The unnamed stream closes at the end of this statement, so the bytes are written before the
    // path is returned. Binary mode keeps each LF a single byte on Windows.
    std::ofstream(path, std::ios::binary) << bytes;
    return Utf8Text(path);
}

std::int32_t PluginSession::LoadWarpingFile(const std::string& path) {
    texts.push_back(ToText(path));
    paths.push_back(texts.back().c_str());
    return plugin.SetDataString(QOR_TEXT("WarpingDataPath"), 1, &paths.back());
}

std::int32_t PluginSession::SetDouble(const char* name, const double& value) {
    return plugin.SetDataDouble(ToText(name).c_str(), 1, &value);
}

void PluginSession::SetImages(HostWarp& warp) {
    // Three bytes per pixel: 80 x 48 gives 11520. Starting with a size_t makes the whole product
    // size_t rather than 32 bits wide. The minimum of 1 gives data() an element to point at even
    // for a zero resolution.
    warp.output.resize(std::max<std::size_t>(1, std::size_t{3} * warp.pguWidth * warp.pguHeight));
    if (warp.input.empty()) {
        warp.input.resize(1);
    }
    // ASSERT_EQ returns from this function alone: after a refused parameter the later ones stay
    // unset, but the calling test goes on.
    ASSERT_EQ(0, plugin.SetDataUnsignedInt(QOR_TEXT("PGUHorizontalResolution"), 1, &warp.pguWidth));
    ASSERT_EQ(0, plugin.SetDataUnsignedInt(QOR_TEXT("PGUVerticalResolution"), 1, &warp.pguHeight));
    ASSERT_EQ(0, plugin.SetDataUnsignedInt(QOR_TEXT("InputImageHorizontalResolution"), 1,
                                           &warp.inputWidth));
    ASSERT_EQ(0, plugin.SetDataUnsignedInt(QOR_TEXT("InputImageVerticalResolution"), 1,
                                           &warp.inputHeight));
    ASSERT_EQ(0, plugin.SetDataUnsignedChar(QOR_TEXT("InputImage"),
                                            static_cast<std::uint32_t>(warp.input.size()),
                                            warp.input.data()));
    ASSERT_EQ(0, plugin.SetDataUnsignedChar(QOR_TEXT("OutputImage"),
                                            static_cast<std::uint32_t>(warp.output.size()),
                                            warp.output.data()));
}

std::string PluginSession::ErrorText(std::int32_t code) {
    const QORChar* text = nullptr;
    EXPECT_EQ(0, plugin.GetErrorDescription(code, &text));
    return FromText(text);
}

} // namespace qor::test
