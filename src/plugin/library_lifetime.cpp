#include "plugin/library_lifetime.h"

#include "plugin/plugin_state.h"

namespace qor {

void OnLibraryLoad() noexcept {
    // Nothing can be reported while the system loads the library; Init creates and builds again.
    if (!CreatePluginState()) {
        return;
    }
    try {
        BuildPluginState(*ExistingState());
    } catch (...) {
    }
}

void OnLibraryUnload() noexcept {
    if (PluginState* state = ExistingState()) {
        ClearPluginState(*state);
    }
    DestroyPluginState();
}

} // namespace qor
