/*
 * Turns the user's section options into one section index of a warping file. CheckSectionChoice
 * tests the options alone and needs no file, so it can run before loading; ChooseSection then
 * takes the explicit index or searches the labels for height and rotation. Values outside the
 * file's labels still choose a section but add a warning to the result. ChooseSectionAndWarn
 * passes those warnings to the messages and returns just the index.
 */
#include "common/section_choice.h"

#include "common/text_format.h"
#include "common/tool_error.h"
#include "warping/section_search.h"

#include <algorithm>
#include <cmath>

namespace qorwarp {
namespace {

// An absent value passes. "nan" and "inf" get this far because ReadNumber accepts them, and are
// refused here with the option's name.
void CheckFinite(const std::optional<double>& value, const char* option) {
    if (value && !std::isfinite(*value)) {
        throw UsageError(std::string(option) + " needs a finite number, not " +
                         std::to_string(*value) + ".");
    }
}

// A warning when the value lies outside the labels of the file's sections.
void WarnOutsideLabels(const std::vector<float>& labels, std::uint32_t count, double value,
                       const char* what, const char* unit, const std::string& used,
                       std::vector<std::string>& warnings) {
    // The shorter of the section count and the label list sets the range, so a count larger than
    // the list never reads past its end.
    const auto end =
        labels.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(count, labels.size()));
    // Without labels there is no range to compare with, and the minimum and maximum below would
    // have no element to point to.
    if (labels.begin() == end) {
        return;
    }
    const auto [lowest, highest] = std::minmax_element(labels.begin(), end);
    // The limits themselves count as inside: with labels from 600 to 700, 700 gives no warning and
    // 701 does.
    if (value < *lowest || value > *highest) {
        warnings.push_back(std::string(what) + " " + FormatFloat(static_cast<float>(value)) + " " +
                           unit + " lies outside the file's " + what + "s (" +
                           FormatFloat(*lowest) + " to " + FormatFloat(*highest) + " " + unit +
                           "); using " + used + ".");
    }
}

} // namespace

// Valid are an index alone, or a height, a rotation or both. indexAllowed changes only the wording
// when nothing was chosen; it does not refuse an index.
void CheckSectionChoice(const SectionChoice& choice, bool indexAllowed) {
    const bool byLabels = choice.driverHeight || choice.mirrorRotation;
    if (choice.index && byLabels) {
        throw UsageError("--section chooses the section by itself; give it without --height and "
                         "--rotation.");
    }
    if (!choice.index && !byLabels) {
        throw UsageError(indexAllowed
                             ? "choose the section: give --height MM and/or --rotation DEG, or "
                               "--section INDEX."
                             : "choose the section: give --height MM and/or --rotation DEG.");
    }
    CheckFinite(choice.driverHeight, "--height");
    CheckFinite(choice.mirrorRotation, "--rotation");
}

ChosenSection ChooseSection(const qor::WarpingData& data, const SectionChoice& choice) {
    // Comes before all else because the message below computes SectionCount - 1, which would wrap
    // around for an unsigned 0.
    if (data.SectionCount == 0) {
        throw ToolError("the warping file has no sections to warp with.");
    }
    ChosenSection chosen;
    if (choice.index) {
        // Indexes start at 0, so a file with 5 sections accepts 0 to 4. An explicit index skips
        // the search and gives no warnings.
        if (*choice.index >= data.SectionCount) {
            throw ToolError("--section " + std::to_string(*choice.index) + ": the file has " +
                            CountOf(data.SectionCount, "section") + "; give 0 to " +
                            std::to_string(data.SectionCount - 1) +
                            " (`qorwarp inspect -w FILE` lists them).");
        }
        chosen.index = *choice.index;
        return chosen;
    }
    const qor::SectionSearchResult found =
        qor::SearchSection(data, choice.driverHeight, choice.mirrorRotation);
    // This branch reads both values, so it relies on SearchSection returning a non-zero status
    // only when both are set. Searching each label list by itself shows the user which two
    // sections the values point to.
    if (found.status != 0) {
        const std::uint32_t byHeight = qor::FindNearestSection(
            data.DriverHeights, data.SectionCount, static_cast<float>(*choice.driverHeight));
        const std::uint32_t byRotation = qor::FindNearestSection(
            data.MirrorRotations, data.SectionCount, static_cast<float>(*choice.mirrorRotation));
        throw ToolError("the height is nearest to section " + std::to_string(byHeight) +
                        " and the rotation to section " + std::to_string(byRotation) +
                        ": give the labels of one section (`qorwarp inspect -w FILE` lists "
                        "them), or only one of --height and --rotation.");
    }
    // Guards the label lookups in DescribeSection, which index by this number.
    if (found.section >= data.SectionCount) {
        throw ToolError("no section of the warping file matches these values.");
    }
    chosen.index = found.section;
    const std::string used = DescribeSection(data, chosen.index);
    if (choice.driverHeight) {
        WarnOutsideLabels(data.DriverHeights, data.SectionCount, *choice.driverHeight,
                          "driver height", "mm", used, chosen.warnings);
    }
    if (choice.mirrorRotation) {
        WarnOutsideLabels(data.MirrorRotations, data.SectionCount, *choice.mirrorRotation,
                          "mirror rotation", "deg", used, chosen.warnings);
    }
    return chosen;
}

// The caller must pass an index that is valid in both label lists, as it is not checked here. The
// index counts from 0 but the total does not, so the last of 5 reads "section 4 of 5".
std::string DescribeSection(const qor::WarpingData& data, std::uint32_t section) {
    return "section " + std::to_string(section) + " of " + std::to_string(data.SectionCount) +
           ": mirror rotation " + FormatFloat(data.MirrorRotations[section]) +
           " deg, driver height " + FormatFloat(data.DriverHeights[section]) + " mm";
}

// Errors leave as exceptions from ChooseSection before any warning is printed.
std::uint32_t ChooseSectionAndWarn(const qor::WarpingData& data, const SectionChoice& choice,
                                   const Messages& messages) {
    const ChosenSection chosen = ChooseSection(data, choice);
    for (const std::string& warning : chosen.warnings) {
        messages.Warning(warning);
    }
    return chosen.index;
}

} // namespace qorwarp
