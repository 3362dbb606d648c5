#pragma once

#include "common/messages.h"
#include "common/section_choice.h"
#include "common/size_option.h"
#include "common/warp_choice.h"

#include <CLI/CLI.hpp>

#include <string>
#include <string_view>

namespace qorwarp {

// The file argument that stands for standard input or standard output.
inline constexpr std::string_view kStandardStream = "-";

// The options that several commands share, declared once so that each reads the same everywhere.
// Malformed values are usage errors found while the command line is read.

// -q/--quiet (errors only) and -v/--verbose.
void AddVerbosityOptions(CLI::App& command, Verbosity& verbosity);

// -f/--force: replace existing output files.
void AddForceOption(CLI::App& command, bool& force);

// -w/--warping FILE, required; with positionalToo also as the command's first plain argument.
void AddWarpingOption(CLI::App& command, std::string& warping, bool positionalToo);

// --pgu WIDTHxHEIGHT, required.
void AddPguOption(CLI::App& command, Dimensions& pgu);

// --pgu WIDTHxHEIGHT, optional.
void AddOptionalPguOption(CLI::App& command, std::optional<Dimensions>& pgu,
                          const std::string& description);

// --height MM and --rotation DEG; with withIndex also --section INDEX.
void AddSectionOptions(CLI::App& command, SectionChoice& section, bool withIndex);

// --algorithm nearest|bilinear, any letter case, kept in lower case.
void AddAlgorithmOption(CLI::App& command, std::string& algorithm);

// --plugin PATH.
void AddPluginOption(CLI::App& command, std::optional<std::string>& plugin);

// All of a WarpChoice: -w, --pgu, --height, --rotation, --algorithm, --plugin.
void AddWarpChoiceOptions(CLI::App& command, WarpChoice& choice);

} // namespace qorwarp
