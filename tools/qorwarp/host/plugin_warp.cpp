/*
 * Drives the plug-in through one warp setup. The tool first reads the warping file and picks the
 * section itself, then loads the plug-in and gives it the file's path, the PGU size, the height
 * and rotation, and the buffer for the result. Each warp sets an input image and runs the chosen
 * algorithm, which writes into that same buffer; the object therefore has to outlive the use of
 * any image it returns.
 */
#include "host/plugin_warp.h"

#include "common/text_format.h"
#include "common/tool_error.h"
#include "host/plugin_location.h"
#include "host/qor_text.h"

#include <cstdio>
#include <utility>

namespace qorwarp {
namespace {

WarpingFile ReadChosenWarpingFile(const WarpChoice& choice) {
    // Checked before the file is read, so that a command line in error is reported first. An index
    // is refused, since the plug-in is given a height and a rotation, not a section number.
    CheckSectionChoice(choice.section, false);
    return ReadUsableWarpingFile(choice.warping);
}

// Finds the catalogue index that Run takes. The plug-in's names are lowered before the comparison
// but wanted is not, so it must arrive in lower case: "nearest" matches a name "Nearest", while
// "Nearest" would match nothing. The names passed over are gathered for the error message.
std::int32_t AlgorithmIndex(const PluginHost& plugin, const std::string& wanted) {
    const std::vector<std::string> names = plugin.AlgorithmNames();
    std::string known;
    for (std::size_t index = 0; index < names.size(); ++index) {
        const std::string lower = Lowercase(names[index]);
        if (lower == wanted) {
            return static_cast<std::int32_t>(index);
        }
        known += (known.empty() ? "" : ", ") + lower;
    }
    throw ToolError("the plug-in has no algorithm '" + wanted + "'; give --algorithm " + known +
                    ".");
}

} // namespace

PluginWarp::PluginWarp(const WarpChoice& choice, const Messages& messages)
    : PluginWarp(choice, ReadChosenWarpingFile(choice), messages) {}

// Members are initialised in the order the class declares them, whatever the order here, and
// several need earlier ones: the section needs the file, the plug-in its path, the algorithm the
// plug-in, and the output the PGU size. Moving a field in the class can break this. The order also
// makes a bad section choice fail before the library is loaded.
PluginWarp::PluginWarp(const WarpChoice& choice, WarpingFile file, const Messages& messages)
    : file_(std::move(file)),
      section_(ChooseSectionAndWarn(file_.read.data, choice.section, messages)),
      pluginPath_(choice.plugin ? PathOfText(*choice.plugin) : DefaultPluginPath()),
      plugin_(pluginPath_), algorithm_(AlgorithmIndex(plugin_, choice.algorithm)),
      algorithmName_(plugin_.AlgorithmNames()[static_cast<std::size_t>(algorithm_)]),
      pguWidth_(choice.pgu.width), pguHeight_(choice.pgu.height),
      driverHeight_(choice.section.driverHeight.value_or(0.0)),
      mirrorRotation_(choice.section.mirrorRotation.value_or(0.0)), output_{pguWidth_,
                                                                            pguHeight_,
                                                                            3,
                                                                            {}} {
    const PluginFunctions& qor = plugin_.Functions();
    // Kept in a named variable because the setter receives a pointer into it. It takes an array of
    // texts, hence the address of the pointer and a count of 1.
    const QorText warpingPath = ToQorText(choice.warping);
    const QORChar* warpingPathData = warpingPath.c_str();
    plugin_.Check(qor.SetDataString(QOR_TEXT("WarpingDataPath"), 1, &warpingPathData),
                  "the plug-in cannot load the warping file " + choice.warping,
                  "Check that the file is readable.");
    plugin_.Check(qor.SetDataUnsignedInt(QOR_TEXT("PGUHorizontalResolution"), 1, &pguWidth_),
                  "cannot set the PGU width", "");
    plugin_.Check(qor.SetDataUnsignedInt(QOR_TEXT("PGUVerticalResolution"), 1, &pguHeight_),
                  "cannot set the PGU height", "");
    SetSectionValues(choice.section);
    // Sized before its address is handed over, as a later resize could move the pixels away from
    // the pointer the plug-in writes through. A PGU of 800x480 takes 1,152,000 bytes.
    output_.pixels.resize(std::size_t{pguWidth_} * pguHeight_ * 3);
    // The count is passed in 32 bits, so the cast relies on a PGU within the limit that
    // ParsePguOption enforces.
    plugin_.Check(qor.SetDataUnsignedChar(QOR_TEXT("OutputImage"),
                                          static_cast<std::uint32_t>(output_.pixels.size()),
                                          output_.pixels.data()),
                  "cannot set the output image", "");
}

void PluginWarp::SetSectionValues(const SectionChoice& section) {
    const PluginFunctions& qor = plugin_.Functions();
    if (section.driverHeight) {
        // Copied into a member first, so that the address passed on does not depend on how long
        // the caller's choice lives.
        driverHeight_ = *section.driverHeight;
        plugin_.Check(qor.SetDataDouble(QOR_TEXT("DriverHeight"), 1, &driverHeight_),
                      "cannot set the driver height", "");
    }
    if (section.mirrorRotation) {
        mirrorRotation_ = *section.mirrorRotation;
        plugin_.Check(qor.SetDataDouble(QOR_TEXT("RotationMirror"), 1, &mirrorRotation_),
                      "cannot set the mirror rotation", "");
    }
}

void PluginWarp::ChooseSection(const SectionChoice& section, const Messages& messages) {
    CheckSectionChoice(section, false);
    // If this throws, section_ and the values in the plug-in are still those of the previous
    // choice.
    section_ = ChooseSectionAndWarn(Data(), section, messages);
    SetSectionValues(section);
}

// The result refers to the one output image, which the next warp overwrites; copy it to keep it.
const Image& PluginWarp::Warp(const Image& rgb, const std::string& source) {
    SetInput(rgb, source);
    return Run(source);
}

void PluginWarp::SetInput(const Image& rgb, const std::string& source) {
    // Computed in 64 bits and tested before anything is set, so a refused image leaves the
    // previous input in place. A side of 0 gives 0 bytes; 40000 x 40000 gives 4,800,000,000, above
    // the limit of 4,294,967,295.
    const std::uint64_t inputBytes = std::uint64_t{rgb.width} * rgb.height * 3;
    if (inputBytes == 0 || inputBytes > 0xFFFFFFFFu) {
        throw ToolError(source + " is " + std::to_string(rgb.width) + " x " +
                        std::to_string(rgb.height) +
                        " pixels; the plug-in takes images of at least 1 x 1 pixel and below "
                        "2^32 bytes (3 x width x height).");
    }
    const PluginFunctions& qor = plugin_.Functions();
    // The size is copied into members while the pixels stay with the caller. The byte count comes
    // from width and height, so the pixel buffer must really hold that many.
    inputWidth_ = rgb.width;
    inputHeight_ = rgb.height;
    // The plug-in only reads the input image; its setter takes every buffer as writable.
    plugin_.Check(qor.SetDataUnsignedChar(QOR_TEXT("InputImage"),
                                          static_cast<std::uint32_t>(inputBytes),
                                          const_cast<std::uint8_t*>(rgb.pixels.data())),
                  "cannot set the input image", "");
    plugin_.Check(
        qor.SetDataUnsignedInt(QOR_TEXT("InputImageHorizontalResolution"), 1, &inputWidth_),
        "cannot set the input width", "");
    plugin_.Check(
        qor.SetDataUnsignedInt(QOR_TEXT("InputImageVerticalResolution"), 1, &inputHeight_),
        "cannot set the input height", "");
}

const Image& PluginWarp::Run(const std::string& source) {
    std::fflush(stdout); // the plug-in's console lines go to the same stream
    const std::int32_t status = plugin_.Functions().Run(algorithm_);
    // Only a failed allocation gets advice, because a smaller PGU is something the user can try.
    plugin_.Check(status, "the warp of " + source + " failed",
                  status == QOR_STATUS_WARP_ALLOCATION_ERROR
                      ? "Not enough memory for this PGU; try a smaller --pgu."
                      : "");
    return output_;
}

} // namespace qorwarp
