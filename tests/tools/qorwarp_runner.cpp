#include "qorwarp_runner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace qorwarp::test {
namespace {

std::string Quoted(const std::string& argument) {
    std::string quoted = "'";
    for (const char c : argument) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

std::filesystem::path ProcessFolder() {
    return std::filesystem::temp_directory_path() / ("qorwarp-tests-" + std::to_string(getpid()));
}

// The files of a passing test program are removed; those of a failing one stay for a look.
class RemoveFilesOfPassingTests : public testing::Environment {
  public:
    void TearDown() override {
        if (testing::UnitTest::GetInstance()->Passed()) {
            std::error_code error;
            std::filesystem::remove_all(ProcessFolder(), error);
        }
    }
};

[[maybe_unused]] testing::Environment* const kRemoveFiles =
    testing::AddGlobalTestEnvironment(new RemoveFilesOfPassingTests);

} // namespace

ProgramResult RunQorwarp(const std::vector<std::string>& arguments) {
    std::string command = Quoted(QORWARP_PROGRAM);
    for (const std::string& argument : arguments) {
        command += ' ';
        command += Quoted(argument);
    }
    command += " 2>&1";
    ProgramResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot run " << command;
        return result;
    }
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        result.output.append(buffer, got);
    }
    const int status = pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::filesystem::path TestFolder() {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name();
    for (char& c : name) {
        if (c == '/') {
            c = '_';
        }
    }
    const std::filesystem::path folder = ProcessFolder() / name;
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

} // namespace qorwarp::test
