// qorwarp stream: every frame what a single warp of that frame gives, through a generated stream
// and through ffmpeg's pipe.
#include "images/image_file.h"
#include "qorwarp_runner.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace qorwarp::test {
namespace {

// Feeds raw RGB frames to the program, from files, a shell redirection or an ffmpeg pipeline, and
// checks what comes out by cutting it into slices of kPguFrameBytes. In the parameterised and
// ffmpeg tests each slice is compared with SingleWarp of the same input frame. Frame depends on
// its arguments alone, so a test can build a frame again for the comparison instead of keeping it.
// Stream and single warp must be given the same warping file, height and algorithm, or their bytes
// need not agree.
constexpr std::uint32_t kPguWidth = 800;
constexpr std::uint32_t kPguHeight = 480;
// 800 * 480 * 3 = 1,152,000 bytes. Raw output has no header or separator, so frame n starts
// exactly at n * kPguFrameBytes.
constexpr std::size_t kPguFrameBytes = std::size_t{kPguWidth} * kPguHeight * 3;

// A frame that differs from pixel to pixel, channel to channel and from frame to frame.
Image Frame(std::uint32_t width, std::uint32_t height, std::uint32_t number) {
    Image frame{width, height, 3, {}};
    // The first bytes of frame 0 are 0, 37 and 74, those of frame 1 are 71, 108 and 145, so a
    // frame that is repeated, dropped or out of order shows. Without the i / 5 term the pattern
    // would repeat every 256 bytes and could hide a shift by that much.
    for (std::uint32_t i = 0; i < width * height * 3; ++i) {
        frame.pixels.push_back(
            static_cast<std::uint8_t>((i * 37u + i / 5u + number * 71u) & 0xFFu));
    }
    return frame;
}

// What `qorwarp warp` writes for one frame alone.
std::string SingleWarp(const Image& frame, const std::filesystem::path& folder,
                       const std::string& algorithm) {
    // Each call uses the same file name, so calls that share a folder have to follow one another.
    WritePngFile(folder / "frame.png", frame);
    const std::vector<std::uint8_t> pixels = SampleWarpPixels(
        folder, folder / "frame.png", {"--height", "1200", "--algorithm", algorithm});
    // The bytes go into a string because the tests hold the streamed output as one and compare
    // slices of it.
    return {pixels.begin(), pixels.end()};
}

struct StreamCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must differ from case to case.
    const char* name;
    std::uint32_t width;
    std::uint32_t height;
    const char* algorithm;
    std::uint32_t frames;
    // Has to stay below width * height * 3, or the tail would hold a whole frame: at 64 x 40 a
    // frame is 7680 bytes, so 1000 is partial. Zero means that the input ends on a frame boundary
    // and the run should succeed.
    std::size_t trailingBytes; // a partial frame at the end
};

// GoogleTest finds this by argument-dependent lookup and shows the name where it would otherwise
// dump the bytes of the struct.
void PrintTo(const StreamCase& stream, std::ostream* out) {
    *out << stream.name;
}

// The plain TESTs further down can share this name: parameterised tests are registered with their
// instantiation's prefix, as Streams/StreamOfFrames.
class StreamOfFrames : public testing::TestWithParam<StreamCase> {};

TEST_P(StreamOfFrames, WritesEveryFrameAsASingleWarpWouldAndCountsThem) {
    const StreamCase& stream = GetParam();
    const std::filesystem::path folder = TestFolder();
    std::string input;
    for (std::uint32_t number = 0; number < stream.frames; ++number) {
        const Image frame = Frame(stream.width, stream.height, number);
        input.append(frame.pixels.begin(), frame.pixels.end());
    }
    // With two 64 x 40 frames and a tail of 1000 the input is 2 * 7680 + 1000 = 16360 bytes.
    input.append(stream.trailingBytes, '\x5A');
    WriteTextFile(folder / "in.rgb", input);

    const std::string size = std::to_string(stream.width) + "x" + std::to_string(stream.height);
    const ProgramResult run =
        RunQorwarp({"stream", "-w", ExamplePath("sample.warp"), "--pgu", "800x480", "--input-size",
                    size, "--height", "1200", "--algorithm", stream.algorithm, "-i",
                    folder / "in.rgb", "-o", folder / "out.rgb"});
    const std::string frames =
        std::to_string(stream.frames) + " frame" + (stream.frames == 1 ? "" : "s");
    // The count covers whole frames only and is expected even when the run then fails on a partial
    // tail.
    EXPECT_TRUE(Contains(run.output, "streamed " + frames + " in ")) << run.output;
    EXPECT_TRUE(Contains(run.output, " frames per second")) << run.output;
    if (stream.trailingBytes == 0) {
        EXPECT_EQ(run.exitCode, 0) << run.output;
    } else {
        // A partial tail makes the run fail, yet the frames before it are still expected in the
        // output, so the checks after this branch apply to both outcomes.
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_TRUE(Contains(run.output, "qorwarp: error: " + (folder / "in.rgb").string() +
                                             " ends with a partial frame of " +
                                             std::to_string(stream.trailingBytes) + " bytes"))
            << run.output;
        // The message has its own singular, "frame ... was" against "frames ... were", which is
        // why one case has a single whole frame before the tail.
        const std::string written =
            stream.frames == 1
                ? std::string("; 1 whole frame before it was written")
                : "; " + std::to_string(stream.frames) + " whole frames before it were written";
        EXPECT_TRUE(Contains(run.output, written)) << run.output;
    }

    const std::string output = ReadTextFile(folder / "out.rgb");
    // Shows that a partial tail adds no output, and must stop the test on failure: compare below
    // throws when its start lies past the end of the string.
    ASSERT_EQ(output.size(), kPguFrameBytes * stream.frames);
    for (std::uint32_t number = 0; number < stream.frames; ++number) {
        const std::string expected =
            SingleWarp(Frame(stream.width, stream.height, number), folder, stream.algorithm);
        // Compared inside EXPECT_TRUE so that a mismatch reports the frame number and not
        // megabytes of raw pixels.
        EXPECT_TRUE(output.compare(number * kPguFrameBytes, kPguFrameBytes, expected) == 0)
            << "frame " << number;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Streams, StreamOfFrames,
    testing::Values(StreamCase{"three_frames", 64, 40, "nearest", 3, 0},
                    // Another input size and algorithm in a second invocation.
                    StreamCase{"other_size_bilinear", 97, 61, "bilinear", 2, 0},
                    StreamCase{"partial_last_frame", 64, 40, "nearest", 2, 1000},
                    StreamCase{"one_frame_then_a_partial_one", 64, 40, "nearest", 1, 1000}),
    [](const testing::TestParamInfo<StreamCase>& param) { return std::string(param.param.name); });

TEST(StreamOfFrames, RefusesAnExistingOutputWithoutForce) {
    const std::filesystem::path folder = TestFolder();
    const Image frame = Frame(8, 8, 0);
    WriteTextFile(folder / "in.rgb", std::string(frame.pixels.begin(), frame.pixels.end()));
    // Seven bytes that no warp would write, so the file shows whether the refused run touched it.
    WriteTextFile(folder / "out.rgb", "keep me");
    const std::vector<Argument> arguments = {"stream",
                                             "-w",
                                             ExamplePath("sample.warp"),
                                             "--pgu",
                                             "800x480",
                                             "--input-size",
                                             "8x8",
                                             "--height",
                                             "1200",
                                             "-i",
                                             folder / "in.rgb",
                                             "-o",
                                             folder / "out.rgb"};
    const ProgramResult refused = RunQorwarp(arguments);
    EXPECT_EQ(refused.exitCode, 1) << refused.output;
    EXPECT_TRUE(Contains(refused.output, "exists; give --force")) << refused.output;
    EXPECT_EQ(ReadTextFile(folder / "out.rgb"), "keep me");

    // Copying the refused arguments leaves --force as the only difference between the two runs.
    std::vector<Argument> forced = arguments;
    forced.emplace_back("--force");
    const ProgramResult replaced = RunQorwarp(forced);
    EXPECT_EQ(replaced.exitCode, 0) << replaced.output;
    // One 8 x 8 input frame gives one full PGU frame; the exact size also shows that the old text
    // was replaced and not appended to.
    EXPECT_EQ(ReadTextFile(folder / "out.rgb").size(), kPguFrameBytes);
}

#ifndef _WIN32
// Without -i and -o the frames come from standard input and go to standard output, the same bytes
// as between files.
TEST(StreamOfFrames, ReadsStandardInputAndWritesStandardOutput) {
    const std::filesystem::path folder = TestFolder();
    std::string input;
    for (std::uint32_t number = 0; number < 2; ++number) {
        const Image frame = Frame(64, 40, number);
        input.append(frame.pixels.begin(), frame.pixels.end());
    }
    WriteTextFile(folder / "in.rgb", input);
    const std::string common = std::string(QORWARP_PROGRAM) + " stream -w " +
                               ExamplePath("sample.warp").string() +
                               " --pgu 800x480 --input-size 64x40 --height 1200";
    // Standard output may carry nothing but frames, since a single line of report in it would
    // change the size checked below. Standard error is thrown away.
    ASSERT_EQ(std::system((common + " < " + (folder / "in.rgb").string() + " > " +
                           (folder / "piped.rgb").string() + " 2>/dev/null")
                              .c_str()),
              0);
    ASSERT_EQ(std::system((common + " -q -i " + (folder / "in.rgb").string() + " -o " +
                           (folder / "file.rgb").string())
                              .c_str()),
              0);
    const std::string piped = ReadTextFile(folder / "piped.rgb");
    // Checked before the comparison because two empty files would be equal as well.
    EXPECT_EQ(piped.size(), 2 * kPguFrameBytes);
    EXPECT_TRUE(piped == ReadTextFile(folder / "file.rgb"));
}

// ffmpeg decodes a video into raw frames, qorwarp warps them, ffmpeg encodes the result; the
// frames ffmpeg made, each warped alone, match the frames of the stream.
TEST(StreamThroughFfmpeg, WarpsEveryFrameOfAVideo) {
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    const std::filesystem::path folder = TestFolder();
    // With -nostdin ffmpeg takes no interactive commands from standard input; frames named as
    // input with "-i -" are still read from there.
    const std::string ffmpeg = "ffmpeg -hide_banner -loglevel error -nostdin ";
    const std::string video = (folder / "in.avi").string();
    // Ten frames per second for 0.5 seconds make the 5 frames that the checks below count on.
    ASSERT_EQ(std::system((ffmpeg +
                           "-f lavfi -i testsrc=size=160x96:rate=10:duration=0.5 "
                           "-c:v ffv1 " +
                           video)
                              .c_str()),
              0);
    // Raw video says nothing of its own size, so both ends of the pipe are told: 160x96 for the
    // frames going in, 800x480 for the encoder. The report goes to a log to keep it out of the
    // frames. No algorithm is given, so the comparison with "nearest" below also pins the default.
    const std::string command =
        ffmpeg + "-i " + video + " -f rawvideo -pix_fmt rgb24 - | " + QORWARP_PROGRAM +
        " stream -w " + ExamplePath("sample.warp").string() +
        " --pgu 800x480 --input-size 160x96 --height 1200 2>" + (folder / "stream.log").string() +
        " | " + ffmpeg + "-f rawvideo -pix_fmt rgb24 -s 800x480 -i - -c:v ffv1 " +
        (folder / "out.avi").string();
    // The shell returns the status of the last command in the pipe, the encoder, so the log and
    // the frame counts have to vouch for the stages before it.
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadTextFile(folder / "stream.log");
    EXPECT_TRUE(Contains(ReadTextFile(folder / "stream.log"), "streamed 5 frames"))
        << ReadTextFile(folder / "stream.log");

    // ffv1 is lossless: the frames come back as they were.
    ASSERT_EQ(std::system((ffmpeg + "-i " + video + " -f rawvideo -pix_fmt rgb24 " +
                           (folder / "in.rgb").string())
                              .c_str()),
              0);
    ASSERT_EQ(std::system((ffmpeg + "-i " + (folder / "out.avi").string() +
                           " -f rawvideo -pix_fmt rgb24 " + (folder / "out.rgb").string())
                              .c_str()),
              0);
    const std::string input = ReadTextFile(folder / "in.rgb");
    const std::string output = ReadTextFile(folder / "out.rgb");
    const std::size_t inputFrameBytes = 160u * 96u * 3u;
    // 5 * 46,080 = 230,400 bytes; the loop below cuts the input at these offsets and relies on the
    // size.
    ASSERT_EQ(input.size(), 5 * inputFrameBytes);
    ASSERT_EQ(output.size(), 5 * kPguFrameBytes);
    for (std::size_t number = 0; number < 5; ++number) {
        Image frame{160, 96, 3, {}};
        frame.pixels.assign(input.begin() + static_cast<std::ptrdiff_t>(number * inputFrameBytes),
                            input.begin() +
                                static_cast<std::ptrdiff_t>((number + 1) * inputFrameBytes));
        EXPECT_TRUE(output.compare(number * kPguFrameBytes, kPguFrameBytes,
                                   SingleWarp(frame, folder, "nearest")) == 0)
            << "frame " << number;
    }
}
#endif

} // namespace
} // namespace qorwarp::test
