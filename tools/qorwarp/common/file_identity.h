#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace qorwarp {

// What makes a file the same file whatever path names it (a symbolic link, a hard link, "./",
// "../"): the device and the inode, on Windows the volume serial number and the file ID.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file a path names, links followed; none when nothing is there.
std::optional<FileIdentity> IdentityOf(const std::filesystem::path& path);

} // namespace qorwarp
