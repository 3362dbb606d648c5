#include "commands/sweep_command.h"

#include "common/size_option.h"
#include "common/text_format.h"
#include "common/tool_error.h"
#include "host/warp_session.h"
#include "images/image_file.h"
#include "pictures/contact_sheet.h"
#include "warping/section_search.h"

#include <chrono>
#include <cstdio>
#include <set>

namespace qorwarp {
namespace {

constexpr std::uint32_t kTileWidth = 200;
const char* const kContactSheetName = "contact-sheet.png";

// One warp of the sweep: the values given to the plug-in and the section they choose.
struct SweepStep {
    std::optional<double> driverHeight;
    std::optional<double> mirrorRotation;
    std::uint32_t section = 0;
    std::filesystem::path output;
};

std::string LabelText(double value) {
    return FormatFloat(static_cast<float>(value));
}

// Every section by its own labels; a section that its labels do not choose (a duplicate label, or
// a height and a rotation nearest to different sections) is left out with a warning.
std::vector<SweepStep> SectionSteps(const qor::WarpingData& data,
                                    const std::filesystem::path& folder, bool quiet) {
    std::vector<SweepStep> steps;
    for (std::uint32_t section = 0; section < data.SectionCount; ++section) {
        const double height = data.DriverHeights[section];
        const double rotation = data.MirrorRotations[section];
        const qor::SectionSearchResult chosen = qor::SearchSection(data, height, rotation);
        if (chosen.status != 0 || chosen.section != section) {
            if (!quiet) {
                std::fprintf(stderr,
                             "qorwarp: warning: section %u (height %s mm, rotation %s deg) is "
                             "left out: its labels choose %s.\n",
                             section, LabelText(height).c_str(), LabelText(rotation).c_str(),
                             chosen.status != 0
                                 ? "no section (status 12)"
                                 : ("section " + std::to_string(chosen.section)).c_str());
            }
            continue;
        }
        steps.push_back({height, rotation, section,
                         folder / PathOfText("height" + LabelText(height) + "_rotation" +
                                             LabelText(rotation) + ".png")});
    }
    return steps;
}

// One step per value given, named after the value, since two values may choose one section.
std::vector<SweepStep> ValueSteps(const qor::WarpingData& data, const std::vector<double>& values,
                                  bool heights, const std::filesystem::path& folder) {
    std::vector<SweepStep> steps;
    std::set<std::filesystem::path> names;
    for (const double value : values) {
        SweepStep step;
        (heights ? step.driverHeight : step.mirrorRotation) = value;
        const qor::SectionSearchResult chosen =
            qor::SearchSection(data, step.driverHeight, step.mirrorRotation);
        if (chosen.section >= data.SectionCount) {
            throw ToolError(std::string(heights ? "the height " : "the rotation ") +
                            LabelText(value) +
                            " chooses no section of the file; check its "
                            "sections with `qorwarp inspect FILE`.");
        }
        step.section = chosen.section;
        step.output =
            folder / PathOfText((heights ? "height" : "rotation") + LabelText(value) + ".png");
        if (!names.insert(step.output).second) {
            throw ToolError("the value " + LabelText(value) + " is given twice.");
        }
        steps.push_back(step);
    }
    return steps;
}

void RefuseExistingFiles(const std::vector<std::filesystem::path>& paths, bool force) {
    if (force) {
        return;
    }
    for (const std::filesystem::path& path : paths) {
        std::error_code error;
        if (std::filesystem::exists(path, error)) {
            throw ToolError(PathText(path) +
                            " exists; give --force to replace it, or another folder with -o.");
        }
    }
}

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

} // namespace

CLI::App* AddSweepCommand(CLI::App& app, SweepOptions& options) {
    CLI::App* command = app.add_subcommand(
        "sweep", "Warp one image through every section of a warping file (or at the heights or "
                 "rotations given), with a contact sheet of labelled tiles.");
    command->add_option("-w,--warping", options.warping, "Warping file")->required();
    command->add_option("-i,--input", options.input, "Input image (PNG or binary PPM/PGM)")
        ->required();
    command
        ->add_option("-o,--output", options.output,
                     "Folder of the images and of contact-sheet.png (created if missing)")
        ->required();
    command->add_option("--pgu", options.pgu, "PGU resolution WIDTHxHEIGHT, such as 800x480")
        ->required();
    CLI::Option* heights = command->add_option(
        "--height", options.driverHeights, "Driver heights to sweep (mm), instead of the sections");
    command
        ->add_option("--rotation", options.mirrorRotations,
                     "Mirror rotations to sweep (degrees), instead of the sections")
        ->excludes(heights);
    command->add_option("--algorithm", options.algorithm, "nearest or bilinear")
        ->transform(CLI::IsMember({"nearest", "bilinear"}, CLI::ignore_case))
        ->capture_default_str();
    command->add_option_function<std::string>(
        "--plugin", [&options](const std::string& path) { options.plugin = path; },
        "Plug-in library (default: the one built beside qorwarp)");
    command->add_flag("-f,--force", options.force, "Replace existing images");
    command->add_flag("-q,--quiet", options.quiet, "Print errors only");
    return command;
}

void RunSweepCommand(const SweepOptions& options) {
    const auto startAll = std::chrono::steady_clock::now();
    const Dimensions pgu = ParsePguOption(options.pgu);
    Image input = ToRgb(ReadImageFile(PathOfText(options.input)));
    WarpSession session(options.plugin, options.warping, pgu, options.algorithm);
    const qor::WarpingData& data = session.Warping();
    const std::filesystem::path folder = PathOfText(options.output);

    std::vector<SweepStep> steps;
    std::string stepNoun = "section";
    if (!options.driverHeights.empty()) {
        steps = ValueSteps(data, options.driverHeights, true, folder);
        stepNoun = "height";
    } else if (!options.mirrorRotations.empty()) {
        steps = ValueSteps(data, options.mirrorRotations, false, folder);
        stepNoun = "rotation";
    } else {
        steps = SectionSteps(data, folder, options.quiet);
    }
    if (steps.empty()) {
        throw ToolError("no section of " + options.warping + " can be chosen by its labels.");
    }
    std::vector<std::filesystem::path> outputs;
    for (const SweepStep& step : steps) {
        outputs.push_back(step.output);
    }
    outputs.push_back(folder / kContactSheetName);
    RefuseExistingFiles(outputs, options.force);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        throw ToolError("cannot create the output folder " + options.output + ": " +
                        error.message() + ".");
    }

    session.SetInput(input, options.input);
    double warpMilliseconds = 0.0;
    std::vector<ContactTile> tiles;
    for (std::size_t index = 0; index < steps.size(); ++index) {
        const SweepStep& step = steps[index];
        session.ChooseSection(step.driverHeight, step.mirrorRotation);
        const double milliseconds = session.Warp(options.input);
        warpMilliseconds += milliseconds;
        WritePngFile(step.output, session.Output());
        const float height = data.DriverHeights[step.section];
        const float rotation = data.MirrorRotations[step.section];
        tiles.push_back(
            {session.Output(),
             {"SECTION " + std::to_string(step.section), "HEIGHT " + FormatFloat(height) + " MM",
              "ROTATION " + FormatFloat(rotation) + " DEG"}});
        if (!options.quiet) {
            std::fprintf(stderr, "[%zu/%zu] %s -> %s, %s\n", index + 1, steps.size(),
                         SectionText(data, step.section).c_str(), PathText(step.output).c_str(),
                         FormatMilliseconds(milliseconds).c_str());
        }
    }
    const std::filesystem::path sheet = folder / kContactSheetName;
    WritePngFile(sheet, MakeContactSheet(tiles, kTileWidth));
    if (!options.quiet) {
        const double total = MillisecondsSince(startAll);
        std::fprintf(stderr, "wrote %s\n", PathText(sheet).c_str());
        std::fprintf(stderr, "swept %s at %u x %u with %s in %s: warps %s, the rest %s\n",
                     CountOf(steps.size(), stepNoun).c_str(), pgu.width, pgu.height,
                     session.AlgorithmName().c_str(), FormatMilliseconds(total).c_str(),
                     FormatMilliseconds(warpMilliseconds).c_str(),
                     FormatMilliseconds(total - warpMilliseconds).c_str());
    }
}

} // namespace qorwarp
