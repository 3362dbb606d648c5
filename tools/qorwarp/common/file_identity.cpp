/*
 * Asks the operating system for the pair of numbers that identifies a file, so that two paths can
 * be compared by the file they reach. Any failure, not only a missing file, gives an empty result.
 */
#include "common/file_identity.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace qorwarp {

#ifdef _WIN32

std::optional<FileIdentity> IdentityOf(const std::filesystem::path& path) {
    // No access asked for, so that a file another program holds open is still identified; the
    // backup flag lets folders open too.
    const HANDLE handle =
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    const BOOL known = GetFileInformationByHandle(handle, &information);
    CloseHandle(handle);
    if (known == 0) {
        return std::nullopt;
    }
    // The file index comes in two 32-bit halves; widening the high one before the shift keeps its
    // bits: high 1 and low 2 give 0x100000002.
    return FileIdentity{information.dwVolumeSerialNumber,
                        (std::uint64_t{information.nFileIndexHigh} << 32) |
                            information.nFileIndexLow};
}

#else

// Uses stat rather than lstat, so that a symbolic link yields its target's identity.
std::optional<FileIdentity> IdentityOf(const std::filesystem::path& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                        static_cast<std::uint64_t>(status.st_ino)};
}

#endif

} // namespace qorwarp
