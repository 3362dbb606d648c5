/*
 * Gives a fuzz run its one loaded plug-in, its scratch files and setters that abort on a refused
 * value. The library and the directory are function-local statics, so each is made by the first
 * call that needs it and shared from then on. Loading a warping file is the one setter call whose
 * status goes back to the caller to judge.
 */
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>

namespace qor::fuzz {
namespace {

struct RemovedAtExit {
    std::filesystem::path path;
    ~RemovedAtExit() {
        std::error_code ignored;
        // The overload with an error code reports a failed removal there instead of throwing, and
        // an exception leaving a destructor would end the process.
        std::filesystem::remove_all(path, ignored);
    }
};

} // namespace

void Require(bool condition, const char* property) {
    if (!condition) {
        std::fprintf(stderr, "property failed: %s\n", property);
        std::abort();
    }
}

test::PluginLibrary& Plugin() {
    // QOR_FUZZ_PLUGIN names another build of the plug-in, for runs from a copy of the targets.
    static test::PluginLibrary plugin = [] {
        const char* other = std::getenv("QOR_FUZZ_PLUGIN");
        return other != nullptr ? test::LoadPluginLibrary(other) : test::LoadPluginLibrary();
    }();
    return plugin;
}

const std::filesystem::path& WorkDirectory() {
    static const RemovedAtExit directory = [] {
        std::random_device random;
        // Two random numbers in the name keep fuzz processes running side by side out of each
        // other's directories.
        RemovedAtExit made{std::filesystem::temp_directory_path() /
                           ("qor-fuzz-" + std::to_string(random()) + std::to_string(random()))};
        std::filesystem::create_directories(made.path);
        return made;
    }();
    return directory.path;
}

test::Text WriteWorkFile(const std::string& name, std::string_view bytes) {
    const std::filesystem::path path = WorkDirectory() / name;
    {
        // The inner block closes the stream before the path is returned, so a reader finds every
        // byte flushed. Binary mode keeps the fuzz bytes unaltered, and truncation drops a longer
        // earlier file of the same name.
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        Require(static_cast<bool>(file), "the work file can be written");
    }
    return test::ToText(path.string());
}

void SetUnsignedInt(const QORChar* name, const std::uint32_t* value) {
    Require(Plugin().SetDataUnsignedInt(name, 1, value) == 0, "a resolution can be set");
}

void SetDouble(const QORChar* name, const double* value) {
    Require(Plugin().SetDataDouble(name, 1, value) == 0, "a double can be set");
}

void SetImage(const QORChar* name, std::vector<std::uint8_t>& image) {
    Require(Plugin().SetDataUnsignedChar(name, static_cast<std::uint32_t>(image.size()),
                                         image.data()) == 0,
            "an image can be set");
}

std::int32_t LoadWarpingFile(const test::Text& path) {
    const QORChar* paths[] = {path.c_str()};
    return Plugin().SetDataString(QOR_TEXT("WarpingDataPath"), 1, paths);
}

} // namespace qor::fuzz
