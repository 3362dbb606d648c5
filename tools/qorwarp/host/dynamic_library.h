#pragma once

#include <filesystem>
#include <string>

namespace qorwarp {

// A function of a loaded library, to be cast to its real type.
using LibraryFunction = void (*)();

// Loads a shared library (a DLL on Windows). Null on failure, with the system's reason in error.
void* OpenDynamicLibrary(const std::filesystem::path& path, std::string& error);

// The exported function of that name, or null.
LibraryFunction FindLibraryFunction(void* library, const char* name);

void CloseDynamicLibrary(void* library);

// The folder of the running program, or an empty path when the system does not say.
std::filesystem::path ExecutableDirectory();

} // namespace qorwarp
