/*
 * Keeps a single PluginState in a static buffer and tracks whether it exists through one pointer.
 * Creation constructs the record in place and destruction runs its destructor by hand, while
 * building and clearing only change the contents of a record passed in.
 */
#include "plugin/plugin_state.h"

#include <new>

namespace qor {
namespace {

alignas(PluginState) unsigned char stateStorage[sizeof(PluginState)];
PluginState* state = nullptr;

} // namespace

bool CreatePluginState() noexcept {
    if (state != nullptr) {
        return true;
    }
    try {
#ifdef QOR_FAILING_STATE_CREATIONS
        // Test builds only: the first creations fail, as on a standard library whose empty
        // containers allocate when memory has run out.
        static int failures = 0;
        if (failures < QOR_FAILING_STATE_CREATIONS) {
            ++failures;
            throw std::bad_alloc();
        }
#endif
        // The pointer is assigned only after the constructor returns, so a throw leaves it null
        // and a later call starts afresh.
        state = new (stateStorage) PluginState();
    } catch (...) {
        return false;
    }
    return true;
}

void DestroyPluginState() noexcept {
    if (state != nullptr) {
        state->~PluginState();
        state = nullptr;
    }
}

PluginState* ExistingState() noexcept {
    return state;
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
    // The temporary takes over the old entries and destroys them at the end of this statement.
    AlgorithmCatalogue().swap(s.Algorithms);
    ClearWarpingData(s.Warping);
    s.Frames.Forget();
}

} // namespace qor
