#pragma once

#include "common/messages.h"
#include "warping/warping_data.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qorwarp {

// Which section of a warping file a command uses: the one the plug-in chooses for the driver's eye
// height and the mirror rotation (either or both), or one given by its index.
struct SectionChoice {
    std::optional<double> driverHeight;
    std::optional<double> mirrorRotation;
    std::optional<std::uint32_t> index;
};

// Throws UsageError when nothing chooses a section (an index only where indexAllowed), when an
// index comes with a height or rotation, or when a height or rotation is not a finite number: the
// plug-in is never asked with values it would refuse.
void CheckSectionChoice(const SectionChoice& choice, bool indexAllowed);

struct ChosenSection {
    std::uint32_t index = 0;
    std::vector<std::string> warnings; // values outside the range of the file's labels
};

// The section the plug-in uses for these values (the same search on the same data), or the one of
// the index. Throws ToolError when the file has no sections, the index is beyond them, or the
// height and the rotation are nearest to different sections.
ChosenSection ChooseSection(const qor::WarpingData& data, const SectionChoice& choice);

// ChooseSection with its warnings told to the user; the index of the section.
std::uint32_t ChooseSectionAndWarn(const qor::WarpingData& data, const SectionChoice& choice,
                                   const Messages& messages);

// "section 2 of 5: mirror rotation 0 deg, driver height 1200 mm".
std::string DescribeSection(const qor::WarpingData& data, std::uint32_t section);

} // namespace qorwarp
