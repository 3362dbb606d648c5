/*
 * Registers the make-sample subcommand, which writes a generated warping file and a matching test
 * card. Sizes arrive as text and are parsed in the run step, which then checks the two output
 * paths against each other and against existing files. Both contents are built in memory before
 * the first write, so a failure while generating leaves the disk untouched.
 */
#include "commands/make_sample_command.h"

#include "common/command_options.h"
#include "common/output_files.h"
#include "common/text_format.h"
#include "common/tool_error.h"
#include "images/image_file.h"
#include "images/png_file.h"
#include "pictures/test_card.h"
#include "warping_files/sample_warping.h"

namespace qorwarp {

CLI::App* AddMakeSampleCommand(CLI::App& app, MakeSampleOptions& options) {
    CLI::App* command = app.add_subcommand(
        "make-sample", "Write a synthetic head-up display warping file and a test card.");
    // capture_default_str copies the field's present value into the help, so options must still
    // hold its defaults when this function runs.
    command->add_option("-w,--warping", options.warping, "Warping file to write")
        ->type_name("FILE")
        ->capture_default_str();
    command->add_option("--test-card", options.testCard, "Test card to write, PNG")
        ->type_name("PATH")
        ->capture_default_str();
    command->add_option("--pgu", options.pgu, "PGU resolution that the grids fill")
        ->type_name("WxH")
        ->capture_default_str();
    command->add_option("--grid", options.grid, "Grid points, columns x rows")
        ->type_name("CxR")
        ->capture_default_str();
    command->add_option("--sections", options.sections, "Number of sections")
        ->type_name("N")
        ->capture_default_str();
    command->add_option("--card-size", options.cardSize, "Test card size")
        ->type_name("WxH")
        ->capture_default_str();
    AddForceOption(*command, options.force);
    AddVerbosityOptions(*command, options.verbosity);
    return command;
}

void RunMakeSampleCommand(const MakeSampleOptions& options) {
    const Messages messages(options.verbosity);
    SampleSettings settings;
    Dimensions card;
    // Malformed sizes are usage errors, as for the options of the other subcommands.
    try {
        settings.pgu = ParsePguOption(options.pgu);
        // Each side may be 2 to 1024 points: 33x17 passes, 1x17 does not, as a single column
        // encloses no grid cell.
        settings.grid = ParseDimensions(options.grid, "--grid", 2, 1024, "33x17");
        card = ParseDimensions(options.cardSize, "--card-size", 16, 8192, "640x384");
    } catch (const ToolError& error) {
        // Keeps the parser's message and changes only the type of the error.
        throw UsageError(error.what());
    }
    if (options.sections < 1 || options.sections > 1000) {
        throw UsageError("--sections " + std::to_string(options.sections) +
                         ": give from 1 to 1000 sections.");
    }
    settings.sections = options.sections;

    const std::filesystem::path warpingPath = PathOfText(options.warping);
    const std::filesystem::path cardPath = PathOfText(options.testCard);
    // The same path, or two paths to one existing file.
    const auto warpingIdentity = IdentityOf(warpingPath);
    // The normalised comparison works for files that do not exist yet: out/./a.png equals
    // out/a.png. The identities catch links to one file. The first identity is tested on its own
    // so that two missing files, both without an identity, do not count as the same one.
    if (warpingPath.lexically_normal() == cardPath.lexically_normal() ||
        (warpingIdentity && warpingIdentity == IdentityOf(cardPath))) {
        throw ToolError("--warping and --test-card name the same file " + options.warping +
                        "; give two files.");
    }
    if (FormatOfFileName(cardPath) != ImageFormat::Png) {
        throw UsageError("--test-card " + options.testCard + ": give a name ending in .png.");
    }
    // The command has no input files, so the list of files to protect stays empty.
    const ReadFiles nothingRead;
    CheckOutputFile(warpingPath, nothingRead, options.force);
    // Both paths are checked before either is written; a refused test card therefore does not
    // leave a new warping file behind.
    CheckOutputFile(cardPath, nothingRead, options.force);

    const qor::WarpingData data = MakeSampleWarping(settings);
    // Handed to FormatWarpingText with the data, so the settings that shaped the sample are passed
    // along in readable form.
    const std::string description =
        "Synthetic head-up display sample made by qorwarp make-sample: PGU " +
        std::to_string(settings.pgu.width) + " x " + std::to_string(settings.pgu.height) +
        ", grid " + std::to_string(settings.grid.width) + " x " +
        std::to_string(settings.grid.height) + ", " + std::to_string(settings.sections) +
        " sections";
    const std::string text = FormatWarpingText(data, description);
    const std::vector<std::uint8_t> cardBytes = EncodePng(MakeTestCard(card));
    WriteFileBytes(warpingPath, std::vector<std::uint8_t>(text.begin(), text.end()));
    WriteFileBytes(cardPath, cardBytes);
    messages.Info(
        "wrote the warping file " + options.warping + " (" + std::to_string(settings.sections) +
        " sections, grid " + std::to_string(settings.grid.width) + " x " +
        std::to_string(settings.grid.height) + ", PGU " + std::to_string(settings.pgu.width) +
        " x " + std::to_string(settings.pgu.height) + ")");
    messages.Info("wrote the test card " + options.testCard + " (" + std::to_string(card.width) +
                  " x " + std::to_string(card.height) + ")");
}

} // namespace qorwarp
