#pragma once

// A host session over the loaded plug-in for the tests: the library loaded in SetUp (each test runs
// in a process of its own, so the state is the one right after loading), temporary warping files,
// host images and the console output.
#include "plugin_library.h"
#include "warping_file_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qor::test {

// Collects what is written to standard output between construction and Text().
class StdoutCapture {
  public:
    StdoutCapture();
    ~StdoutCapture();
    std::string Text();

  private:
    int savedDescriptor_ = -1;
    std::filesystem::path file_;
    bool finished_ = false;
};

// A host's view of one warp: resolutions and the two images, set on the plug-in by Apply.
struct HostWarp {
    std::uint32_t pguWidth = 0;
    std::uint32_t pguHeight = 0;
    std::uint32_t inputWidth = 0;
    std::uint32_t inputHeight = 0;
    std::vector<std::uint8_t> input;
    std::vector<std::uint8_t> output;
};

class PluginSession : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A file in this test's temporary directory holding the bytes given; returns its path in
    // UTF-8, as LoadWarpingFile takes it.
    std::string WriteFile(const std::string& name, const std::string& bytes);
    // Sets WarpingDataPath to the path and returns SetDataString's status.
    std::int32_t LoadWarpingFile(const std::string& path);
    std::int32_t SetDouble(const char* name, const double& value);
    // Sets the six image parameters from the host warp (its buffers must stay in place).
    void SetImages(HostWarp& warp);
    std::string ErrorText(std::int32_t code);

    PluginLibrary plugin;
    std::filesystem::path directory;
    std::vector<Text> texts;           // keeps path strings alive for the plug-in
    std::vector<const QORChar*> paths; // the arrays handed to SetDataString
};

} // namespace qor::test
