/*
 * Registers the warp subcommand and runs it: the input arguments become a plan of jobs, the
 * outputs are checked, and one plug-in then reads, warps, encodes and writes job after job. The
 * plan settles early whether the output is one image or a folder, and this choice also decides the
 * file names, the messages and what a failure does. Planning and checking come before the output
 * folder is made and the plug-in is loaded, so a wrong command line fails with nothing written.
 */
#include "commands/warp_command.h"

#include "common/command_options.h"
#include "common/elapsed_time.h"
#include "common/output_files.h"
#include "common/text_format.h"
#include "common/tool_error.h"
#include "host/plugin_location.h"
#include "host/plugin_warp.h"
#include "images/image.h"
#include "images/image_file.h"
#include "images/image_format.h"

#include <chrono>
#include <cstdio>
#include <set>

namespace qorwarp {
namespace {

struct WarpJob {
    std::filesystem::path input;  // empty for standard input
    std::filesystem::path output; // empty for standard output
    // ReadInput and WriteOutput choose the standard streams by the empty paths, not by these
    // names, so a file that is called "standard input" is still read as a file.
    std::string inputName;
    std::string outputName;
};

struct WarpPlan {
    std::vector<WarpJob> jobs;
    std::vector<std::string> skipped; // files of input folders that are no images, with why
    // True for several inputs, for an input folder and for an output folder that exists. It also
    // decides whether a failing image ends the command or is only reported.
    bool intoFolder = false;
    ImageFormat format = ImageFormat::Png;
};

// Only text for messages: FormatOfFileName decides what is read, so the two have to be kept in
// step.
const char* const kReadExtensions = ".png, .ppm, .pgm, .jpg and .jpeg";

// Returns the images directly in the folder and adds the other entries to skipped. If the folder
// cannot be opened, the iterator starts at its end, the loop does not run and the error is thrown
// after it.
std::vector<std::filesystem::path> FolderImages(const std::filesystem::path& folder,
                                                std::vector<std::string>& skipped) {
    std::vector<std::filesystem::path> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = PathText(entry.path());
        if (entry.is_directory(error)) {
            skipped.push_back(name + ": a folder (folders are not searched)");
        } else if (!FormatOfFileName(entry.path())) {
            skipped.push_back(name + std::string(": not an image type qorwarp reads (") +
                              kReadExtensions + ")");
        } else {
            found.push_back(entry.path());
        }
    }
    if (error) {
        throw ToolError("cannot list the folder " + PathText(folder) + ": " + error.message() +
                        ".");
    }
    // The order of a directory listing is unspecified; sorting gives the same job numbers on each
    // run.
    std::sort(found.begin(), found.end());
    // skipped is shared by the input folders, so this also sorts in the entries of earlier ones.
    // found holds this folder alone, and the folders themselves stay in the order given.
    std::sort(skipped.begin(), skipped.end());
    return found;
}

// For a folder or standard output --format decides, with PNG as the default. For a single file the
// extension decides, and --format may only agree with it: png with out.ppm is refused. An unknown
// word is refused in both cases.
ImageFormat OutputFormat(const WarpOptions& options, bool intoFolder) {
    std::optional<ImageFormat> named;
    if (options.format) {
        named = FormatOfWord(*options.format);
        if (!named) {
            throw UsageError("--format " + *options.format + ": give png, ppm, pgm, jpg or jpeg.");
        }
    }
    if (intoFolder || options.output == kStandardStream) {
        return named.value_or(ImageFormat::Png);
    }
    // A single image with an output folder that does not exist yet also ends up here: "-o results"
    // has no extension to tell the type, so it is refused rather than made into a folder.
    const std::optional<ImageFormat> byName = FormatOfFileName(PathOfText(options.output));
    if (!byName) {
        throw UsageError(
            "--output " + options.output +
            ": give a name ending in .png, .ppm, .pgm, .jpg or .jpeg (the type follows "
            "the extension), or a folder.");
    }
    if (named && *named != *byName) {
        throw UsageError("--format " + *options.format + " and the extension of --output " +
                         options.output + " name different types; give one of them.");
    }
    return *byName;
}

// One job per image; several images (or a folder) go into the output folder under their own names
// with the extension of the output type.
WarpPlan PlanJobs(const WarpOptions& options) {
    WarpPlan plan;
    std::vector<std::filesystem::path> inputs;
    bool folderGiven = false;
    bool standardInput = false;
    for (const std::string& inputText : options.inputs) {
        if (inputText == kStandardStream) {
            standardInput = true;
            continue;
        }
        const std::filesystem::path input = PathOfText(inputText);
        std::error_code error;
        // The error code is not looked at: a path that cannot be examined counts as no folder and
        // goes on as a file. The overload that takes it does not throw for a missing path.
        if (std::filesystem::is_directory(input, error)) {
            folderGiven = true;
            const std::vector<std::filesystem::path> found = FolderImages(input, plan.skipped);
            // One folder without images ends the whole command, even when other inputs are usable.
            if (found.empty()) {
                throw ToolError("the folder " + inputText + " holds no image qorwarp reads (" +
                                kReadExtensions + "); give images or another folder with -i.");
            }
            inputs.insert(inputs.end(), found.begin(), found.end());
        } else {
            inputs.emplace_back(input); // a missing file fails as its job
        }
    }
    // A folder counts as several even when it holds one image, so its output is a folder as well.
    // "a.png" alone gives 1 > 1, which is false; "a.png" with "-" gives 2 > 1 and is refused
    // below.
    const bool several = inputs.size() + (standardInput ? 1 : 0) > 1 || folderGiven;
    if (standardInput && several) {
        throw UsageError("-i - (standard input) takes one image; give it alone.");
    }
    if (options.output == kStandardStream) {
        if (several) {
            throw UsageError("-o - (standard output) takes one image; give one input, or a folder "
                             "with -o.");
        }
    }
    const std::filesystem::path output = PathOfText(options.output);
    std::error_code error;
    plan.intoFolder = options.output != kStandardStream &&
                      (several || std::filesystem::is_directory(output, error));
    plan.format = OutputFormat(options, plan.intoFolder);
    if (!plan.intoFolder) {
        WarpJob job;
        // several is false here, so there is either standard input or exactly one path. front()
        // relies on --input being a required option.
        job.input = standardInput ? std::filesystem::path() : inputs.front();
        job.inputName = standardInput ? "standard input" : PathText(job.input);
        if (options.output != kStandardStream) {
            job.output = output;
        }
        job.outputName = options.output == kStandardStream ? "standard output" : options.output;
        plan.jobs.push_back(job);
        return plan;
    }
    // A path that does not exist passes: RunWarpCommand makes the folder after the checks.
    if (std::filesystem::exists(output, error) && !std::filesystem::is_directory(output, error)) {
        throw ToolError("several images are warped into a folder, but " + options.output +
                        " is a file; give a folder with -o.");
    }
    std::set<std::filesystem::path> written;
    for (const std::filesystem::path& input : inputs) {
        std::filesystem::path target = output / input.filename();
        target.replace_extension(std::string(".") + FormatWord(plan.format));
        // Inputs from different folders, or of different types, can meet in one name: with PNG
        // output, a.jpg and a.png both become a.png in the output folder. The second insert fails,
        // and the command ends before the first image could be overwritten.
        if (!written.insert(target).second) {
            throw ToolError("two inputs would both be written to " + PathText(target) +
                            "; rename one of them.");
        }
        plan.jobs.push_back({input, target, PathText(input), PathText(target)});
    }
    return plan;
}

// Every output checked against every file read before anything is written.
void CheckOutputs(const WarpOptions& options, const WarpPlan& plan) {
    ReadFiles reads;
    reads.Add(PathOfText(options.choice.warping));
    // The plug-in is a file that is read too, so it is listed for the check, whether named by an
    // option or found at the default path.
    reads.Add(options.choice.plugin ? PathOfText(*options.choice.plugin) : DefaultPluginPath());
    // All inputs are collected before the first output is checked, since the output of the first
    // job may be the input of a later one.
    for (const WarpJob& job : plan.jobs) {
        if (!job.input.empty()) {
            reads.Add(job.input);
        }
    }
    for (const WarpJob& job : plan.jobs) {
        if (!job.output.empty()) {
            CheckOutputFile(job.output, reads, options.force);
        }
    }
}

Image ReadInput(const WarpJob& job) {
    if (job.input.empty()) {
        return DecodeImage(ReadStandardInput(), job.inputName);
    }
    return ReadImageFile(job.input);
}

void WriteOutput(const WarpJob& job, const std::vector<std::uint8_t>& bytes) {
    if (job.output.empty()) {
        WriteStandardOutput(bytes);
    } else {
        WriteWholeFile(job.output, bytes);
    }
}

} // namespace

CLI::App* AddWarpCommand(CLI::App& app, WarpOptions& options) {
    CLI::App* command =
        app.add_subcommand("warp", "Warp images through the plug-in into images of the PGU size.");
    AddWarpChoiceOptions(*command, options.choice);
    command
        ->add_option("-i,--input", options.inputs,
                     "Input image (PNG, JPEG or binary PPM/PGM), several, a folder of them, or - "
                     "for standard input")
        ->type_name("IMAGE")
        ->required();
    command
        ->add_option(
            "-o,--output", options.output,
            "Output image (.png, .ppm, .pgm, .jpg, .jpeg), a folder for several images, or "
            "- for standard output")
        ->type_name("PATH")
        ->required();
    // Kept as plain text: the parser accepts whatever word is given, and OutputFormat refuses an
    // unknown one. Left empty, it means that the option was not given.
    command
        ->add_option("--format", options.format,
                     "Output type for - and for folders: png (the default), ppm, pgm, jpg or jpeg")
        ->type_name("TYPE");
    // The range is checked while parsing. Its empty description keeps CLI11's own range text out
    // of the help, where the limits are already stated.
    command->add_option("--quality", options.quality, "JPEG quality, 1 to 100")
        ->check(CLI::Range(1, 100).description(""))
        ->type_name("Q")
        ->capture_default_str();
    AddForceOption(*command, options.force);
    AddVerbosityOptions(*command, options.verbosity);
    return command;
}

int RunWarpCommand(const WarpOptions& options) {
    CheckSectionChoice(options.choice.section, false);
    const Messages messages(options.verbosity);
    const WarpPlan plan = PlanJobs(options);
    CheckOutputs(options, plan);
    for (const std::string& skipped : plan.skipped) {
        messages.Info("skipped " + skipped);
    }
    if (plan.intoFolder) {
        std::error_code error;
        // A folder that already exists is no error here; missing parent folders are made as well.
        std::filesystem::create_directories(PathOfText(options.output), error);
        if (error) {
            throw ToolError("cannot create the output folder " + options.output + ": " +
                            error.message() + ".");
        }
    }

    PluginWarp warp(options.choice, messages);
    const qor::WarpingData& data = warp.Data();
    messages.Info("warping file " + options.choice.warping + ": " +
                  CountOf(data.SectionCount, "section") + ", grid " +
                  std::to_string(data.GridColumns) + " x " + std::to_string(data.GridRows));
    messages.Info("chosen " + DescribeSection(data, warp.Section()));
    messages.Detail(
        "plug-in " + PathText(warp.PluginPath()) + ", algorithm " + warp.AlgorithmName() +
        ", PGU " + std::to_string(options.choice.pgu.width) + " x " +
        std::to_string(options.choice.pgu.height) + ", output type " + FormatWord(plan.format) +
        (plan.format == ImageFormat::Jpeg ? " at quality " + std::to_string(options.quality)
                                          : std::string()));

    // Started after the plug-in is loaded, so the time of a batch covers only its images.
    const auto startAll = std::chrono::steady_clock::now();
    std::vector<std::string> failures;
    const std::size_t count = plan.jobs.size();
    for (std::size_t index = 0; index < count; ++index) {
        const WarpJob& job = plan.jobs[index];
        const std::string step =
            "[" + std::to_string(index + 1) + "/" + std::to_string(count) + "] ";
        // Each job has its own try, so that one unreadable image does not end a batch. Only
        // ToolError is caught; other exceptions leave the function.
        try {
            const Image read = ReadInput(job);
            messages.Detail(step + "read " + job.inputName + ": " + std::to_string(read.width) +
                            " x " + std::to_string(read.height) + ", " +
                            CountOf(read.channels, "channel"));
            const Image input = ToRgb(read);
            // Times the warp alone, without reading, converting, encoding or writing.
            const auto start = std::chrono::steady_clock::now();
            const Image& output = warp.Warp(input, "the input image " + job.inputName);
            const double milliseconds = MillisecondsSince(start);
            // The image is encoded in memory before the output is opened, so a failed encoding
            // leaves an existing file as it was.
            const std::vector<std::uint8_t> bytes =
                EncodeImage(output, plan.format, options.quality);
            WriteOutput(job, bytes);
            messages.Detail(step + "wrote " + CountOf(bytes.size(), "byte") + " to " +
                            job.outputName);
            const std::string size =
                std::to_string(input.width) + " x " + std::to_string(input.height);
            if (plan.intoFolder) {
                messages.Info(step + job.inputName + " -> " + job.outputName + " (" + size + "), " +
                              FormatMilliseconds(milliseconds));
            } else {
                messages.Info("warped " + job.inputName + " (" + size + ") to " +
                              std::to_string(output.width) + " x " + std::to_string(output.height) +
                              " with " + warp.AlgorithmName() + " in " +
                              FormatMilliseconds(milliseconds));
                messages.Info("wrote " + job.outputName);
            }
        } catch (const ToolError& error) {
            // For a single image the same exception goes on to the caller, and nothing is printed
            // here.
            if (!plan.intoFolder) {
                throw;
            }
            // Written straight to stderr rather than through messages, so the verbosity does not
            // hide it.
            std::fprintf(stderr, "%sqorwarp: error: %s\n", step.c_str(), error.what());
            failures.push_back(PathText(job.input.filename()) + ": " + error.what());
        }
    }
    // A single image that failed has already left by the exception, so reaching this point means
    // success.
    if (!plan.intoFolder) {
        return 0;
    }
    if (failures.empty()) {
        messages.Info("warped " + CountOf(count, "image") + " into " + options.output + " in " +
                      FormatMilliseconds(MillisecondsSince(startAll)));
        return 0;
    }
    // With 5 images and 2 failures this starts "warped 3 of 5" and then names both files with
    // their errors, separated by semicolons.
    std::string summary = "warped " + std::to_string(count - failures.size()) + " of " +
                          CountOf(count, "image") + "; failed: ";
    for (std::size_t i = 0; i < failures.size(); ++i) {
        summary += (i == 0 ? "" : "; ") + failures[i];
    }
    // The summary of a batch with failures is shown even when quiet: it is the error.
    std::fprintf(stderr, "qorwarp: error: %s\n", summary.c_str());
    return 1;
}

} // namespace qorwarp
