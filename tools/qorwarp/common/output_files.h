#pragma once

#include "common/file_identity.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace qorwarp {

// The files a command reads (images, warping files), by identity, so that none of them is ever
// written over, whatever path the output is given by.
class ReadFiles {
  public:
    void Add(const std::filesystem::path& path);
    bool Contains(const std::filesystem::path& path) const;

  private:
    std::vector<FileIdentity> identities_;
};

// Checks before any work that a command may write this file. Throws ToolError when it is one of the
// files read, when it exists and force is false, when it is a folder or read-only.
void CheckOutputFile(const std::filesystem::path& output, const ReadFiles& reads, bool force);

// Refuses, as a usage error, a name not ending in .png for an output that is always written as PNG:
// the name would not tell what the file holds, and "-" would make a file of that name.
void CheckPngOutputName(const std::string& option, const std::string& name);

// Writes the bytes to a new temporary file in the output's folder and renames it into place, so
// that the output is either as it was or whole; a symbolic link is written through to its target.
// Throws ToolError (and leaves no temporary file) when the write fails.
void WriteWholeFile(const std::filesystem::path& output, std::span<const std::uint8_t> bytes);

// A file written piece by piece, as WriteWholeFile writes it at once: into a temporary file in the
// output's folder, renamed into place by Commit. Without Commit the temporary file is removed and
// the output stays as it was. Throws ToolError naming the output when a write fails.
class WholeFileStream {
  public:
    explicit WholeFileStream(const std::filesystem::path& output);
    ~WholeFileStream();
    WholeFileStream(const WholeFileStream&) = delete;
    WholeFileStream& operator=(const WholeFileStream&) = delete;

    void Write(std::span<const std::uint8_t> bytes);
    void Commit();

  private:
    struct Pending;
    std::unique_ptr<Pending> pending_;
};

// The bytes on standard output, in binary on every system.
void WriteStandardOutput(std::span<const std::uint8_t> bytes);

// All of standard input, in binary on every system.
std::vector<std::uint8_t> ReadStandardInput();

} // namespace qorwarp
