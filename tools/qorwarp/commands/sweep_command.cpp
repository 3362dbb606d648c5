/*
 * Registers the sweep subcommand and runs it: a list of steps is made from the file's sections or
 * from the values given, and one plug-in warps the same input once per step. Each result is kept
 * in a tile, from which a background thread writes the PNG and the contact sheet is made at the
 * end. The tiles are thus shared between threads: they must neither move nor change until Finish
 * has returned. Output paths are all checked before the input image is read or the folder is made.
 */
#include "commands/sweep_command.h"

#include "common/command_options.h"
#include "common/elapsed_time.h"
#include "common/output_files.h"
#include "common/text_format.h"
#include "common/tool_error.h"
#include "host/plugin_warp.h"
#include "images/image_file.h"
#include "pictures/contact_sheet.h"
#include "warping/section_search.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <future>
#include <optional>
#include <set>
#include <thread>
#include <utility>

namespace qorwarp {
namespace {

constexpr std::uint32_t kTileWidth = 200;
const char* const kContactSheetName = "contact-sheet.png";

// One warp of the sweep: the values given to the plug-in and the image it is written to.
struct SweepStep {
    // Steps made from sections set both the height and the rotation; steps made from given values
    // set one of them.
    SectionChoice section;
    std::filesystem::path output;
    std::string given; // the value given, for the tile's label; empty for a section's labels
};

// Values that differ only beyond float precision, such as 0.1 and 0.10000000001, give the same
// text and so the same file name; ValueSteps refuses such a pair.
std::string LabelText(double value) {
    return FormatFloat(static_cast<float>(value));
}

// Every section by its own labels; a section that its labels do not choose (a duplicate label, or
// a height and a rotation nearest to different sections) is left out with a warning.
std::vector<SweepStep> SectionSteps(const qor::WarpingData& data,
                                    const std::filesystem::path& folder, const Messages& messages) {
    std::vector<SweepStep> steps;
    for (std::uint32_t section = 0; section < data.SectionCount; ++section) {
        const double height = data.DriverHeights[section];
        const double rotation = data.MirrorRotations[section];
        // Each section's own labels are searched for, and the section is kept only when the search
        // leads back to it. If sections 2 and 3 have equal labels, both searches give one answer,
        // so at most one of them stays.
        const qor::SectionSearchResult chosen = qor::SearchSection(data, height, rotation);
        if (chosen.status != 0 || chosen.section != section) {
            messages.Warning("section " + std::to_string(section) + " (height " +
                             LabelText(height) + " mm, rotation " + LabelText(rotation) +
                             " deg) is left out: its labels choose " +
                             (chosen.status != 0 ? std::string("no section (status 12)")
                                                 : "section " + std::to_string(chosen.section)) +
                             ".");
            continue;
        }
        steps.push_back({{height, rotation, std::nullopt},
                         folder / PathOfText("height" + LabelText(height) + "_rotation" +
                                             LabelText(rotation) + ".png"),
                         ""});
    }
    return steps;
}

// One warp per value given, named after the value, since two values may choose one section.
std::vector<SweepStep> ValueSteps(const std::vector<double>& values, bool heights,
                                  const std::filesystem::path& folder) {
    std::vector<SweepStep> steps;
    std::set<std::filesystem::path> names;
    for (const double value : values) {
        // The conditional below yields the member itself, not a copy, so the assignment sets the
        // height or the rotation and leaves the other at its default.
        SweepStep step;
        (heights ? step.section.driverHeight : step.section.mirrorRotation) = value;
        CheckSectionChoice(step.section, false);
        step.output =
            folder / PathOfText((heights ? "height" : "rotation") + LabelText(value) + ".png");
        step.given = "AT " + LabelText(value) + (heights ? " MM" : " DEG");
        // Paths are compared rather than values: two values that print alike would have their
        // images written to one file, perhaps at the same time.
        if (!names.insert(step.output).second) {
            throw UsageError(std::string(heights ? "--height " : "--rotation ") + LabelText(value) +
                             " is given twice.");
        }
        steps.push_back(step);
    }
    return steps;
}

// Encoding a PNG takes longer than the warp: the images are encoded and written on other threads
// while the plug-in (on this thread alone) warps the next ones.
class BackgroundWrites {
  public:
    // Leaves one thread for the warping and allows 1 to 8 writes at once: 32 hardware threads are
    // clamped to 9 and give 8, 8 give 7, and 0, which means unknown, gives 1.
    BackgroundWrites()
        : most_(std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 9) - 1) {}

    // The image must stay alive and unchanged until Finish.
    void Write(const std::filesystem::path& path, const Image& image) {
        // When the queue is full this waits for the oldest write, even if a later one is done. get
        // also rethrows that write's failure, so a sweep can stop here before Finish.
        if (pending_.size() >= most_) {
            pending_.front().get();
            pending_.pop_front();
        }
        // launch::async forces a separate thread; the default policy could put the work off until
        // get. The path is copied into the task, the image only referenced.
        pending_.push_back(
            std::async(std::launch::async, [path, &image] { WritePngFile(path, image); }));
    }

    // Waits for every write; throws the first failure.
    void Finish() {
        while (!pending_.empty()) {
            std::future<void> write = std::move(pending_.front());
            pending_.pop_front();
            write.get();
        }
    }

  private:
    std::size_t most_;
    // A future from std::async waits for its task when it is destroyed, so even after an exception
    // this queue does not go away before the running writes end.
    std::deque<std::future<void>> pending_;
};

} // namespace

CLI::App* AddSweepCommand(CLI::App& app, SweepOptions& options) {
    CLI::App* command = app.add_subcommand(
        "sweep", "Warp one image through every section (or at the heights or rotations given) "
                 "into a folder, with a contact sheet.");
    AddWarpingOption(*command, options.choice.warping, false);
    command
        ->add_option("-i,--input", options.input,
                     "Input image (PNG, JPEG or binary PPM/PGM), - for standard input")
        ->type_name("IMAGE")
        ->required();
    command
        ->add_option("-o,--output", options.output,
                     "Output folder of the images and contact-sheet.png (made if missing)")
        ->type_name("FOLDER")
        ->required();
    AddPguOption(*command, options.choice.pgu);
    CLI::Option* heights =
        command
            ->add_option("--height", options.driverHeights,
                         "Driver's eye heights in mm to warp at, instead of every section")
            ->type_name("MM");
    command
        ->add_option("--rotation", options.mirrorRotations,
                     "Mirror rotations in degrees to warp at, instead of every section")
        ->type_name("DEG")
        ->excludes(heights);
    AddAlgorithmOption(*command, options.choice.algorithm);
    AddPluginOption(*command, options.choice.plugin);
    AddForceOption(*command, options.force);
    AddVerbosityOptions(*command, options.verbosity);
    return command;
}

void RunSweepCommand(const SweepOptions& options) {
    const auto startAll = std::chrono::steady_clock::now();
    const Messages messages(options.verbosity);
    const std::filesystem::path folder = PathOfText(options.output);
    std::vector<SweepStep> steps;
    std::optional<WarpingFile> file; // read first only where its sections are the steps
    std::string stepNoun = "section";
    if (!options.driverHeights.empty()) {
        steps = ValueSteps(options.driverHeights, true, folder);
        stepNoun = "height";
    } else if (!options.mirrorRotations.empty()) {
        steps = ValueSteps(options.mirrorRotations, false, folder);
        stepNoun = "rotation";
    } else {
        file = ReadUsableWarpingFile(options.choice.warping);
        steps = SectionSteps(file->read.data, folder, messages);
        // The first step is used below to set up the plug-in, so the list must not be empty. The
        // other two branches start from lists that hold at least one value.
        if (steps.empty()) {
            throw ToolError("no section of " + options.choice.warping +
                            " can be chosen by its labels.");
        }
    }
    ReadFiles reads;
    reads.Add(PathOfText(options.choice.warping));
    reads.Add(PathOfText(options.input));
    for (const SweepStep& step : steps) {
        CheckOutputFile(step.output, reads, options.force);
    }
    const std::filesystem::path sheet = folder / kContactSheetName;
    CheckOutputFile(sheet, reads, options.force);

    const Image input = ToRgb(ReadImageArgument(options.input));
    // The section in the options is not used by a sweep, so the plug-in is set up with the first
    // step's; ChooseSection then sets the section in each round.
    WarpChoice first = options.choice;
    first.section = steps.front().section;
    // A file already read is handed over instead of being read again. It is moved from, so its
    // data is reached through the warp from here on; the steps hold their own label values.
    PluginWarp warp =
        file ? PluginWarp(first, std::move(*file), messages) : PluginWarp(first, messages);
    const qor::WarpingData& data = warp.Data();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        throw ToolError("cannot make the output folder " + options.output + ": " + error.message() +
                        ".");
    }

    warp.SetInput(input, options.input);
    double warpMilliseconds = 0.0;
    std::vector<ContactTile> tiles;
    tiles.reserve(steps.size()); // the images stay in place while they are written
    // Declared after tiles and so destroyed before them: if an exception leaves the loop, the
    // running writes end while their images still exist.
    BackgroundWrites writes;
    for (std::size_t index = 0; index < steps.size(); ++index) {
        const SweepStep& step = steps[index];
        warp.ChooseSection(step.section, messages);
        const auto start = std::chrono::steady_clock::now();
        const Image& warped = warp.Run(options.input);
        const double milliseconds = MillisecondsSince(start);
        warpMilliseconds += milliseconds;
        const std::uint32_t section = warp.Section();
        std::vector<std::string> label = {
            "SECTION " + std::to_string(section),
            "HEIGHT " + FormatFloat(data.DriverHeights[section]) + " MM",
            "ROTATION " + FormatFloat(data.MirrorRotations[section]) + " DEG"};
        // The value given goes first, since the section's own labels may differ from it: for
        // --height 1210 the tile shows 1210 and, below it, the height of the section that was
        // chosen.
        if (!step.given.empty()) {
            label.insert(label.begin(), step.given);
        }
        tiles.push_back({warped, std::move(label)});
        writes.Write(step.output, tiles.back().image);
        messages.Info("[" + std::to_string(index + 1) + "/" + std::to_string(steps.size()) + "] " +
                      DescribeSection(data, section) + " -> " + PathText(step.output) + ", " +
                      FormatMilliseconds(milliseconds));
    }
    // The last writes may still be running while the sheet is made. Finish comes before the
    // closing messages, so they appear only when every image is written; a failed write throws and
    // they are not shown.
    WritePngFile(sheet, MakeContactSheet(tiles, kTileWidth));
    writes.Finish();
    messages.Info("wrote " + PathText(sheet));
    // Covers the whole command, with reading and set-up. The encoding of the images on other
    // threads adds to "the rest" only as far as this thread had to wait for it.
    const double total = MillisecondsSince(startAll);
    messages.Info("swept " + CountOf(steps.size(), stepNoun) + " at " +
                  std::to_string(options.choice.pgu.width) + " x " +
                  std::to_string(options.choice.pgu.height) + " with " + warp.AlgorithmName() +
                  " in " + FormatMilliseconds(total) + ": warps " +
                  FormatMilliseconds(warpMilliseconds) + ", the rest " +
                  FormatMilliseconds(total - warpMilliseconds));
}

} // namespace qorwarp
