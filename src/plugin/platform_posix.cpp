// Load hooks and path conversion for systems other than Windows.
#include "plugin/library_lifetime.h"
#include "plugin/platform.h"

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

// UTF-16 to UTF-8; false for an unpaired surrogate.
bool ToUtf8(const WideChar* path, std::string& utf8) {
    for (const WideChar* p = path; *p != 0; ++p) {
        std::uint32_t code = *p;
        if (code >= 0xD800 && code <= 0xDBFF) {
            const std::uint32_t low = p[1];
            if (low < 0xDC00 || low > 0xDFFF) {
                return false;
            }
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            ++p;
        } else if (code >= 0xDC00 && code <= 0xDFFF) {
            return false;
        }
        if (code < 0x80) {
            utf8 += static_cast<char>(code);
        } else if (code < 0x800) {
            utf8 += static_cast<char>(0xC0 | (code >> 6));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            utf8 += static_cast<char>(0xE0 | (code >> 12));
            utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            utf8 += static_cast<char>(0xF0 | (code >> 18));
            utf8 += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return true;
}

} // namespace

std::FILE* OpenFileForReading(const WideChar* path) {
    std::string utf8;
    if (!ToUtf8(path, utf8)) {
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
