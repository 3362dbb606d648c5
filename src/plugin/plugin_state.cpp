#include "plugin/plugin_state.h"

#include <new>

namespace qor {
namespace {

alignas(PluginState) unsigned char stateStorage[sizeof(PluginState)];
PluginState* state = nullptr;

} // namespace

void CreatePluginState() noexcept {
    // Empty maps and vectors allocate nothing, so the construction cannot fail.
    state = new (stateStorage) PluginState();
}

void DestroyPluginState() noexcept {
    state->~PluginState();
    state = nullptr;
}

PluginState& State() noexcept {
    return *state;
}

void BuildPluginState(PluginState& s) {
    FillErrorCatalogue(s.Errors);
    ResetSlots(s.UnsignedIntParameters,
               {kInputImageHorizontalResolution, kInputImageVerticalResolution,
                kPGUHorizontalResolution, kPGUVerticalResolution});
    ResetSlots(s.UnsignedCharParameters, {kOutputImage, kInputImage});
    ResetSlots(s.DoubleParameters, {kDriverHeight, kRotationMirror});
    ResetSlots(s.StringParameters, {kWarpingDataPath});
    FillAlgorithmCatalogue(s.Algorithms);
}

void ClearPluginState(PluginState& s) noexcept {
    s.DoubleParameters.clear();
    s.UnsignedIntParameters.clear();
    s.UnsignedCharParameters.clear();
    s.Errors.clear();
    s.StringParameters.clear();
    AlgorithmCatalogue().swap(s.Algorithms);
    ClearWarpingData(s.Warping);
    s.Frames.Forget();
}

} // namespace qor
