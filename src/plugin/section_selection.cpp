/*
 * Moves the selected section only when a new height or rotation has arrived. The new-value bit in
 * a slot's flags marks a value that no successful search has used yet, and both slots are read
 * before anything changes.
 */
#include "plugin/section_selection.h"

#include "QORPlugin.h"
#include "warping/section_search.h"

#include <optional>

namespace qor {
namespace {

std::optional<double> NewValue(const ParameterSlot* slot) {
    if (slot == nullptr || (slot->flags & kNewValueBit) == 0) {
        return std::nullopt;
    }
    return *static_cast<const double*>(slot->data);
}

} // namespace

std::uint32_t SelectSection(PluginState& state) {
    ParameterSlot* height = FindSlot(state.DoubleParameters, kDriverHeight);
    ParameterSlot* rotation = FindSlot(state.DoubleParameters, kRotationMirror);
    const std::uint32_t heightFlags = height != nullptr ? height->flags : 0u;
    const std::uint32_t rotationFlags = rotation != nullptr ? rotation->flags : 0u;
    if (heightFlags == 0 && rotationFlags == 0) {
        return QOR_STATUS_MISSING_INPUT_PARAMETERS;
    }
    const std::optional<double> newHeight = NewValue(height);
    const std::optional<double> newRotation = NewValue(rotation);
    // Some value was set earlier but none is new, so the present selection stands and no search is
    // made.
    if (!newHeight && !newRotation) {
        return 0;
    }
    const SectionSearchResult found = SearchSection(state.Warping, newHeight, newRotation);
    if (found.status != 0) {
        return found.status;
    }
    // Reached only on success: after a failed search the bits stay set, so the next call searches
    // again.
    state.SelectedSection = found.section;
    if (newHeight) {
        height->flags &= ~kNewValueBit;
    }
    if (newRotation) {
        rotation->flags &= ~kNewValueBit;
    }
    return 0;
}

} // namespace qor
