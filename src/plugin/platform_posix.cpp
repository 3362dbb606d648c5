// Load hooks and path conversion for systems other than Windows.
#include "plugin/library_lifetime.h"
#include "plugin/platform.h"

#include "QORPluginLoader.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <string>
#include <sys/stat.h>

#ifdef __GLIBCXX__
namespace __gnu_cxx {
void __freeres();
}
#endif

namespace qor {
namespace {

// The C++ runtime keeps a pool for exceptions thrown while memory runs out. When that runtime is
// linked into this library, the pool must be given back on unload, or every unload of the plug-in
// leaks it; a runtime shared with the host is left alone.
void ReleaseLinkedInRuntime() {
#ifdef __GLIBCXX__
    Dl_info runtime{};
    Dl_info library{};
    if (dladdr(reinterpret_cast<void*>(&__gnu_cxx::__freeres), &runtime) != 0 &&
        dladdr(reinterpret_cast<void*>(&ReleaseLinkedInRuntime), &library) != 0 &&
        runtime.dli_fbase == library.dli_fbase) {
        __gnu_cxx::__freeres();
    }
#endif
}

__attribute__((constructor)) void LibraryLoaded() {
    // The runtime's per-thread exception record lives in this library's thread-local storage, which
    // the system allocates on first use: take it now for the loading thread, so that an exception
    // thrown there once memory has run out (Init's build, a load) needs no memory to be caught.
    abi::__cxa_eh_globals* volatile exceptionRecord = abi::__cxa_get_globals();
    static_cast<void>(exceptionRecord);
    OnLibraryLoad();
}
__attribute__((destructor)) void LibraryUnloaded() {
    OnLibraryUnload();
    ReleaseLinkedInRuntime();
}

} // namespace

std::FILE* OpenFileForReading(const WideChar* path) {
    // The path's UTF-8 bytes, by the conversion hosts use; a path with an unpaired surrogate names
    // no file.
    std::string utf8;
    if (!QORTextToUtf8String(path, QOR_NUL_TERMINATED, utf8)) {
        return nullptr;
    }
    std::FILE* file = std::fopen(utf8.c_str(), "rb");
    if (file == nullptr) {
        return nullptr;
    }
    // A directory opens here but cannot be read as a file.
    struct stat status {};
    if (fstat(fileno(file), &status) != 0 || S_ISDIR(status.st_mode)) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

} // namespace qor
