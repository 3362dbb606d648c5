#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qorwarp::test {

struct ProgramResult {
    int exitCode = -1;
    std::string output; // standard output and standard error together
};

// Runs the built qorwarp with these arguments.
ProgramResult RunQorwarp(const std::vector<std::string>& arguments);

// An empty folder of the running test's own.
std::filesystem::path TestFolder();

std::filesystem::path ExamplePath(const char* name);

void WriteTextFile(const std::filesystem::path& path, const std::string& text);
std::string ReadTextFile(const std::filesystem::path& path);

bool Contains(const std::string& text, const std::string& part);

} // namespace qorwarp::test
