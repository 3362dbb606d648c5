#pragma once

#include "common/size_option.h"
#include "warping/warping_data.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qorwarp {

// The labels of one section and the range of its grid values.
struct SectionSummary {
    std::uint32_t index = 0;
    float mirrorRotation = 0.0f;
    float driverHeight = 0.0f;
    std::uint32_t horizontalMin = 0;
    std::uint32_t horizontalMax = 0;
    std::uint32_t verticalMin = 0;
    std::uint32_t verticalMax = 0;
};

std::vector<SectionSummary> SummarizeSections(const qor::WarpingData& data);

enum class FindingKind {
    NoSections,     // nothing to warp with
    GridTooSmall,   // fewer than 2 columns or rows: Run refuses the warp
    BeyondPgu,      // grid values beyond the PGU: samples there are dropped
    Folded,         // a grid row or column turns back: the picture overlaps itself
    DuplicateLabel, // two sections with one (rotation, height): the later is never chosen
    SearchMismatch, // the height and rotation searches pick different sections: Run returns 12
};

struct Finding {
    FindingKind kind;
    std::optional<std::uint32_t> section;
    std::string message;
};

const char* FindingName(FindingKind kind);

// What will hurt a warp with this data; the PGU check only when a PGU is given.
std::vector<Finding> FindWarpProblems(const qor::WarpingData& data,
                                      const std::optional<Dimensions>& pgu);

} // namespace qorwarp
