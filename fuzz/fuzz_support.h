#pragma once

// What both fuzz targets share: the plug-in loaded once per process, a private directory for the
// warping files they write, and a check that stops the run with a message when a property fails.
#include "plugin_library.h"
#include "warping_file_text.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qor::fuzz {

// Prints the failed property and aborts, which libFuzzer reports as a crash with its input.
void Require(bool condition, const char* property);

// The plug-in, loaded on first use and kept loaded: unloading would take its coverage counters.
// QOR_FUZZ_PLUGIN, when set, is the path of the library to load instead of the one built here.
test::PluginLibrary& Plugin();

// A directory of this process's own under the temporary directory, removed at exit.
const std::filesystem::path& WorkDirectory();

// Writes the bytes to the named file of the work directory; returns its path as interface text.
test::Text WriteWorkFile(const std::string& name, std::string_view bytes);

using test::WarpingFileText;

// Sets one parameter through its setter and requires the status.
void SetUnsignedInt(const QORChar* name, const std::uint32_t* value);
void SetDouble(const QORChar* name, const double* value);
void SetImage(const QORChar* name, std::vector<std::uint8_t>& image);
std::int32_t LoadWarpingFile(const test::Text& path);

} // namespace qor::fuzz
