/*
 * Checks output paths before work starts, then writes files so that a reader of the output sees
 * the old content or the complete new one. Data goes into a TemporaryFile beside the target, which
 * is closed and then renamed over it; if that does not happen, its destructor deletes it.
 * WriteWholeFile runs this path in one call, WholeFileStream spreads it over Write and Commit. On
 * POSIX systems a signal handler also deletes the temporary file, and the code blocks the signals
 * whenever the file and the handler's record of it change together. Standard input and output are
 * handled apart, without temporary files.
 */
#include "common/output_files.h"

#include "common/text_format.h"
#include "common/tool_error.h"
#include "images/image_format.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#ifdef _WIN32
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#else
#include <csignal>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#endif

namespace qorwarp {
namespace {

// True only when owner, group and others all lack the write bit; one write bit is enough to make
// it false.
bool IsReadOnly(std::filesystem::perms permissions) {
    using std::filesystem::perms;
    return (permissions & (perms::owner_write | perms::group_write | perms::others_write)) ==
           perms::none;
}

// A temporary file that is removed unless it was renamed into place.
class TemporaryFile {
  public:
    explicit TemporaryFile(const std::filesystem::path& target);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Appends the bytes; throws ToolError naming the output.
    void Write(std::span<const std::uint8_t> bytes);
    // Closes the file (if still open) and renames it into place.
    void RenameTo(const std::filesystem::path& target);

  private:
    // Does nothing when the file is already closed.
    void Close();

    // Used for error messages only, so that they name the output and not the temporary file.
    std::filesystem::path target_;
    // Empty while there is no temporary file of ours to delete.
    std::filesystem::path path_;
#ifdef _WIN32
    HANDLE handle_ = INVALID_HANDLE_VALUE;
#else
    int descriptor_ = -1;
#endif
    // Set once the rename has succeeded; from then on the temporary name is no longer ours and the
    // destructor leaves it alone.
    bool renamed_ = false;
};

// Builds a hidden name in the target's own folder, because a rename replaces a file in one step
// only within a file system. For out.png in process 1234 the first name is
// ".out.png.qorwarp-1234-0-0.tmp" and a retry gives "-1-1". The process number separates
// concurrent runs, the counter separates files within one run.
std::filesystem::path TemporaryName(const std::filesystem::path& target, unsigned attempt) {
    static std::atomic<unsigned> counter{0};
#ifdef _WIN32
    const unsigned long process = GetCurrentProcessId();
#else
    const unsigned long process = static_cast<unsigned long>(getpid());
#endif
    std::string name = ".";
    name += PathText(target.filename());
    name += ".qorwarp-";
    name += std::to_string(process);
    name += '-';
    name += std::to_string(counter++);
    name += '-';
    name += std::to_string(attempt);
    name += ".tmp";
    return target.parent_path() / PathOfText(name);
}

// A bare file name has no parent path; the message then names the current folder as ".".
std::string FolderOf(const std::filesystem::path& target) {
    return target.has_parent_path() ? PathText(target.parent_path()) : std::string(".");
}

#ifdef _WIN32

TemporaryFile::TemporaryFile(const std::filesystem::path& target) : target_(target) {
    // Only a name already taken leads to another attempt; any other error would recur, so it is
    // reported at once.
    for (unsigned attempt = 0; attempt < 100 && handle_ == INVALID_HANDLE_VALUE; ++attempt) {
        path_ = TemporaryName(target, attempt);
        // CREATE_NEW fails if the name exists, so another file is never opened or truncated. The
        // zero share mode keeps other programs from opening the file while it is being written.
        handle_ = CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
        const DWORD error = GetLastError();
        if (handle_ == INVALID_HANDLE_VALUE && error != ERROR_FILE_EXISTS) {
            path_.clear();
            throw ToolError("cannot write " + PathText(target) +
                            ": cannot create a file in the folder " + FolderOf(target) +
                            " (system error " + std::to_string(error) +
                            "); check that it exists and is writable.");
        }
    }
    if (handle_ == INVALID_HANDLE_VALUE) {
        path_.clear(); // the names tried belong to other files
        throw ToolError("cannot write " + PathText(target) +
                        ": no free temporary name in the folder " + FolderOf(target) + ".");
    }
}

// Closes before deleting, because a file opened without sharing cannot be deleted while its handle
// is open.
TemporaryFile::~TemporaryFile() {
    if (handle_ != INVALID_HANDLE_VALUE) {
        CloseHandle(handle_);
    }
    if (!renamed_ && !path_.empty()) {
        DeleteFileW(path_.c_str());
    }
}

void TemporaryFile::Write(std::span<const std::uint8_t> bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        // WriteFile takes a 32-bit length, so large data goes out in pieces of at most 1 GiB: 2.5
        // GiB needs at least three calls.
        const DWORD chunk =
            static_cast<DWORD>(std::min<std::size_t>(bytes.size() - written, 1u << 30));
        DWORD done = 0;
        // A successful call that wrote nothing also counts as a failure, otherwise the loop could
        // run forever.
        if (WriteFile(handle_, bytes.data() + written, chunk, &done, nullptr) == 0 || done == 0) {
            throw ToolError("cannot write " + PathText(target_) +
                            ": the write failed (system "
                            "error " +
                            std::to_string(GetLastError()) +
                            "); the file is as it "
                            "was.");
        }
        written += done;
    }
}

void TemporaryFile::Close() {
    if (handle_ != INVALID_HANDLE_VALUE) {
        CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }
}

void TemporaryFile::RenameTo(const std::filesystem::path& target) {
    // The handle was opened without sharing, so the move would fail while it is open.
    Close();
    if (MoveFileExW(path_.c_str(), target.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
        throw ToolError("cannot replace " + PathText(target_) + " (system error " +
                        std::to_string(GetLastError()) + "); the file is as it was.");
    }
    renamed_ = true;
}

// In text mode the Windows runtime would turn each "\n" written into "\r\n" and treat Ctrl-Z as
// the end of input, which corrupts image data.
void SetBinary(std::FILE* stream) {
    _setmode(_fileno(stream), _O_BINARY);
}

#else

// The temporary file being written, removed when a signal ends the program before it is renamed
// into place: an interrupted run leaves the folder as it was. Set and cleared with the signals
// blocked, read by the handler only.
char gTemporaryPath[4096];
// This type can be read in a signal handler without seeing a half-written value.
volatile std::sig_atomic_t gTemporaryPathSet = 0;
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGXFSZ};

// Calls only functions that are allowed inside a signal handler. After the cleanup it restores the
// default action and raises the signal again, so that the parent process sees a program ended by
// that signal and not a normal exit.
extern "C" void RemoveTemporaryAndEnd(int signal) {
    if (gTemporaryPathSet != 0) {
        unlink(gTemporaryPath);
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Blocks the ending signals for its lifetime, so that the handler never sees a half-set path.
class BlockInterruptions {
  public:
    BlockInterruptions() {
        sigset_t signals;
        sigemptyset(&signals);
        for (const int signal : kEndingSignals) {
            sigaddset(&signals, signal);
        }
        sigprocmask(SIG_BLOCK, &signals, &previous_);
    }
    // Restores the earlier mask instead of unblocking, so signals that were blocked before stay
    // blocked.
    ~BlockInterruptions() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    BlockInterruptions(const BlockInterruptions&) = delete;
    BlockInterruptions& operator=(const BlockInterruptions&) = delete;

  private:
    sigset_t previous_;
};

// Called with the signals blocked; an empty path forgets the file. A signal the caller of the
// program ignores stays ignored.
void RemoveOnInterruption(const std::filesystem::path& path) {
    // The handlers are installed once, with the first temporary file; later calls only change the
    // path. One path is held at a time, so a new one replaces the last.
    static bool installed = false;
    if (!installed) {
        installed = true;
        for (const int signal : kEndingSignals) {
            struct sigaction current {};
            if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) {
                struct sigaction handler {};
                handler.sa_handler = RemoveTemporaryAndEnd;
                sigemptyset(&handler.sa_mask);
                sigaction(signal, &handler, nullptr);
            }
        }
    }
    const std::string& text = path.native();
    // Cleared first, so that the flag is set only beside a complete path. The size must leave room
    // for the ending NUL: 4095 bytes fit, 4096 do not, and such a path is left to the destructor.
    gTemporaryPathSet = 0;
    if (!text.empty() && text.size() < sizeof gTemporaryPath) {
        std::memcpy(gTemporaryPath, text.c_str(), text.size() + 1);
        gTemporaryPathSet = 1;
    }
}

std::string SystemReason(int number) {
    return std::strerror(number);
}

TemporaryFile::TemporaryFile(const std::filesystem::path& target) : target_(target) {
    for (unsigned attempt = 0; attempt < 100 && descriptor_ < 0; ++attempt) {
        path_ = TemporaryName(target, attempt);
        // Blocked from before the file exists until its path is recorded; a signal in between
        // would end the program and leave the file behind.
        BlockInterruptions blocked;
        // O_EXCL makes the call fail if the name exists, so another file is never overwritten.
        // Mode 0666 is narrowed by the umask, which gives the output the permissions of an
        // ordinary new file.
        descriptor_ = open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Saved at once, since later calls may change errno.
        const int error = errno;
        if (descriptor_ >= 0) {
            RemoveOnInterruption(path_);
        } else if (error != EEXIST) {
            path_.clear();
            throw ToolError("cannot write " + PathText(target) +
                            ": cannot create a file in the folder " + FolderOf(target) + " (" +
                            SystemReason(error) + "); check that it exists and is writable.");
        }
    }
    if (descriptor_ < 0) {
        path_.clear(); // the names tried belong to other files
        throw ToolError("cannot write " + PathText(target) +
                        ": no free temporary name in the folder " + FolderOf(target) + ".");
    }
}

TemporaryFile::~TemporaryFile() {
    if (descriptor_ >= 0) {
        close(descriptor_);
    }
    // Deleting the file and forgetting its path happen as one step for the handler, which
    // therefore never deletes a name that has been given up.
    BlockInterruptions blocked;
    if (!renamed_ && !path_.empty()) {
        unlink(path_.c_str());
    }
    RemoveOnInterruption({});
}

void TemporaryFile::Write(std::span<const std::uint8_t> bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        // write may take fewer bytes than asked, so the loop goes on from what was accepted; a
        // call interrupted by a signal before writing anything is simply repeated.
        const ssize_t done = write(descriptor_, bytes.data() + written, bytes.size() - written);
        if (done < 0 && errno == EINTR) {
            continue;
        }
        // A return of 0 sets no errno, so it is reported as a full disk.
        if (done <= 0) {
            throw ToolError("cannot write " + PathText(target_) + ": " +
                            SystemReason(done < 0 ? errno : ENOSPC) + "; the file is as it was.");
        }
        written += static_cast<std::size_t>(done);
    }
}

void TemporaryFile::Close() {
    if (descriptor_ < 0) {
        return;
    }
    const int closed = close(descriptor_);
    // Reset before the result is tested, so that the destructor does not close the same number
    // again after a throw.
    descriptor_ = -1;
    if (closed != 0) {
        throw ToolError("cannot write " + PathText(target_) + ": " + SystemReason(errno) +
                        "; the file is as it was.");
    }
}

void TemporaryFile::RenameTo(const std::filesystem::path& target) {
    // Closing comes first because some file systems report a failed write only then; the throw
    // keeps the incomplete file from replacing the output.
    Close();
    BlockInterruptions blocked;
    if (rename(path_.c_str(), target.c_str()) != 0) {
        const int error = errno;
        throw ToolError("cannot replace " + PathText(target_) + ": " + SystemReason(error) +
                        "; the file is as it was.");
    }
    renamed_ = true;
    RemoveOnInterruption({});
}

void SetBinary(std::FILE*) {}

#endif

} // namespace

// A path that names no reachable file adds nothing, as there is no identity to compare.
void ReadFiles::Add(const std::filesystem::path& path) {
    if (const std::optional<FileIdentity> identity = IdentityOf(path)) {
        identities_.push_back(*identity);
    }
}

// An output that does not exist yet has no identity and so is never contained.
bool ReadFiles::Contains(const std::filesystem::path& path) const {
    const std::optional<FileIdentity> identity = IdentityOf(path);
    return identity &&
           std::find(identities_.begin(), identities_.end(), *identity) != identities_.end();
}

void CheckPngOutputName(const std::string& option, const std::string& name) {
    if (FormatOfFileName(PathOfText(name)) != ImageFormat::Png) {
        throw UsageError(option + " " + name +
                         ": give a file name ending in .png (it is written as PNG).");
    }
}

void CheckOutputFile(const std::filesystem::path& output, const ReadFiles& reads, bool force) {
    const std::string name = PathText(output);
    // Tested before force is looked at, so that --force cannot overwrite an input.
    if (reads.Contains(output)) {
        throw ToolError("the output " + name +
                        " is a file this command reads; give another output file.");
    }
    // The error_code form does not throw for a missing path; a link whose target is missing also
    // counts as not existing.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(output, error);
    if (!std::filesystem::exists(status)) {
        return;
    }
    if (std::filesystem::is_directory(status)) {
        throw ToolError("the output " + name + " is a folder; give a file name.");
    }
    if (!force) {
        throw ToolError("the output " + name +
                        " exists; give --force (-f) to replace it, or another output file.");
    }
    // Needed because on POSIX systems a rename asks for write permission on the folder, not on the
    // file, and would replace a read-only file without complaint.
    if (IsReadOnly(status.permissions())) {
        throw ToolError("the output " + name +
                        " is read-only; make it writable or give another output file.");
    }
}

// A symbolic link is written through to its target.
static std::filesystem::path WrittenFile(const std::filesystem::path& output) {
    std::error_code error;
    // Renaming onto the link would replace the link itself with a regular file and leave its
    // target unchanged. If resolving fails, the path is used as given.
    if (std::filesystem::is_symlink(output, error)) {
        const std::filesystem::path resolved = std::filesystem::weakly_canonical(output, error);
        if (!error) {
            return resolved;
        }
    }
    return output;
}

// The link is resolved before the temporary file is made, so that the file lands in the folder of
// the real target. An exception from either step lets the destructor clean up.
void WriteWholeFile(const std::filesystem::path& output, std::span<const std::uint8_t> bytes) {
    const std::filesystem::path target = WrittenFile(output);
    TemporaryFile temporary(target);
    temporary.Write(bytes);
    temporary.RenameTo(target);
}

struct WholeFileStream::Pending {
    explicit Pending(const std::filesystem::path& output)
        : target(WrittenFile(output)), file(target) {}
    // Must stay declared before file: members are initialized in this order, and file is built
    // from target.
    std::filesystem::path target;
    TemporaryFile file;
};

WholeFileStream::WholeFileStream(const std::filesystem::path& output)
    : pending_(std::make_unique<Pending>(output)) {}

// Defined here because destroying the unique_ptr needs the complete Pending type; this is also
// where an uncommitted file is removed.
WholeFileStream::~WholeFileStream() = default;

void WholeFileStream::Write(std::span<const std::uint8_t> bytes) {
    pending_->file.Write(bytes);
}

// To be called once, after the last Write: it closes the temporary file, so nothing can be written
// afterwards.
void WholeFileStream::Commit() {
    pending_->file.RenameTo(pending_->target);
}

void WriteStandardOutput(std::span<const std::uint8_t> bytes) {
    // Text already buffered goes out before the stream's mode changes.
    std::fflush(stdout);
    SetBinary(stdout);
    // fwrite may only have filled the buffer, so the flush is checked as well; a full disk or
    // closed pipe can show up there.
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() ||
        std::fflush(stdout) != 0) {
        throw ToolError("cannot write to standard output.");
    }
}

std::vector<std::uint8_t> ReadStandardInput() {
    SetBinary(stdin);
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) {
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    // fread returns 0 both at the end of input and on an error; only ferror tells them apart.
    // Empty input gives an empty vector.
    if (std::ferror(stdin)) {
        throw ToolError("cannot read standard input.");
    }
    return bytes;
}

} // namespace qorwarp
