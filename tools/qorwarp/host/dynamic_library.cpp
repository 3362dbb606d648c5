/*
 * Hides the library loaders of Windows and of POSIX systems behind one untyped handle. The handle
 * from opening is what the lookup and the closing take, and a function found through it must not
 * be called once the library is unloaded.
 */
#include "host/dynamic_library.h"

#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace qorwarp {

void* OpenDynamicLibrary(const std::filesystem::path& path, std::string& error) {
#ifdef _WIN32
    HMODULE module = LoadLibraryW(path.wstring().c_str());
    if (module == nullptr) {
        error = "system error " + std::to_string(GetLastError());
    }
    return reinterpret_cast<void*>(module);
#else
    // RTLD_NOW makes an unresolved symbol fail here, where it can be reported, instead of at a
    // later call; RTLD_LOCAL keeps the library's symbols out of those loaded afterwards.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* reason = dlerror();
        error = reason != nullptr ? reason : "unknown reason";
    }
    return library;
#endif
}

LibraryFunction FindLibraryFunction(void* library, const char* name) {
#ifdef _WIN32
    return reinterpret_cast<LibraryFunction>(GetProcAddress(static_cast<HMODULE>(library), name));
#else
    return reinterpret_cast<LibraryFunction>(dlsym(library, name));
#endif
}

void CloseDynamicLibrary(void* library) {
#ifdef _WIN32
    FreeLibrary(static_cast<HMODULE>(library));
#else
    dlclose(library);
#endif
}

std::filesystem::path ExecutableDirectory() {
#ifdef _WIN32
    wchar_t buffer[32768];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, 32768);
    // A length equal to the buffer size means that the path was cut off.
    if (length == 0 || length >= 32768) {
        return {};
    }
    return std::filesystem::path(std::wstring(buffer, length)).parent_path();
#else
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path{} : program.parent_path();
#endif
}

} // namespace qorwarp
