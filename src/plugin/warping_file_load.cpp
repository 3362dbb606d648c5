/*
 * Reads the warping file into a separate result and moves that into the plug-in state only when
 * the whole read succeeds. The path comes from a parameter slot, and each failure before the read
 * gives the same cannot-load status.
 */
#include "plugin/warping_file_load.h"

#include "QORPlugin.h"
#include "plugin/platform.h"
#include "warp/float_environment.h"
#include "warping/warping_reader.h"

#include <memory>

namespace qor {
namespace {

struct FileCloser {
    // unique_ptr calls this only for a non-null file, so a failed open never reaches fclose.
    void operator()(std::FILE* file) const { std::fclose(file); }
};

} // namespace

std::uint32_t LoadWarpingFile(PluginState& state) {
    const ParameterSlot* slot = FindSlot(state.StringParameters, kWarpingDataPath);
    if (slot == nullptr || slot->data == nullptr) {
        return QOR_STATUS_CANNOT_LOAD_WARPING_FILE;
    }
    // The slot's data points to an array of path pointers, so a set slot can still hold a null
    // path.
    const WideChar* path = static_cast<const WideChar* const*>(slot->data)[0];
    if (path == nullptr) {
        return QOR_STATUS_CANNOT_LOAD_WARPING_FILE;
    }
    const std::unique_ptr<std::FILE, FileCloser> file(OpenFileForReading(path));
    if (!file) {
        return QOR_STATUS_CANNOT_LOAD_WARPING_FILE;
    }
    // Numbers are rounded to floats the same way whatever floating-point state the host keeps.
    const ScopedStandardFloatingPoint standardFloatingPoint;
    WarpingReadResult read = ReadWarpingFile(file.get());
    if (read.status == QOR_STATUS_UNKNOWN_WARPING_FILE_VERSION) {
        ClearWarpingData(state.Warping);
    } else if (read.status == 0) {
        state.Warping = std::move(read.data);
    }
    return read.status;
}

} // namespace qor
