#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qorwarp::test {

struct ProgramResult {
    int exitCode = -1;
    std::string output; // standard output and standard error together, line ends as LF
};

// Runs a program with these arguments (UTF-8) and waits for it to end.
ProgramResult RunProgram(const std::filesystem::path& program,
                         const std::vector<std::string>& arguments);

// The running test program's process ID.
unsigned long CurrentProcessId();

} // namespace qorwarp::test
