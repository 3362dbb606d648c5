#include "commands/make_sample_command.h"

#include "common/text_format.h"
#include "common/tool_error.h"
#include "images/image_file.h"
#include "pictures/test_card.h"
#include "warping_files/sample_warping.h"

#include <cstdio>

namespace qorwarp {

void RunMakeSampleCommand(const MakeSampleOptions& options) {
    SampleSettings settings;
    settings.pgu = ParsePguOption(options.pgu);
    settings.grid = ParseDimensions(options.grid, "--grid", 2, 1024, "33x17");
    if (options.sections < 1 || options.sections > 1000) {
        throw ToolError("--sections " + std::to_string(options.sections) +
                        ": give from 1 to 1000 sections.");
    }
    settings.sections = options.sections;
    const Dimensions card = ParseDimensions(options.cardSize, "--card-size", 16, 8192, "640x384");

    const qor::WarpingData data = MakeSampleWarping(settings);
    const std::string description =
        "Synthetic head-up display sample made by qorwarp make-sample: PGU " +
        std::to_string(settings.pgu.width) + " x " + std::to_string(settings.pgu.height) +
        ", grid " + std::to_string(settings.grid.width) + " x " +
        std::to_string(settings.grid.height) + ", " + std::to_string(settings.sections) +
        " sections";
    const std::string text = FormatWarpingText(data, description);
    WriteFileBytes(PathOfText(options.warping),
                   std::vector<std::uint8_t>(text.begin(), text.end()));
    WritePngFile(PathOfText(options.testCard), MakeTestCard(card));
    std::printf("wrote the warping file %s (%u sections, grid %u x %u, PGU %u x %u)\n",
                options.warping.c_str(), settings.sections, settings.grid.width,
                settings.grid.height, settings.pgu.width, settings.pgu.height);
    std::printf("wrote the test card %s (%u x %u)\n", options.testCard.c_str(), card.width,
                card.height);
}

} // namespace qorwarp
