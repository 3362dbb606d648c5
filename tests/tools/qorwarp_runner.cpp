/*
 * Starts the built program for the tests and keeps the files they make apart. RunQorwarp passes
 * the text of its arguments on to RunProgram, and TestFolder gives the running test a folder named
 * after it, inside one folder for the whole process. An environment registered at program start
 * removes that outer folder at the end if the tests passed.
 */
#include "qorwarp_runner.h"

#include "images/image_file.h"
#include "utf8_text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace qorwarp::test {
namespace {

// The process ID keeps test programs that run at the same time out of each other's files. Nothing
// is created here.
std::filesystem::path ProcessFolder() {
    return std::filesystem::temp_directory_path() /
           ("qorwarp-tests-" + std::to_string(CurrentProcessId()));
}

// The files of a passing test program are removed; those of a failing one stay for a look.
class RemoveFilesOfPassingTests : public testing::Environment {
  public:
    void TearDown() override {
        if (testing::UnitTest::GetInstance()->Passed()) {
            // With an error code to fill, a failed removal does not throw, and the result of the
            // tests stands.
            std::error_code error;
            std::filesystem::remove_all(ProcessFolder(), error);
        }
    }
};

// Initialising this pointer registers the environment before main runs. GoogleTest owns and
// deletes it.
[[maybe_unused]] testing::Environment* const kRemoveFiles =
    testing::AddGlobalTestEnvironment(new RemoveFilesOfPassingTests);

} // namespace

Argument::Argument(const std::filesystem::path& path) : text(qor::test::Utf8Text(path)) {}

ProgramResult RunQorwarp(const std::vector<Argument>& arguments, const ProgramStreams& streams) {
    std::vector<std::string> texts;
    for (const Argument& argument : arguments) {
        texts.push_back(argument.text);
    }
    return RunProgram(QORWARP_PROGRAM, texts, streams);
}

// To be called only while a test runs, since there is no current test info otherwise.
std::filesystem::path TestFolder() {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name();
    for (char& c : name) {
        // Parameterised names hold slashes, which would nest folders: Suite.Case/bilinear becomes
        // Suite.Case_bilinear.
        if (c == '/') {
            c = '_';
        }
    }
    const std::filesystem::path folder = ProcessFolder() / name;
    // A second call in the same test empties the folder again, so a test keeps the path it got.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

std::filesystem::path ExamplePath(const char* name) {
    return std::filesystem::path(QOR_EXAMPLES_DIR) / name;
}

void WriteTextFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadTextFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::vector<std::uint8_t> SampleWarpPixels(const std::filesystem::path& folder,
                                           const std::filesystem::path& input,
                                           const std::vector<Argument>& further) {
    std::vector<Argument> arguments = {"warp",   "--warping", ExamplePath("sample.warp"), "--input",
                                       input,    "--output",  folder / "single.png",      "--pgu",
                                       "800x480"};
    arguments.insert(arguments.end(), further.begin(), further.end());
    const ProgramResult run = RunQorwarp(arguments);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const Image warped = ReadImageFile(folder / "single.png");
    std::filesystem::remove(folder / "single.png");
    return warped.pixels;
}

} // namespace qorwarp::test
