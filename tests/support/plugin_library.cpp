#include "plugin_library.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace qor::test {
namespace {

void* OpenLibrary(const std::string& path) {
#ifdef _WIN32
    // By its wide path, as the host loads it; the path may hold non-ASCII characters.
    Text wide = ToText(path);
    std::replace(wide.begin(), wide.end(), L'/', L'\\');
    return reinterpret_cast<void*>(LoadLibraryW(wide.c_str()));
#else
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
}

void* FindFunction(void* handle, const char* name) {
#ifdef _WIN32
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
#else
    return dlsym(handle, name);
#endif
}

template <typename Function> void Bind(void* handle, const char* name, Function& function) {
    void* address = FindFunction(handle, name);
    if (address == nullptr) {
        std::fprintf(stderr, "plug-in function %s not found\n", name);
        std::abort();
    }
    function = reinterpret_cast<Function>(address);
}

} // namespace

Text ToText(std::string_view utf8) {
    Text text;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        auto c = static_cast<unsigned char>(utf8[i]);
        std::uint32_t code = c;
        if (c >= 0xE0 && i + 2 < utf8.size()) {
            code = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu) << 6) |
                   (static_cast<unsigned char>(utf8[i + 2]) & 0x3Fu);
            i += 2;
        } else if (c >= 0xC0 && i + 1 < utf8.size()) {
            code = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
            i += 1;
        }
        text.push_back(static_cast<QORChar>(code));
    }
    return text;
}

std::string FromText(const QORChar* text) {
    std::string narrow;
    for (; text != nullptr && *text != 0; ++text) {
        narrow.push_back(*text < 0x80 ? static_cast<char>(*text) : '?');
    }
    return narrow;
}

PluginLibrary LoadPluginLibrary(const std::string& path) {
    PluginLibrary library;
    library.handle = OpenLibrary(path);
    if (library.handle == nullptr) {
        std::fprintf(stderr, "cannot load the plug-in %s\n", path.c_str());
        std::abort();
    }
    Bind(library.handle, "Init", library.Init);
    Bind(library.handle, "Release", library.Release);
    Bind(library.handle, "GetPluginType", library.GetPluginType);
    Bind(library.handle, "GetPluginGUID", library.GetPluginGUID);
    Bind(library.handle, "GetPluginDescription", library.GetPluginDescription);
    Bind(library.handle, "GetAlgoNumber", library.GetAlgoNumber);
    Bind(library.handle, "GetAlgoDescription", library.GetAlgoDescription);
    Bind(library.handle, "GetErrorDescription", library.GetErrorDescription);
    Bind(library.handle, "SetDataDouble", library.SetDataDouble);
    Bind(library.handle, "SetDataUnsignedInt", library.SetDataUnsignedInt);
    Bind(library.handle, "SetDataUnsignedChar", library.SetDataUnsignedChar);
    Bind(library.handle, "SetDataString", library.SetDataString);
    Bind(library.handle, "Run", library.Run);
    return library;
}

void UnloadPluginLibrary(PluginLibrary& library) {
#ifdef _WIN32
    FreeLibrary(static_cast<HMODULE>(library.handle));
#else
    dlclose(library.handle);
#endif
    library = PluginLibrary{};
}

} // namespace qor::test
