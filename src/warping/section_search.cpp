/*
 * Picks a section by driver height, mirror rotation or both: each given value is matched to its
 * nearest label, and two given values must lead to the same index.
 */
#include "warping/section_search.h"

#include "QORPlugin.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qor {

std::uint32_t FindNearestSection(const std::vector<float>& labels, std::uint32_t sectionCount,
                                 float value) {
    // A label list shorter than sectionCount ends the search early, so no read passes its end.
    const auto searched =
        static_cast<std::uint32_t>(std::min<std::size_t>(sectionCount, labels.size()));
    float bestDistance = std::numeric_limits<float>::max();
    std::uint32_t bestIndex = kNoSectionFound;
    for (std::uint32_t i = 0; i < searched; ++i) {
        const float distance = std::fabs(labels[i] - value);
        // Strict, so the lowest index wins a tie; a NaN distance never passes, which can leave
        // kNoSectionFound.
        if (distance < bestDistance) {
            bestDistance = distance;
            bestIndex = i;
        }
    }
    return bestIndex;
}

SectionSearchResult SearchSection(const WarpingData& data, std::optional<double> driverHeight,
                                  std::optional<double> mirrorRotation) {
    std::uint32_t heightIndex = kNoSectionFound;
    std::uint32_t rotationIndex = kNoSectionFound;
    if (driverHeight) {
        heightIndex = FindNearestSection(data.DriverHeights, data.SectionCount,
                                         static_cast<float>(*driverHeight));
    }
    if (mirrorRotation) {
        rotationIndex = FindNearestSection(data.MirrorRotations, data.SectionCount,
                                           static_cast<float>(*mirrorRotation));
    }
    SectionSearchResult result;
    if (driverHeight && mirrorRotation) {
        // Indices are compared, not distances: height index 2 with rotation index 3 is a mismatch,
        // while two searches that both found nothing agree and yield kNoSectionFound.
        if (rotationIndex != heightIndex) {
            result.status = QOR_STATUS_HEIGHT_ROTATION_MISMATCH;
            return result;
        }
        result.section = rotationIndex;
    } else {
        result.section = rotationIndex != kNoSectionFound ? rotationIndex : heightIndex;
    }
    return result;
}

} // namespace qor
