#pragma once

#include "run_program.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace qorwarp::test {

// A command-line argument: text as it is, or a path as UTF-8.
struct Argument {
    Argument(const char* argument) : text(argument) {}
    Argument(std::string argument) : text(std::move(argument)) {}
    Argument(const std::filesystem::path& path);
    std::string text;
};

// Runs the built qorwarp with these arguments.
ProgramResult RunQorwarp(const std::vector<Argument>& arguments,
                         const ProgramStreams& streams = {});

// An empty folder of the running test's own.
std::filesystem::path TestFolder();

std::filesystem::path ExamplePath(const char* name);

void WriteTextFile(const std::filesystem::path& path, const std::string& text);
std::string ReadTextFile(const std::filesystem::path& path);

bool Contains(const std::string& text, const std::string& part);

// The pixels `qorwarp warp` writes for this input through the bundled sample file at 800 x 480,
// with these further arguments (section values, algorithm); made in `folder`, which it leaves as
// it found it.
std::vector<std::uint8_t> SampleWarpPixels(const std::filesystem::path& folder,
                                           const std::filesystem::path& input,
                                           const std::vector<Argument>& further);

} // namespace qorwarp::test
