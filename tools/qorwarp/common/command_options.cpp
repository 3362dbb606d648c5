/*
 * Declares command-line options on a CLI11 command and ties each to a variable of the caller. The
 * variables are captured by reference and written while CLI11 parses, so they must outlive the
 * parse, and one whose option is absent keeps the value it had before. Text that needs its own
 * reading goes through ReadNumber or ReadPgu, which report bad input as CLI::ValidationError, so
 * that it surfaces as a parse error. Rules that span several options, such as which section
 * options go together, are mostly left to later checks.
 */
#include "common/command_options.h"

#include "common/text_format.h"
#include "common/tool_error.h"

#include <cstdlib>

namespace qorwarp {
namespace {

// A decimal number as strtod reads it, the whole text; "nan" and "inf" are read as such so that
// the section choice can name them.
double ReadNumber(const std::string& text, const char* option) {
    const char* begin = text.c_str();
    char* end = nullptr;
    const double value = std::strtod(begin, &end);
    // strtod stops at the first character it cannot use, so the end must be the end of the text:
    // "12.5" passes, "12mm" stops at the "m" and is refused. Empty text is tested apart because
    // there the end equals the beginning.
    if (text.empty() || end != begin + text.size()) {
        throw CLI::ValidationError(std::string(option) + " needs a number, not '" + text + "'.");
    }
    return value;
}

// Turns the parser's ToolError into CLI11's own error type with the same message, so that a bad
// size is handled like other malformed options.
Dimensions ReadPgu(const std::string& text) {
    try {
        return ParsePguOption(text);
    } catch (const ToolError& error) {
        throw CLI::ValidationError(error.what());
    }
}

} // namespace

// Neither flag writes a default, so the caller sets the normal verbosity beforehand. Giving both
// flags is an error rather than the last one winning.
void AddVerbosityOptions(CLI::App& command, Verbosity& verbosity) {
    CLI::Option* quiet = command.add_flag_callback(
        "-q,--quiet", [&verbosity] { verbosity = Verbosity::Quiet; }, "Print errors only");
    command
        .add_flag_callback(
            "-v,--verbose", [&verbosity] { verbosity = Verbosity::Verbose; },
            "Also print the details of each step")
        ->excludes(quiet);
}

void AddForceOption(CLI::App& command, bool& force) {
    command.add_flag("-f,--force", force, "Replace output files that exist");
}

// A name without dashes, here "file", is what makes CLI11 accept the value as a positional
// argument too; both forms fill the same option, so either one satisfies required().
void AddWarpingOption(CLI::App& command, std::string& warping, bool positionalToo) {
    command
        .add_option(positionalToo ? "-w,--warping,file" : "-w,--warping", warping,
                    positionalToo ? "Warping file, as -w FILE or as the first argument"
                                  : "Warping file")
        ->type_name("FILE")
        ->required();
}

void AddPguOption(CLI::App& command, Dimensions& pgu) {
    command
        .add_option_function<std::string>(
            "--pgu", [&pgu](const std::string& text) { pgu = ReadPgu(text); },
            "PGU resolution, such as 800x480")
        ->type_name("WxH")
        ->required();
}

void AddOptionalPguOption(CLI::App& command, std::optional<Dimensions>& pgu,
                          const std::string& description) {
    command
        .add_option_function<std::string>(
            "--pgu", [&pgu](const std::string& text) { pgu = ReadPgu(text); }, description)
        ->type_name("WxH");
}

// None of these is required here, since which combinations are valid depends on all of them
// together; CheckSectionChoice decides that after parsing.
void AddSectionOptions(CLI::App& command, SectionChoice& section, bool withIndex) {
    command
        .add_option_function<std::string>(
            "--height",
            [&section](const std::string& text) {
                section.driverHeight = ReadNumber(text, "--height");
            },
            "Driver's eye height in mm: chooses the section")
        ->type_name("MM");
    command
        .add_option_function<std::string>(
            "--rotation",
            [&section](const std::string& text) {
                section.mirrorRotation = ReadNumber(text, "--rotation");
            },
            "Mirror rotation in degrees: chooses the section")
        ->type_name("DEG");
    if (withIndex) {
        command
            .add_option_function<std::uint32_t>(
                "--section", [&section](const std::uint32_t& index) { section.index = index; },
                "Section index, from 0, instead of --height and --rotation")
            ->type_name("INDEX");
    }
}

// check() only tests the text and leaves it as typed, so transform() does the lowering: "Bilinear"
// is stored as "bilinear". The default shown in the help is the value the variable holds at this
// call, so it must be set before.
void AddAlgorithmOption(CLI::App& command, std::string& algorithm) {
    command
        .add_option("--algorithm", algorithm,
                    "nearest (each PGU pixel averages its first five samples) or bilinear (all "
                    "of them), any letter case")
        ->check(CLI::IsMember({"nearest", "bilinear"}, CLI::ignore_case).description(""))
        ->type_name("NAME")
        ->transform([](const std::string& text) { return Lowercase(text); })
        ->capture_default_str();
}

void AddPluginOption(CLI::App& command, std::optional<std::string>& plugin) {
    command
        .add_option_function<std::string>(
            "--plugin", [&plugin](const std::string& path) { plugin = path; },
            "Plug-in library to load (default: the one beside qorwarp, else the one installed "
            "or built with it)")
        ->type_name("PATH");
}

// Leaves out the positional file and --section, so here the section can be chosen by height and
// rotation only.
void AddWarpChoiceOptions(CLI::App& command, WarpChoice& choice) {
    AddWarpingOption(command, choice.warping, false);
    AddPguOption(command, choice.pgu);
    AddSectionOptions(command, choice.section, false);
    AddAlgorithmOption(command, choice.algorithm);
    AddPluginOption(command, choice.plugin);
}

} // namespace qorwarp
