// qorwarp: the command-line host of the QOR warping plug-in.
#include "commands/density_command.h"
#include "commands/draw_command.h"
#include "commands/inspect_command.h"
#include "commands/make_sample_command.h"
#include "commands/preview_command.h"
#include "commands/stream_command.h"
#include "commands/sweep_command.h"
#include "commands/warp_command.h"
#include "common/command_line.h"
#include "common/near_miss.h"
#include "common/tool_error.h"
#include "host/plugin_identity.h"
#include "host/plugin_location.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <iostream>

namespace {

// Exit status for mistakes on the command line; other failures reported here end with 1.
constexpr int kUsageStatus = 2;

// Flushes stdout first, so that output already printed comes before the error when both streams go
// to the same place. Returns the status unchanged so that main can report and return in one
// statement.
int Fail(int status, const std::string& message) {
    std::fflush(stdout);
    std::fprintf(stderr, "qorwarp: error: %s\n", message.c_str());
    return status;
}

// The empty filter makes CLI11 list every subcommand that was added; without an argument it would
// list only those already parsed.
std::vector<std::string> SubcommandNames(const CLI::App& app) {
    std::vector<std::string> names;
    for (const CLI::App* command : app.get_subcommands({})) {
        names.push_back(command->get_name());
    }
    return names;
}

// CLI11 keeps names without their dashes; they are put back here so that the names compare
// directly with what the user typed.
std::vector<std::string> OptionNames(const CLI::App& command) {
    std::vector<std::string> names;
    for (const CLI::Option* option : command.get_options()) {
        for (const std::string& name : option->get_lnames()) {
            names.push_back("--" + name);
        }
        for (const std::string& name : option->get_snames()) {
            names.push_back("-" + name);
        }
    }
    return names;
}

// Gives an empty string when no known name is near enough, so callers can append the result
// without a test.
std::string WithSuggestion(const std::string& given, const std::vector<std::string>& known) {
    const std::optional<std::string> nearest = qorwarp::NearestName(given, known);
    return nearest ? "; did you mean '" + *nearest + "'?" : "";
}

// One line for a command line that cannot be read: the unknown option first (with the option it
// was probably meant to be), else what CLI11 found.
std::string UsageMessage(const CLI::ParseError& error, const CLI::App* command) {
    // Leftover arguments are looked at before the parser's own message: a mistyped required option
    // also makes the parser complain that the option is missing, and the misspelling is the more
    // useful thing to report.
    if (command != nullptr) {
        for (const std::string& extra : command->remaining()) {
            // A lone "-" is not taken for an option; it falls through to the unexpected arguments
            // below.
            if (extra.size() > 1 && extra[0] == '-') {
                // Cuts off an attached value, so "--name=5" is looked up as "--name". Without '=',
                // find gives npos and the whole text is kept.
                const std::string name = extra.substr(0, extra.find('='));
                return command->get_name() + ": unknown option '" + name + "'" +
                       WithSuggestion(name, OptionNames(*command)) + " (see 'qorwarp " +
                       command->get_name() + " --help')";
            }
        }
        // Reached only when none of the leftovers looks like an option.
        if (!command->remaining().empty()) {
            return command->get_name() + ": unexpected argument '" + command->remaining().front() +
                   "' (see 'qorwarp " + command->get_name() + " --help')";
        }
    }
    std::string text = error.what();
    // The help hint is appended to the same sentence, so a closing full stop is dropped first.
    if (!text.empty() && text.back() == '.') {
        text.pop_back();
    }
    const std::string prefix = command != nullptr ? command->get_name() + ": " : "";
    const std::string help =
        command != nullptr ? "qorwarp " + command->get_name() + " --help" : "qorwarp --help";
    return prefix + text + " (see '" + help + "')";
}

void PrintVersion() {
    std::printf("qorwarp %s\n%s", QORWARP_VERSION,
                qorwarp::DescribePlugin(qorwarp::DefaultPluginPath()).c_str());
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"qorwarp: pre-distorts images for a head-up display with the QOR warping plug-in, "
                 "and inspects, draws and makes warping files.",
                 "qorwarp"};
    // Exactly one subcommand must be given, which is why the version flag is handled before the
    // parse.
    app.require_subcommand(1);
    // Options are --name on every system: read as a Windows-style /name, a path from the root of
    // the drive would be taken for an option. Subcommands inherit this when added.
    app.allow_windows_style_options(false);
    bool versionAsked = false; // read before the parse, where it stands alone
    app.add_flag("-V,--version", versionAsked,
                 "Print the version and the plug-in's path, type, GUID, description and "
                 "algorithms");

    // Each options struct goes to its Add call here and to its Run call after the parse, so it has
    // to live in main across both.
    qorwarp::WarpOptions warp;
    qorwarp::InspectOptions inspect;
    qorwarp::DrawOptions draw;
    qorwarp::MakeSampleOptions sample;
    CLI::App* warpCommand = qorwarp::AddWarpCommand(app, warp);
    CLI::App* inspectCommand = qorwarp::AddInspectCommand(app, inspect);
    CLI::App* drawCommand = qorwarp::AddDrawCommand(app, draw);
    CLI::App* sampleCommand = qorwarp::AddMakeSampleCommand(app, sample);
    qorwarp::SweepOptions sweep;
    qorwarp::StreamOptions stream;
    qorwarp::PreviewOptions preview;
    qorwarp::DensityOptions density;
    CLI::App* sweepCommand = qorwarp::AddSweepCommand(app, sweep);
    CLI::App* streamCommand = qorwarp::AddStreamCommand(app, stream);
    CLI::App* previewCommand = qorwarp::AddPreviewCommand(app, preview);
    CLI::App* densityCommand = qorwarp::AddDensityCommand(app, density);
    // With extras allowed, unknown arguments no longer stop the parse but collect in remaining().
    // The check after the parse turns them back into an error.
    for (CLI::App* command : app.get_subcommands({})) {
        command->allow_extras(); // reported by UsageMessage with a suggestion
    }
    app.footer("Each subcommand lists its options with 'qorwarp SUBCOMMAND --help'.");

    std::vector<std::string> arguments;
    try {
        arguments = qorwarp::CommandLineArguments(argc, argv);
    } catch (const qorwarp::UsageError& error) {
        return Fail(kUsageStatus, error.what());
    }
    // arguments[0] is the program name, so the user's first argument is at index 1. The version is
    // accepted only as the sole argument: "--version warp" is a usage error.
    if (arguments.size() >= 2 && (arguments[1] == "-V" || arguments[1] == "--version")) {
        if (arguments.size() > 2) {
            return Fail(kUsageStatus, arguments[1] + " takes no other arguments");
        }
        PrintVersion();
        return 0;
    }
    const std::vector<std::string> names = SubcommandNames(app);
    if (arguments.size() < 2) {
        return Fail(kUsageStatus,
                    "give a subcommand: warp, sweep, stream, preview, density, inspect, draw or "
                    "make-sample (see "
                    "'qorwarp --help')");
    }
    const std::string& first = arguments[1];
    CLI::App* chosen = nullptr;
    // Anything that does not start with '-' must name a subcommand. An option or an empty argument
    // leaves chosen null, and the parser decides what to make of it.
    if (!first.empty() && first[0] != '-') {
        // Checked here because get_subcommand throws for an unknown name, and that call stands
        // outside the try blocks.
        if (std::find(names.begin(), names.end(), first) == names.end()) {
            return Fail(kUsageStatus,
                        "unknown subcommand '" + first + "'" + WithSuggestion(first, names) +
                            " (the subcommands: warp, sweep, stream, preview, density, "
                            "inspect, draw, make-sample)");
        }
        chosen = app.get_subcommand(first);
    }
    try {
        // The pointers borrow the text of arguments, so that vector must not change until the
        // parse is over.
        std::vector<const char*> pointers;
        for (const std::string& argument : arguments) {
            pointers.push_back(argument.c_str());
        }
        app.parse(static_cast<int>(pointers.size()), pointers.data());
        // Raised by hand so that leftovers take the same path through UsageMessage as the parser's
        // own errors.
        if (chosen != nullptr && !chosen->remaining().empty()) {
            throw CLI::ExtrasError(chosen->remaining());
        }
    } catch (const CLI::CallForHelp& help) {
        return app.exit(help);
    } catch (const CLI::CallForAllHelp& help) {
        return app.exit(help);
    } catch (const CLI::ParseError& error) {
        // An exit code of 0 marks a request that was met, not a mistake, so CLI11 finishes it.
        if (error.get_exit_code() == 0) {
            return app.exit(error);
        }
        // An option stood where the subcommand belongs. UsageMessage has no command to compare it
        // with, so the suggestion is drawn from the two top-level options. For an empty first
        // argument, first[0] is the terminating null and the test is simply false.
        if (chosen == nullptr && first[0] == '-' && first != "-h" && first != "--help") {
            return Fail(kUsageStatus, "unknown option '" + first + "'" +
                                          WithSuggestion(first, {"--help", "--version"}) +
                                          "; options follow the subcommand (see 'qorwarp "
                                          "--help')");
        }
        return Fail(kUsageStatus, UsageMessage(error, chosen));
    }

    try {
        // An App converts to true once it has been parsed, and require_subcommand(1) lets just one
        // through. Warp and inspect return a status of their own; the other commands report
        // failure by throwing and otherwise end with 0.
        if (*warpCommand) {
            return qorwarp::RunWarpCommand(warp);
        }
        if (*inspectCommand) {
            return qorwarp::RunInspect(inspect);
        }
        if (*drawCommand) {
            qorwarp::RunDrawCommand(draw);
        } else if (*sampleCommand) {
            qorwarp::RunMakeSampleCommand(sample);
        } else if (*sweepCommand) {
            qorwarp::RunSweepCommand(sweep);
        } else if (*streamCommand) {
            qorwarp::RunStreamCommand(stream);
        } else if (*previewCommand) {
            qorwarp::RunPreviewCommand(preview);
        } else if (*densityCommand) {
            qorwarp::RunDensityCommand(density);
        }
    } catch (const qorwarp::UsageError& error) {
        return Fail(kUsageStatus, error.what());
    } catch (const std::bad_alloc&) {
        return Fail(1, "not enough memory.");
    } catch (const std::exception& error) {
        return Fail(1, error.what());
    }
    return 0;
}
