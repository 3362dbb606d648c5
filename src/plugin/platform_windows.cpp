// The Windows entry callback and wide-path opening.
#include "plugin/library_lifetime.h"
#include "plugin/platform.h"

#include <stdio.h>

namespace {

// The few declarations of the Windows interface used here.
using WindowsBool = int;
using WindowsDword = unsigned long;
constexpr WindowsDword kProcessDetach = 0;
constexpr WindowsDword kProcessAttach = 1;

} // namespace

extern "C" WindowsBool __stdcall DllMain(void* /*instance*/, WindowsDword reason,
                                         void* /*reserved*/) {
    if (reason == kProcessAttach) {
        qor::OnLibraryLoad();
    } else if (reason == kProcessDetach) {
        qor::OnLibraryUnload();
    }
    return 1;
}

namespace qor {

std::FILE* OpenFileForReading(const WideChar* path) {
    // Shared read access: other readers and writers are not locked out.
    return _wfsopen(path, L"rb", 0x40 /* _SH_DENYNO */);
}

} // namespace qor
