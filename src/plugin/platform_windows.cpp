// The Windows entry callback and wide-path opening.
#include "plugin/library_lifetime.h"
#include "plugin/platform.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <share.h>
#include <stdio.h>

// Runs under the loader lock: the build on process attach and the clear on process detach, nothing
// for threads, and TRUE for every reason. Neither callback lets an exception out.
extern "C" BOOL WINAPI DllMain(HINSTANCE /*instance*/, DWORD reason, LPVOID /*reserved*/) {
    if (reason == DLL_PROCESS_ATTACH) {
        qor::OnLibraryLoad();
    } else if (reason == DLL_PROCESS_DETACH) {
        qor::OnLibraryUnload();
    }
    return TRUE;
}

namespace qor {

std::FILE* OpenFileForReading(const WideChar* path) {
    // Bytes as they are (the reader folds CR LF itself, as on every system), shared with other
    // readers and writers. A directory does not open.
    return _wfsopen(path, L"rb", _SH_DENYNO);
}

} // namespace qor
