#include "commands/warp_command.h"

#include "common/size_option.h"
#include "common/text_format.h"
#include "common/tool_error.h"
#include "host/plugin_host.h"
#include "host/plugin_location.h"
#include "host/qor_text.h"
#include "images/image.h"
#include "images/image_file.h"
#include "warping/section_search.h"
#include "warping_files/warping_file.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <set>

namespace qorwarp {
namespace {

struct WarpJob {
    std::filesystem::path input;
    std::filesystem::path output;
};

struct WarpPlan {
    std::vector<WarpJob> jobs;
    bool intoFolder = false;
};

bool IsImageFileName(const std::filesystem::path& path) {
    std::string extension = PathText(path.extension());
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".png" || extension == ".ppm" || extension == ".pgm";
}

// One job per image; several images (or a folder) go into the output folder under their own names
// with the extension .png.
WarpPlan PlanJobs(const WarpOptions& options) {
    std::vector<std::filesystem::path> inputs;
    bool folderGiven = false;
    for (const std::string& inputText : options.inputs) {
        const std::filesystem::path input = PathOfText(inputText);
        std::error_code error;
        if (std::filesystem::is_directory(input, error)) {
            folderGiven = true;
            std::vector<std::filesystem::path> found;
            for (const auto& entry : std::filesystem::directory_iterator(input, error)) {
                if (entry.is_regular_file(error) && IsImageFileName(entry.path())) {
                    found.push_back(entry.path());
                }
            }
            if (found.empty()) {
                throw ToolError("the folder " + inputText +
                                " holds no .png, .ppm or .pgm image; give images or another "
                                "folder with --input.");
            }
            std::sort(found.begin(), found.end());
            inputs.insert(inputs.end(), found.begin(), found.end());
        } else if (std::filesystem::exists(input, error)) {
            inputs.emplace_back(input);
        } else {
            throw ToolError("the input image " + inputText +
                            " does not exist; check the path given with --input.");
        }
    }
    std::error_code error;
    const bool several = inputs.size() > 1 || folderGiven;
    const std::filesystem::path output = PathOfText(options.output);
    WarpPlan plan;
    if (!several && !std::filesystem::is_directory(output, error)) {
        plan.jobs.push_back({inputs.front(), output});
        if (output.has_parent_path()) {
            std::filesystem::create_directories(output.parent_path(), error);
        }
        return plan;
    }
    plan.intoFolder = true;
    if (std::filesystem::exists(output, error) && !std::filesystem::is_directory(output, error)) {
        throw ToolError("several images are warped into a folder, but " + options.output +
                        " is a file; give a folder with --output.");
    }
    std::set<std::filesystem::path> written;
    for (const std::filesystem::path& input : inputs) {
        std::filesystem::path target = output / input.filename();
        target.replace_extension(".png");
        if (!written.insert(target).second) {
            throw ToolError("two inputs would both be written to " + PathText(target) +
                            "; rename one of them.");
        }
        plan.jobs.push_back({input, target});
    }
    return plan;
}

std::int32_t AlgorithmIndex(const PluginHost& plugin, const std::string& wanted) {
    const std::vector<std::string> names = plugin.AlgorithmNames();
    std::string known;
    for (std::size_t index = 0; index < names.size(); ++index) {
        std::string lower = names[index];
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (lower == wanted) {
            return static_cast<std::int32_t>(index);
        }
        known += (known.empty() ? "" : ", ") + lower;
    }
    throw ToolError("the plug-in has no algorithm '" + wanted + "'; give --algorithm " + known +
                    ".");
}

std::string LoadAdvice(std::int32_t status, const WarpingFile* file) {
    switch (status) {
    case QOR_STATUS_CANNOT_LOAD_WARPING_FILE:
        if (file != nullptr && file->read.status != 0) {
            return "At " + DescribeReadProblem(*file) + ". Correct the file there.";
        }
        return "Check the path given with --warping and that the file is readable.";
    case QOR_STATUS_UNKNOWN_WARPING_FILE_VERSION:
        return "The first line must be one of the six header lines, such as \"" +
               std::string(qor::kWarpingFileHeaders[4]) + "\"; see `qorwarp inspect FILE`.";
    case QOR_STATUS_CPU_ALLOCATION_ERROR:
        return "The file is too large for the memory available.";
    default:
        return "";
    }
}

std::string RunAdvice(std::int32_t status) {
    switch (status) {
    case QOR_STATUS_MISSING_INPUT_PARAMETERS:
        return "Give --height MM or --rotation DEG (or both).";
    case QOR_STATUS_HEIGHT_ROTATION_MISMATCH:
        return "The nearest height and the nearest rotation belong to different sections: give "
               "the labels of one section (`qorwarp inspect FILE` lists them), or only one of "
               "--height and --rotation.";
    case QOR_STATUS_SECTION_INDEX_OUT_OF_BOUNDS:
        return "The values match no loaded section; check the file's sections with `qorwarp "
               "inspect FILE`.";
    case QOR_STATUS_EMPTY_OR_INCONSISTENT_DATA:
        return "Check --pgu and the input image size (3 x width x height must stay below 2^32) "
               "and that the grid has at least 2 x 2 points.";
    case QOR_STATUS_WARP_ALLOCATION_ERROR:
    case QOR_STATUS_CPU_ALLOCATION_ERROR:
        return "Not enough memory for this PGU; try a smaller --pgu.";
    default:
        return "";
    }
}

std::string SectionText(const qor::WarpingData& data, std::uint32_t section) {
    if (section >= data.SectionCount) {
        return "section " + std::to_string(section) + " (no such section in the file)";
    }
    return "section " + std::to_string(section) + " of " + std::to_string(data.SectionCount) +
           ": mirror rotation " + FormatFloat(data.MirrorRotations[section]) +
           " deg, driver height " + FormatFloat(data.DriverHeights[section]) + " mm";
}

} // namespace

void RunWarpCommand(const WarpOptions& options) {
    const Dimensions pgu = ParsePguOption(options.pgu);
    const WarpPlan plan = PlanJobs(options);
    const std::vector<WarpJob>& jobs = plan.jobs;
    const bool several = plan.intoFolder;
    if (several) {
        std::error_code error;
        std::filesystem::create_directories(PathOfText(options.output), error);
        if (error) {
            throw ToolError("cannot create the output folder " + options.output + ": " +
                            error.message() + ".");
        }
    }

    const PluginHost plugin(options.plugin ? PathOfText(*options.plugin) : DefaultPluginPath());
    const PluginFunctions& qor = plugin.Functions();
    const std::int32_t algorithm = AlgorithmIndex(plugin, options.algorithm);
    const std::string algorithmName = plugin.AlgorithmNames()[static_cast<std::size_t>(algorithm)];

    const QorText warpingPath = ToQorText(options.warping);
    const QORChar* warpingPathData = warpingPath.c_str();
    const std::int32_t loadStatus =
        qor.SetDataString(QOR_TEXT("WarpingDataPath"), 1, &warpingPathData);
    std::optional<WarpingFile> file;
    try {
        file = ReadWarpingFileAt(PathOfText(options.warping));
    } catch (const ToolError&) {
        // The plug-in's status below says that the file cannot be opened.
    }
    plugin.Check(loadStatus, "cannot load the warping file " + options.warping,
                 LoadAdvice(loadStatus, file ? &*file : nullptr));
    if (!file || file->read.status != 0) {
        throw ToolError("the warping file " + options.warping +
                        " changed while it was read; try again.");
    }
    const qor::WarpingData& warping = file->read.data;

    const std::uint32_t pguWidth = pgu.width;
    const std::uint32_t pguHeight = pgu.height;
    plugin.Check(qor.SetDataUnsignedInt(QOR_TEXT("PGUHorizontalResolution"), 1, &pguWidth),
                 "cannot set the PGU width", "");
    plugin.Check(qor.SetDataUnsignedInt(QOR_TEXT("PGUVerticalResolution"), 1, &pguHeight),
                 "cannot set the PGU height", "");
    const double driverHeight = options.driverHeight.value_or(0.0);
    const double mirrorRotation = options.mirrorRotation.value_or(0.0);
    if (options.driverHeight) {
        plugin.Check(qor.SetDataDouble(QOR_TEXT("DriverHeight"), 1, &driverHeight),
                     "cannot set the driver height", "");
    }
    if (options.mirrorRotation) {
        plugin.Check(qor.SetDataDouble(QOR_TEXT("RotationMirror"), 1, &mirrorRotation),
                     "cannot set the mirror rotation", "");
    }

    std::printf("warping file %s: %s, grid %u x %u\n", options.warping.c_str(),
                CountOf(warping.SectionCount, "section").c_str(), warping.GridColumns,
                warping.GridRows);
    const auto startAll = std::chrono::steady_clock::now();
    Image output{pgu.width, pgu.height, 3, {}};
    output.pixels.resize(std::size_t{pgu.width} * pgu.height * 3);
    for (std::size_t index = 0; index < jobs.size(); ++index) {
        const WarpJob& job = jobs[index];
        Image input = ToRgb(ReadImageFile(job.input));
        const std::uint64_t inputBytes = std::uint64_t{input.width} * input.height * 3;
        if (inputBytes == 0 || inputBytes > 0xFFFFFFFFu) {
            throw ToolError("the input image " + PathText(job.input) + " is " +
                            std::to_string(input.width) + " x " + std::to_string(input.height) +
                            " pixels; give an image of at least 1 x 1 and below 2^32 bytes.");
        }
        const std::uint32_t inputWidth = input.width;
        const std::uint32_t inputHeight = input.height;
        plugin.Check(qor.SetDataUnsignedChar(QOR_TEXT("InputImage"),
                                             static_cast<std::uint32_t>(inputBytes),
                                             input.pixels.data()),
                     "cannot set the input image", "");
        plugin.Check(
            qor.SetDataUnsignedInt(QOR_TEXT("InputImageHorizontalResolution"), 1, &inputWidth),
            "cannot set the input width", "");
        plugin.Check(
            qor.SetDataUnsignedInt(QOR_TEXT("InputImageVerticalResolution"), 1, &inputHeight),
            "cannot set the input height", "");
        plugin.Check(qor.SetDataUnsignedChar(QOR_TEXT("OutputImage"),
                                             static_cast<std::uint32_t>(output.pixels.size()),
                                             output.pixels.data()),
                     "cannot set the output image",
                     RunAdvice(QOR_STATUS_EMPTY_OR_INCONSISTENT_DATA));

        std::fflush(stdout); // the plug-in prints its own error line on the same stream
        const auto start = std::chrono::steady_clock::now();
        const std::int32_t status = qor.Run(algorithm);
        const auto end = std::chrono::steady_clock::now();
        plugin.Check(status, "the warp of " + PathText(job.input) + " failed", RunAdvice(status));
        const double milliseconds = std::chrono::duration<double, std::milli>(end - start).count();
        if (index == 0) {
            // The plug-in does not tell its choice; the same search on the same data finds it.
            const qor::SectionSearchResult chosen =
                qor::SearchSection(warping, options.driverHeight, options.mirrorRotation);
            std::printf("chosen %s\n", SectionText(warping, chosen.section).c_str());
        }
        WritePngFile(job.output, output);
        if (several) {
            std::printf("[%zu/%zu] %s -> %s (%u x %u), %s\n", index + 1, jobs.size(),
                        PathText(job.input).c_str(), PathText(job.output).c_str(), inputWidth,
                        inputHeight, FormatMilliseconds(milliseconds).c_str());
        } else {
            std::printf("warped %s (%u x %u) to %u x %u with %s in %s\n",
                        PathText(job.input).c_str(), inputWidth, inputHeight, pgu.width, pgu.height,
                        algorithmName.c_str(), FormatMilliseconds(milliseconds).c_str());
            std::printf("wrote %s\n", PathText(job.output).c_str());
        }
        std::fflush(stdout);
    }
    if (several) {
        const double total =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - startAll)
                .count();
        std::printf("warped %s into %s in %s\n", CountOf(jobs.size(), "image").c_str(),
                    options.output.c_str(), FormatMilliseconds(total).c_str());
    }
}

} // namespace qorwarp
