#include "plugin/library_lifetime.h"

#include "plugin/plugin_state.h"

namespace qor {

void OnLibraryLoad() noexcept {
    CreatePluginState();
    try {
        BuildPluginState(State());
    } catch (...) {
        // Nothing can be reported while the system loads the library; Init builds again.
    }
}

void OnLibraryUnload() noexcept {
    ClearPluginState(State());
    DestroyPluginState();
}

} // namespace qor
