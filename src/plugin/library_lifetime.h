#pragma once

namespace qor {

// What the platform's load and unload callbacks run: create the state and build it; clear it and
// destroy it. Neither lets an exception out; a creation or a build that runs out of memory stays
// undone or incomplete, for Init to do again.
void OnLibraryLoad() noexcept;
void OnLibraryUnload() noexcept;

} // namespace qor
