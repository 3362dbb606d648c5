#pragma once

#include "common/size_option.h"
#include "host/plugin_host.h"
#include "images/image.h"
#include "warping_files/warping_file.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qorwarp {

// The plug-in ready for warps through one warping file into one PGU resolution: the library loaded
// once, the file loaded into it once (and read by the tool's own reader for the section labels),
// the PGU resolution and the output image set once. Between warps a caller changes only what
// changes: the section's height and rotation, or the input image.
class WarpSession {
  public:
    // Throws ToolError with the plug-in's message and advice when the library, the algorithm or
    // the file is refused.
    WarpSession(const std::optional<std::string>& plugin, const std::string& warping,
                Dimensions pgu, const std::string& algorithm);

    const qor::WarpingData& Warping() const { return file_.read.data; }
    const std::string& AlgorithmName() const { return algorithmName_; }
    Dimensions Pgu() const { return pgu_; }

    // Gives the plug-in a new height and/or rotation for its next selection and returns the section
    // it will choose, found by the plug-in's own search on the same data. Throws ToolError when
    // neither is given or when the two pick different sections.
    std::uint32_t ChooseSection(std::optional<double> driverHeight,
                                std::optional<double> mirrorRotation);

    // The plug-in reads the input at each warp: `rgb` must stay alive and keep its size while it
    // is in use. Throws ToolError for an empty image or one of 2^32 bytes or more.
    void SetInput(Image& rgb, const std::string& name);

    // One Run into the output image; returns the time of Run alone in milliseconds.
    double Warp(const std::string& what);

    const Image& Output() const { return output_; }

  private:
    PluginHost plugin_;
    WarpingFile file_;
    Dimensions pgu_;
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

// The index of an algorithm named in any letter case in the plug-in's catalogue; throws ToolError
// listing the names otherwise.
std::int32_t AlgorithmIndex(const PluginHost& plugin, const std::string& wanted);

// What to do about a status of the loading of a warping file, or of Run.
std::string LoadAdvice(std::int32_t status, const WarpingFile* file);
std::string RunAdvice(std::int32_t status);

// "section 2 of 5: mirror rotation 0 deg, driver height 1200 mm".
std::string SectionText(const qor::WarpingData& data, std::uint32_t section);

} // namespace qorwarp
