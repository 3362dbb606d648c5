/*
 * Pins how a section is chosen from a driver height, a mirror rotation or both. SearchSection
 * takes the height before the rotation; a value given as nullopt takes no part. Each given value
 * looks for its nearest label by itself, and when both are given they must arrive at the same
 * index, or the status reports a mismatch.
 */
#include "QORPlugin.h"
#include "warping/section_search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qor {
namespace {

// Sections labelled (rotation, height) = (1, 10), (1, 20), (2, 10), (2, 20).
WarpingData FourSections() {
    WarpingData data;
    data.SectionCount = 4;
    data.MirrorRotations = {1, 1, 2, 2};
    data.DriverHeights = {10, 20, 10, 20};
    return data;
}

TEST(SectionSearch, BothValuesMustAgreeOnTheSection) {
    const WarpingData data = FourSections();
    // The nearest rotation is first reached at index 2, the nearest height at index 0.
    EXPECT_EQ(QOR_STATUS_HEIGHT_ROTATION_MISMATCH, SearchSection(data, 10.0, 2.0).status);
    const SectionSearchResult agreed = SearchSection(data, 10.0, 1.0);
    EXPECT_EQ(0u, agreed.status);
    EXPECT_EQ(0u, agreed.section);
}

TEST(SectionSearch, OneValueAloneChoosesTheSection) {
    const WarpingData data = FourSections();
    EXPECT_EQ(1u, SearchSection(data, 19.0, std::nullopt).section);
    EXPECT_EQ(2u, SearchSection(data, std::nullopt, 2.2).section);
}

TEST(SectionSearch, TiesGoToTheLowerIndexInSinglePrecision) {
    WarpingData data;
    data.SectionCount = 3;
    data.DriverHeights = {0.0f, 2.0f, 1.0f};
    data.MirrorRotations = {0, 0, 0};
    // 0.5 is equally far from the heights 0 and 1, at indices 0 and 2, so the lower index wins.
    EXPECT_EQ(0u, SearchSection(data, 0.5, std::nullopt).section);
    // 1.50000001 becomes 1.5 as a float: sections 1 and 2 are then equally near.
    EXPECT_EQ(1u, SearchSection(data, 1.50000001, std::nullopt).section);
}

TEST(SectionSearch, ValuesThatFindNothingGive255) {
    const WarpingData data = FourSections();
    // NaN and the infinities give no finite distance to a label, and 1e39 lies beyond the largest
    // float, about 3.4e38.
    const double nothing[] = {std::nan(""), std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(), 1e39};
    for (double value : nothing) {
        EXPECT_EQ(kNoSectionFound, SearchSection(data, value, std::nullopt).section) << value;
        // The rotation finds section 0 while the height finds none, which counts as disagreement.
        EXPECT_EQ(QOR_STATUS_HEIGHT_ROTATION_MISMATCH, SearchSection(data, value, 1.0).status);
    }
    // A distance equal to the largest float never wins either.
    WarpingData far;
    far.SectionCount = 1;
    far.DriverHeights = {std::numeric_limits<float>::max()};
    EXPECT_EQ(kNoSectionFound, SearchSection(far, 0.0, std::nullopt).section);
}

TEST(SectionSearch, ReadsNoEntryBeyondTheLists) {
    WarpingData emptied = FourSections();
    emptied.MirrorRotations.clear();
    emptied.DriverHeights.clear();
    // SectionCount still says 4, so the search must respect the lengths of the lists as well. Both
    // values then find nothing, which counts as agreement: status 0 alone does not promise a
    // section, and a caller must compare the index with kNoSectionFound too.
    EXPECT_EQ(kNoSectionFound, SearchSection(emptied, 10.0, 1.0).section);
    EXPECT_EQ(0u, SearchSection(emptied, 10.0, 1.0).status);
}

} // namespace
} // namespace qor
