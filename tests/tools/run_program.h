#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qorwarp::test {

struct ProgramResult {
    int exitCode = -1;
    std::string output;         // standard output and standard error together, line ends as LF
    std::string standardOutput; // the bytes of standard output alone, when kept apart
};

// Where the program's standard streams lead, besides the defaults (no input; output and errors
// together in ProgramResult::output).
struct ProgramStreams {
    std::filesystem::path standardInput; // a file to read, when not empty
    bool separateOutput = false;         // standard output kept apart, byte for byte
    // POSIX only: the largest file the program may write, in 512-byte blocks, with the signal for
    // a larger one ignored so that the write fails instead (unless fileSizeSignalEnds); 0 for no
    // limit.
    unsigned fileSizeBlocks = 0;
    // With a file size limit: the signal for a larger file ends the program, as it does by default.
    bool fileSizeSignalEnds = false;
};

// Runs a program with these arguments (UTF-8) and waits for it to end.
ProgramResult RunProgram(const std::filesystem::path& program,
                         const std::vector<std::string>& arguments,
                         const ProgramStreams& streams = {});

#ifdef _WIN32
// Windows: the arguments as the UTF-16 of the command line, also those that no UTF-8 holds.
ProgramResult RunProgram(const std::filesystem::path& program,
                         const std::vector<std::wstring>& arguments,
                         const ProgramStreams& streams = {});
#endif

// The running test program's process ID.
unsigned long CurrentProcessId();

} // namespace qorwarp::test
