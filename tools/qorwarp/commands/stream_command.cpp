#include "commands/stream_command.h"

#include "common/size_option.h"
#include "common/text_format.h"
#include "common/tool_error.h"
#include "host/warp_session.h"
#include "images/raw_frames.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <span>

namespace qorwarp {
namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using OpenFile = std::unique_ptr<std::FILE, FileCloser>;

OpenFile OpenBinary(const std::string& path, const char* mode) {
#ifdef _WIN32
    const std::wstring wide = PathOfText(path).wstring();
    const std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
    return OpenFile(_wfopen(wide.c_str(), wideMode.c_str()));
#else
    return OpenFile(std::fopen(path.c_str(), mode));
#endif
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

CLI::App* AddStreamCommand(CLI::App& app, StreamOptions& options) {
    CLI::App* command = app.add_subcommand(
        "stream", "Warp raw RGB video frames (3 bytes a pixel) from stdin or a file to stdout or "
                  "a file through one section, the plug-in set up once.");
    command->add_option("-w,--warping", options.warping, "Warping file")->required();
    command->add_option("--pgu", options.pgu, "PGU resolution WIDTHxHEIGHT, such as 800x480")
        ->required();
    command->add_option("--input-size", options.inputSize, "Size of each input frame, WIDTHxHEIGHT")
        ->required();
    command->add_option_function<double>(
        "--height", [&options](const double& value) { options.driverHeight = value; },
        "Driver's eye height (mm)");
    command->add_option_function<double>(
        "--rotation", [&options](const double& value) { options.mirrorRotation = value; },
        "Mirror rotation (degrees)");
    command->add_option("-i,--input", options.input, "Raw frames to read, - for stdin")
        ->capture_default_str();
    command->add_option("-o,--output", options.output, "Raw frames to write, - for stdout")
        ->capture_default_str();
    command->add_option("--algorithm", options.algorithm, "nearest or bilinear")
        ->transform(CLI::IsMember({"nearest", "bilinear"}, CLI::ignore_case))
        ->capture_default_str();
    command->add_option_function<std::string>(
        "--plugin", [&options](const std::string& path) { options.plugin = path; },
        "Plug-in library (default: the one built beside qorwarp)");
    command->add_flag("-f,--force", options.force, "Replace an existing output file");
    command->add_flag("-q,--quiet", options.quiet, "Print errors only");
    return command;
}

void RunStreamCommand(const StreamOptions& options) {
    const Dimensions pgu = ParsePguOption(options.pgu);
    const Dimensions size =
        ParseDimensions(options.inputSize, "--input-size", 1, 1u << 30, "1920x1080");
    if (std::uint64_t{size.width} * size.height * 3 > 0xFFFFFFFFu) {
        throw ToolError("--input-size " + options.inputSize +
                        " makes frames of 2^32 bytes or more; give a smaller size.");
    }
    const bool toStandardOutput = options.output == "-";
    if (!toStandardOutput && !options.force) {
        std::error_code error;
        if (std::filesystem::exists(PathOfText(options.output), error)) {
            throw ToolError(options.output + " exists; give --force to replace it.");
        }
    }
    WarpSession session(options.plugin, options.warping, pgu, options.algorithm);
    const std::uint32_t section =
        session.ChooseSection(options.driverHeight, options.mirrorRotation);

    OpenFile inputFile;
    std::FILE* inputStream = StandardInputForFrames();
    if (options.input != "-") {
        inputFile = OpenBinary(options.input, "rb");
        if (!inputFile) {
            throw ToolError("cannot open the frames " + options.input +
                            ": check the path and that the file is readable.");
        }
        inputStream = inputFile.get();
    }
    OpenFile outputFile;
    std::FILE* outputStream = StandardOutputForFrames();
    if (!toStandardOutput) {
        outputFile = OpenBinary(options.output, "wb");
        if (!outputFile) {
            throw ToolError("cannot write " + options.output +
                            ": check that its folder exists and is writable.");
        }
        outputStream = outputFile.get();
    }
    const std::string inputName = options.input == "-" ? "standard input" : options.input;
    const std::string outputName = toStandardOutput ? "standard output" : options.output;
    RawFrameReader reader(inputStream, inputName);
    RawFrameWriter writer(outputStream, outputName);

    Image frame{size.width, size.height, 3, {}};
    frame.pixels.resize(std::size_t{size.width} * size.height * 3);
    session.SetInput(frame, inputName);
    if (!options.quiet) {
        std::fprintf(stderr, "streaming %u x %u frames to %u x %u through %s with %s\n", size.width,
                     size.height, pgu.width, pgu.height,
                     SectionText(session.Warping(), section).c_str(),
                     session.AlgorithmName().c_str());
    }
    const auto start = std::chrono::steady_clock::now();
    auto lastReport = start;
    std::uint64_t frames = 0;
    double warpMilliseconds = 0.0;
    while (reader.ReadFrame(frame.pixels)) {
        warpMilliseconds += session.Warp("frame " + std::to_string(frames + 1));
        writer.WriteFrame(session.Output().pixels);
        ++frames;
        if (!options.quiet && SecondsSince(lastReport) >= 1.0) {
            lastReport = std::chrono::steady_clock::now();
            std::fprintf(stderr, "frame %llu, %.1f frames per second\n",
                         static_cast<unsigned long long>(frames),
                         static_cast<double>(frames) / SecondsSince(start));
        }
    }
    writer.Finish();
    const double seconds = SecondsSince(start);
    if (!options.quiet) {
        std::fprintf(
            stderr, "streamed %s in %.2f s: %.1f frames per second (Run alone %.1f)\n",
            CountOf(frames, "frame").c_str(), seconds,
            seconds > 0.0 ? static_cast<double>(frames) / seconds : 0.0,
            warpMilliseconds > 0.0 ? static_cast<double>(frames) * 1000.0 / warpMilliseconds : 0.0);
    }
    if (reader.TrailingBytes() != 0) {
        throw ToolError(
            inputName + " ends with a partial frame of " + std::to_string(reader.TrailingBytes()) +
            " bytes (a " + std::to_string(size.width) + " x " + std::to_string(size.height) +
            " frame has " + std::to_string(frame.pixels.size()) + "); the " +
            CountOf(frames, "whole frame") + " before it were written. Check --input-size.");
    }
}

} // namespace qorwarp
