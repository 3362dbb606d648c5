/*
 * Runs a program to its end and collects its exit code and output, once over CreateProcessW and
 * once over a shell started by popen. Both read the one pipe until it closes and only then ask for
 * the exit code, since a program whose pipe is full would wait for a reader. Output kept apart
 * goes through a temporary file named after this process, so such runs must follow one another
 * within a process.
 */
#include "run_program.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#ifdef _WIN32
#include "plugin_library.h"

#include <windows.h>
#else
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace qorwarp::test {
namespace {

std::string ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

#ifdef _WIN32

constexpr int kStartAttempts = 5;
constexpr DWORD kStartRetryMilliseconds = 200;

// One argument as the C runtime splits a command line: in quotes, with backslashes doubled where
// they precede a quote.
std::wstring Quoted(const std::wstring& argument) {
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // One backslash before a quote becomes three: two for the backslash and one to escape the
        // quote. Before any other character the backslashes stay as they were.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    // The closing quote follows these, so an argument ending in one backslash gets two; a single
    // one would escape that quote.
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

// CR LF as LF, as a text-mode read gives it.
std::string WithLineFeeds(const std::string& text) {
    std::string lines;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only a CR right before an LF is dropped; a lone CR, or one that ends the text, stays.
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            lines += text[i];
        }
    }
    return lines;
}

#else

// Within single quotes the shell takes every character as it is except the quote itself, which
// therefore closes the quoting, follows escaped and opens it again: it's becomes 'it'\''s'. An
// empty argument becomes '' and still counts as one.
std::string Quoted(const std::string& argument) {
    std::string quoted = "'";
    for (const char c : argument) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

#endif

} // namespace

#ifdef _WIN32

ProgramResult RunProgram(const std::filesystem::path& program,
                         const std::vector<std::string>& arguments, const ProgramStreams& streams) {
    std::vector<std::wstring> wide;
    for (const std::string& argument : arguments) {
        wide.push_back(qor::test::ToText(argument));
    }
    return RunProgram(program, wide, streams);
}

ProgramResult RunProgram(const std::filesystem::path& program,
                         const std::vector<std::wstring>& arguments,
                         const ProgramStreams& streams) {
    ProgramResult result;
    std::wstring commandLine = Quoted(program.wstring());
    for (const std::wstring& argument : arguments) {
        commandLine += L' ';
        commandLine += Quoted(argument);
    }
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (CreatePipe(&readEnd, &writeEnd, &inheritable, 0) == 0) {
        ADD_FAILURE() << "cannot create a pipe: system error " << GetLastError();
        return result;
    }
    // The pipe was created with both ends inheritable, but the child needs only the write end.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    const std::wstring inputName =
        streams.standardInput.empty() ? std::wstring(L"NUL") : streams.standardInput.wstring();
    HANDLE input = CreateFileW(inputName.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               &inheritable, OPEN_EXISTING, 0, nullptr);
    const std::filesystem::path outputFile =
        std::filesystem::temp_directory_path() /
        ("qorwarp-test-stdout-" + std::to_string(GetCurrentProcessId()) + ".bin");
    HANDLE output = INVALID_HANDLE_VALUE;
    if (streams.separateOutput) {
        output = CreateFileW(outputFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inheritable,
                             CREATE_ALWAYS, 0, nullptr);
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    // Once standard output has its own file, the pipe carries standard error alone, and so does
    // the output member of the result.
    startup.hStdOutput = output != INVALID_HANDLE_VALUE ? output : writeEnd;
    startup.hStdError = writeEnd;
    // Wine's server now and then refuses a new process with an internal error while many test
    // programs start at once; the same call a moment later succeeds, so it is tried a few times.
    PROCESS_INFORMATION process{};
    BOOL started = FALSE;
    DWORD startError = ERROR_SUCCESS;
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        // CreateProcessW may write to the command line, hence the mutable buffer. TRUE lets the
        // child inherit the stream handles.
        started = CreateProcessW(program.wstring().c_str(), commandLine.data(), nullptr, nullptr,
                                 TRUE, 0, nullptr, nullptr, &startup, &process);
        // Taken at once, before Sleep or CloseHandle can replace it.
        startError = GetLastError();
        // Any other error ends the attempts immediately. Five refusals cost about a second of
        // waiting.
        if (started != 0 || startError != ERROR_INTERNAL_ERROR) {
            break;
        }
        Sleep(kStartRetryMilliseconds);
    }
    // Must come before the read loop: the pipe reports its end only when every write handle is
    // closed, and this copy would keep the loop waiting forever.
    CloseHandle(writeEnd);
    if (input != INVALID_HANDLE_VALUE) {
        CloseHandle(input);
    }
    if (output != INVALID_HANDLE_VALUE) {
        CloseHandle(output);
    }
    if (started == 0) {
        CloseHandle(readEnd);
        ADD_FAILURE() << "cannot run " << program.string() << ": system error " << startError;
        return result;
    }
    char buffer[4096];
    DWORD got = 0;
    std::string messages;
    while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) != 0 && got > 0) {
        messages.append(buffer, got);
    }
    CloseHandle(readEnd);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode = 0;
    if (GetExitCodeProcess(process.hProcess, &exitCode) != 0) {
        result.exitCode = static_cast<int>(exitCode);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // Converted only when complete, because a CR LF pair may be split between two reads.
    result.output = WithLineFeeds(messages);
    if (streams.separateOutput) {
        result.standardOutput = ReadWholeFile(outputFile);
        std::filesystem::remove(outputFile);
    }
    return result;
}

unsigned long CurrentProcessId() {
    return GetCurrentProcessId();
}

#else

ProgramResult RunProgram(const std::filesystem::path& program,
                         const std::vector<std::string>& arguments, const ProgramStreams& streams) {
    std::string command;
    // The limit is set in the shell and passes to the program through exec.
    if (streams.fileSizeBlocks != 0) {
        command = "ulimit -f " + std::to_string(streams.fileSizeBlocks) + "; ";
        if (!streams.fileSizeSignalEnds) {
            // An ignored signal stays ignored across exec, so the program sees a failed write
            // instead of being ended.
            command += "trap '' XFSZ; ";
        }
    }
    // With exec the program takes the shell's place, so the status from pclose is the program's
    // own, including an end by signal.
    command += "exec " + Quoted(program.string());
    for (const std::string& argument : arguments) {
        command += ' ';
        command += Quoted(argument);
    }
    const std::filesystem::path outputFile =
        std::filesystem::temp_directory_path() /
        ("qorwarp-test-stdout-" + std::to_string(getpid()) + ".bin");
    // The order counts: standard error is first pointed at the pipe, then standard output alone
    // moves to the file. The other way round, both would land in the file.
    command += " 2>&1";
    if (streams.separateOutput) {
        command += " >" + Quoted(outputFile.string());
    }
    command += " <" + (streams.standardInput.empty() ? std::string("/dev/null")
                                                     : Quoted(streams.standardInput.string()));
    ProgramResult result;
    // Null means that no pipe or shell could be started. A program that is not found shows up as
    // the shell's exit code 127 instead.
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot run " << command;
        return result;
    }
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        result.output.append(buffer, got);
    }
    const int status = pclose(pipe);
    // A program ended by a signal has no exit code and gives -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (streams.separateOutput) {
        result.standardOutput = ReadWholeFile(outputFile);
        std::filesystem::remove(outputFile);
    }
    return result;
}

unsigned long CurrentProcessId() {
    return static_cast<unsigned long>(getpid());
}

#endif

} // namespace qorwarp::test
