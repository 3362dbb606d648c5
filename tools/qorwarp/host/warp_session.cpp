/*
 * Prepares a warping plug-in once so that it can run many times. The constructor loads the
 * library, looks up the algorithm, has the warping file read by both the plug-in and the tool's
 * own reader, and hands over the output buffer. A caller then uses ChooseSection and SetInput, in
 * either order, before Warp, which fills the image that Output returns. Each status goes through
 * PluginHost::Check with the advice texts built here. The numbers and the output buffer passed by
 * address are session members, so they outlive the calls; the input pixels belong to the caller.
 */
#include "host/warp_session.h"

#include "common/text_format.h"
#include "common/tool_error.h"
#include "host/plugin_location.h"
#include "host/qor_text.h"
#include "warping_files/section_choice.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>

namespace qorwarp {
namespace {

// Returns a temporary, so the PluginHost is built directly in the session's member without a copy
// or move.
PluginHost OpenPlugin(const std::optional<std::string>& plugin) {
    return PluginHost(plugin ? PathOfText(*plugin) : DefaultPluginPath());
}

} // namespace

// Lowers the plug-in's names but not `wanted`, so the caller must pass it in lower case already.
// The result is the position in AlgorithmNames(), the same number that Warp passes to Run.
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
        // Names that did not match are collected on the way, so the list is complete when the loop
        // ends without a match.
        known += (known.empty() ? "" : ", ") + lower;
    }
    throw ToolError("the plug-in has no algorithm '" + wanted + "'; give --algorithm " + known +
                    ".");
}

// The constructor builds this text before Check looks at the status, so it is called after a
// successful load too and must accept any status. `file` is null when the tool's own reader could
// not open the file.
std::string LoadAdvice(std::int32_t status, const WarpingFile* file) {
    switch (status) {
    case QOR_STATUS_CANNOT_LOAD_WARPING_FILE:
        // The tool's reader recorded where it stopped, which is more use than general advice about
        // the path.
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

// Warp passes the status of Run; the constructor also passes a fixed status to reuse the size
// advice when the output image is refused.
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
    // For example, a PGU of 40000 x 40000 needs 4,800,000,000 bytes, more than the 4,294,967,296
    // of 2^32.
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
    // Checked before the arrays are indexed: with 5 sections the valid numbers are 0 to 4, and 5
    // gives the text without labels.
    if (section >= data.SectionCount) {
        return "section " + std::to_string(section) + " (no such section in the file)";
    }
    return "section " + std::to_string(section) + " of " + std::to_string(data.SectionCount) +
           ": mirror rotation " + FormatFloat(data.MirrorRotations[section]) +
           " deg, driver height " + FormatFloat(data.DriverHeights[section]) + " mm";
}

WarpSession::WarpSession(const std::optional<std::string>& plugin, const std::string& warping,
                         Dimensions pgu, const std::string& algorithm)
    : plugin_(OpenPlugin(plugin)), pgu_(pgu), pguWidth_(pgu.width), pguHeight_(pgu.height) {
    const PluginFunctions& qor = plugin_.Functions();
    // Done before the warping file is touched, so a mistyped algorithm is reported without waiting
    // for a load.
    algorithm_ = AlgorithmIndex(plugin_, algorithm);
    algorithmName_ = plugin_.AlgorithmNames()[static_cast<std::size_t>(algorithm_)];

    const QorText warpingPath = ToQorText(warping);
    const QORChar* warpingPathData = warpingPath.c_str();
    // The status is only kept here and checked after the tool has read the file itself, because
    // the advice needs that second reading to name the place of an error.
    const std::int32_t loadStatus =
        qor.SetDataString(QOR_TEXT("WarpingDataPath"), 1, &warpingPathData);
    std::optional<WarpingFile> file;
    try {
        file = ReadWarpingFileAt(PathOfText(warping));
    } catch (const ToolError&) {
        // The plug-in's status below says that the file cannot be opened.
    }
    plugin_.Check(loadStatus, "cannot load the warping file " + warping,
                  LoadAdvice(loadStatus, file ? &*file : nullptr));
    // The plug-in accepted the file but the tool's reader did not, so the two readings are taken
    // to have seen different contents. Going on would leave the session without usable section
    // labels.
    if (!file || file->read.status != 0) {
        throw ToolError("the warping file " + warping + " changed while it was read; try again.");
    }
    file_ = std::move(*file);

    plugin_.Check(qor.SetDataUnsignedInt(QOR_TEXT("PGUHorizontalResolution"), 1, &pguWidth_),
                  "cannot set the PGU width", "");
    plugin_.Check(qor.SetDataUnsignedInt(QOR_TEXT("PGUVerticalResolution"), 1, &pguHeight_),
                  "cannot set the PGU height", "");
    output_ = Image{pgu.width, pgu.height, 3, {}};
    // Sized once, before its address is handed over: a later resize could move the pixels away
    // from where the plug-in writes. A PGU of 1920 x 1080 takes 6,220,800 bytes. The
    // multiplication starts in std::size_t so that it is not done in 32 bits.
    output_.pixels.resize(std::size_t{pgu.width} * pgu.height * 3);
    plugin_.Check(qor.SetDataUnsignedChar(QOR_TEXT("OutputImage"),
                                          static_cast<std::uint32_t>(output_.pixels.size()),
                                          output_.pixels.data()),
                  "cannot set the output image", RunAdvice(QOR_STATUS_EMPTY_OR_INCONSISTENT_DATA));
}

std::uint32_t WarpSession::ChooseSection(std::optional<double> driverHeight,
                                         std::optional<double> mirrorRotation) {
    // The qualified name calls the free function; without it the member would call itself. It runs
    // before the plug-in is given anything, so when it throws, the plug-in's height and rotation
    // stay as they were.
    const std::uint32_t section = qorwarp::ChooseSection(Warping(), driverHeight, mirrorRotation);
    const PluginFunctions& qor = plugin_.Functions();
    if (driverHeight) {
        driverHeight_ = *driverHeight;
        plugin_.Check(qor.SetDataDouble(QOR_TEXT("DriverHeight"), 1, &driverHeight_),
                      "cannot set the driver height", "");
    }
    if (mirrorRotation) {
        mirrorRotation_ = *mirrorRotation;
        plugin_.Check(qor.SetDataDouble(QOR_TEXT("RotationMirror"), 1, &mirrorRotation_),
                      "cannot set the mirror rotation", "");
    }
    return section;
}

void WarpSession::SetInput(Image& rgb, const std::string& name) {
    // Counts three bytes per pixel whatever `rgb.channels` says, so the image must already be RGB,
    // as ToRgb returns it. The plug-in takes the length as a 32-bit number, hence the upper limit:
    // 40000 x 40000 pixels would need 4,800,000,000 bytes and are refused.
    const std::uint64_t inputBytes = std::uint64_t{rgb.width} * rgb.height * 3;
    if (inputBytes == 0 || inputBytes > 0xFFFFFFFFu) {
        throw ToolError("the input image " + name + " is " + std::to_string(rgb.width) + " x " +
                        std::to_string(rgb.height) +
                        " pixels; give an image of at least 1 x 1 and below 2^32 bytes.");
    }
    const PluginFunctions& qor = plugin_.Functions();
    // Copied into members because the plug-in is given their addresses.
    inputWidth_ = rgb.width;
    inputHeight_ = rgb.height;
    plugin_.Check(qor.SetDataUnsignedChar(QOR_TEXT("InputImage"),
                                          static_cast<std::uint32_t>(inputBytes),
                                          rgb.pixels.data()),
                  "cannot set the input image", "");
    plugin_.Check(
        qor.SetDataUnsignedInt(QOR_TEXT("InputImageHorizontalResolution"), 1, &inputWidth_),
        "cannot set the input width", "");
    plugin_.Check(
        qor.SetDataUnsignedInt(QOR_TEXT("InputImageVerticalResolution"), 1, &inputHeight_),
        "cannot set the input height", "");
}

double WarpSession::Warp(const std::string& what) {
    std::fflush(stdout); // the plug-in prints its own error line on the same stream
    const auto start = std::chrono::steady_clock::now();
    const std::int32_t status = plugin_.Functions().Run(algorithm_);
    // Taken before the status check, so that building messages does not count as warp time. The
    // steady clock is not affected by changes of the system time.
    const auto end = std::chrono::steady_clock::now();
    plugin_.Check(status, "the warp of " + what + " failed", RunAdvice(status));
    return std::chrono::duration<double, std::milli>(end - start).count();
}

} // namespace qorwarp
