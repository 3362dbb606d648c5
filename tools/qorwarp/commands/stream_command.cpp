/*
 * Registers the stream subcommand and runs it: raw RGB frames are read one after another, warped,
 * and written to a file or to standard output. One frame buffer serves the whole run: it is given
 * to the warp once, the reader refills it, and Run then works on the new pixels. The output path
 * is checked before the plug-in is loaded, and the output file is opened after the input. It is
 * committed only when the loop has ended without an exception.
 */
#include "commands/stream_command.h"

#include "common/command_options.h"
#include "common/elapsed_time.h"
#include "common/output_files.h"
#include "common/text_format.h"
#include "common/tool_error.h"
#include "host/plugin_warp.h"
#include "images/raw_frames.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>

namespace qorwarp {
namespace {

// unique_ptr calls this only for a pointer that is not null, so a failed open does not reach
// fclose.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Returns an empty pointer when the file cannot be opened; the caller has to test it. Binary mode
// matters on Windows, where text mode would change line-end bytes inside the pixels.
std::unique_ptr<std::FILE, FileCloser> OpenForReading(const std::string& path) {
#ifdef _WIN32
    return std::unique_ptr<std::FILE, FileCloser>(_wfopen(PathOfText(path).c_str(), L"rb"));
#else
    return std::unique_ptr<std::FILE, FileCloser>(std::fopen(path.c_str(), "rb"));
#endif
}

// 150 frames in 4 s give "37.5"; a time of zero gives "0.0" instead of a division by zero.
std::string FramesPerSecond(std::uint64_t frames, double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f",
                  seconds > 0.0 ? static_cast<double>(frames) / seconds : 0.0);
    return text;
}

} // namespace

CLI::App* AddStreamCommand(CLI::App& app, StreamOptions& options) {
    CLI::App* command = app.add_subcommand(
        "stream", "Warp raw RGB video frames (3 bytes a pixel) through one section, the plug-in "
                  "set up once.");
    AddWarpChoiceOptions(*command, options.choice);
    command
        ->add_option_function<std::string>(
            "--input-size",
            [&options](const std::string& text) {
                try {
                    options.inputSize =
                        ParseDimensions(text, "--input-size", 1, 1u << 30, "1920x1080");
                } catch (const ToolError& error) {
                    // Thrown again as CLI11's own error type, so a bad size is handled like other
                    // parse errors.
                    throw CLI::ValidationError(error.what());
                }
                // The plug-in indexes the input image in 32 bits.
                if (3 * std::uint64_t{options.inputSize.width} * options.inputSize.height >
                    0xFFFFFFFFu) {
                    // The product is computed in 64 bits because 32 could wrap. 37837 x 37837
                    // makes 4294915707 bytes and passes; 37838 x 37838 makes 4295142732 and is
                    // refused.
                    throw CLI::ValidationError("--input-size " + text +
                                               " makes frames of 2^32 bytes or more; the plug-in "
                                               "takes smaller images.");
                }
            },
            "Size of each input frame, such as 1920x1080")
        ->type_name("WxH")
        ->required();
    command->add_option("-i,--input", options.input, "Input raw frames, - for standard input")
        ->type_name("PATH")
        ->capture_default_str();
    command->add_option("-o,--output", options.output, "Output raw frames, - for standard output")
        ->type_name("PATH")
        ->capture_default_str();
    AddForceOption(*command, options.force);
    AddVerbosityOptions(*command, options.verbosity);
    return command;
}

void RunStreamCommand(const StreamOptions& options) {
    const Messages messages(options.verbosity);
    const Dimensions size = options.inputSize;
    const bool fromStandardInput = options.input == kStandardStream;
    const bool toStandardOutput = options.output == kStandardStream;
    ReadFiles reads;
    reads.Add(PathOfText(options.choice.warping));
    if (!fromStandardInput) {
        reads.Add(PathOfText(options.input));
    }
    if (!toStandardOutput) {
        CheckOutputFile(PathOfText(options.output), reads, options.force);
    }
    Image frame{size.width, size.height, 3, {}};
    frame.pixels.resize(std::size_t{size.width} * size.height * 3);

    PluginWarp warp(options.choice, messages);
    const std::string inputName = fromStandardInput ? "standard input" : options.input;
    // Called once, before the loop: Run takes no image, so new frames reach it only through
    // frame.pixels, which must keep its size from here on.
    warp.SetInput(frame, inputName);

    // Declared outside the if so that the file stays open as long as the reader, which is given
    // only the raw pointer. For standard input it stays empty, so that stream is not closed here.
    std::unique_ptr<std::FILE, FileCloser> inputFile;
    if (!fromStandardInput) {
        inputFile = OpenForReading(options.input);
        if (!inputFile) {
            throw ToolError("cannot open the frames " + options.input +
                            ": check the path and that the file is readable.");
        }
    }
    RawFrameReader reader(fromStandardInput ? StandardInputForFrames() : inputFile.get(),
                          inputName);
    // Opened after the plug-in is set up and the input is open, so a failure in either comes
    // before the output is touched.
    std::optional<WholeFileStream> outputFile;
    if (!toStandardOutput) {
        outputFile.emplace(PathOfText(options.output));
    }

    messages.Info("streaming " + std::to_string(size.width) + " x " + std::to_string(size.height) +
                  " frames to " + std::to_string(options.choice.pgu.width) + " x " +
                  std::to_string(options.choice.pgu.height) + " through " +
                  DescribeSection(warp.Data(), warp.Section()) + " with " + warp.AlgorithmName());
    const auto start = std::chrono::steady_clock::now();
    auto lastReport = start;
    std::uint64_t frames = 0;
    double runSeconds = 0.0;
    while (reader.ReadFrame(frame.pixels)) {
        const auto runStart = std::chrono::steady_clock::now();
        const Image& warped = warp.Run("frame " + std::to_string(frames + 1) + " of " + inputName);
        // Reading and writing are left out of this time, which the last message shows as "Run
        // alone".
        runSeconds += SecondsSince(runStart);
        if (outputFile) {
            outputFile->Write(warped.pixels);
        } else {
            WriteStandardOutput(warped.pixels);
        }
        ++frames;
        // At most one report a second. Its rate is the average since the start, not that of the
        // last second.
        if (SecondsSince(lastReport) >= 1.0) {
            lastReport = std::chrono::steady_clock::now();
            messages.Info("frame " + std::to_string(frames) + ", " +
                          FramesPerSecond(frames, SecondsSince(start)) + " frames per second");
        }
    }
    // The whole frames are kept even when a partial one follows them.
    if (outputFile) {
        outputFile->Commit();
    }
    const double seconds = SecondsSince(start);
    char elapsed[32];
    std::snprintf(elapsed, sizeof elapsed, "%.2f s", seconds);
    messages.Info("streamed " + CountOf(frames, "frame") + " in " + elapsed + ": " +
                  FramesPerSecond(frames, seconds) + " frames per second (Run alone " +
                  FramesPerSecond(frames, runSeconds) + ")");
    // Tested last, so the file is committed and the totals are shown before the error. With
    // --input-size 2x2 a frame has 12 bytes: 30 bytes of input give two whole frames and 6
    // trailing bytes.
    if (reader.TrailingBytes() != 0) {
        throw ToolError(inputName + " ends with a partial frame of " +
                        std::to_string(reader.TrailingBytes()) + " bytes (a " +
                        std::to_string(size.width) + " x " + std::to_string(size.height) +
                        " frame has " + std::to_string(frame.pixels.size()) + "); " +
                        CountOf(frames, "whole frame") + " before it " +
                        (frames == 1 ? "was" : "were") + " written. Check --input-size.");
    }
}

} // namespace qorwarp
