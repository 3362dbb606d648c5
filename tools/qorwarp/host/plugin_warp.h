#pragma once

#include "common/messages.h"
#include "common/section_choice.h"
#include "common/warp_choice.h"
#include "host/plugin_host.h"
#include "images/image.h"
#include "warping_files/warping_file.h"

#include <cstdint>
#include <string>

namespace qorwarp {

// The plug-in loaded and set up for one warp choice, as a host application drives it: the warping
// file loaded, the PGU resolution and the driver height and mirror rotation set once; then any
// number of images warped. The warping file is read and the section chosen by the tool first, so
// that a choice the plug-in would refuse gets the tool's message and the plug-in prints nothing.
class PluginWarp {
  public:
    // Throws UsageError for a missing or non-finite height and rotation, ToolError when the file,
    // the plug-in or the algorithm cannot be used. Warnings go to messages.
    PluginWarp(const WarpChoice& choice, const Messages& messages);

    // The same with the warping file of the choice read already (ReadUsableWarpingFile) and the
    // section choice checked (CheckSectionChoice), for a command that needed the file before.
    PluginWarp(const WarpChoice& choice, WarpingFile file, const Messages& messages);

    const qor::WarpingData& Data() const { return file_.read.data; }
    std::uint32_t Section() const { return section_; }
    const std::string& AlgorithmName() const { return algorithmName_; }
    const std::filesystem::path& PluginPath() const { return pluginPath_; }

    // The RGB image warped into an RGB image of the PGU resolution. Throws ToolError naming the
    // source when the image has no pixels or is too large for the plug-in.
    const Image& Warp(const Image& rgb, const std::string& source);

    // Another section for the following warps, chosen as the constructor chooses (the plug-in
    // searches again at the next Run); the section of the index is not possible.
    void ChooseSection(const SectionChoice& section, const Messages& messages);

    // The input image of the following Runs: the plug-in reads it at each Run, so it must stay
    // alive with its size until another is set. Throws as Warp does.
    void SetInput(const Image& rgb, const std::string& source);

    // One Run on the input set last (its pixels may have changed since), into Output().
    const Image& Run(const std::string& source);
    const Image& Output() const { return output_; }

  private:
    void SetSectionValues(const SectionChoice& section);

    WarpingFile file_;
    std::uint32_t section_ = 0;
    std::filesystem::path pluginPath_;
    PluginHost plugin_;
    std::int32_t algorithm_ = 0;
    std::string algorithmName_;
    std::uint32_t pguWidth_ = 0;
    std::uint32_t pguHeight_ = 0;
    std::uint32_t inputWidth_ = 0;
    std::uint32_t inputHeight_ = 0;
    double driverHeight_ = 0.0;
    double mirrorRotation_ = 0.0;
    Image output_;
};

} // namespace qorwarp
