// Every failure of qorwarp ends with one "qorwarp: error:" line that says what to do, and exits 2
// for a command line that cannot be run as given, 1 for a failure of the work.
#include "qorwarp_runner.h"

#include <gtest/gtest.h>

namespace qorwarp::test {
namespace {

// What counts as usage is what the arguments show by themselves, such as --pgu 800by480. A section
// index of 5 is well formed and is wrong only for a file with five sections, so that row expects
// kFailure.
constexpr int kUsage = 2;
constexpr int kFailure = 1;

// One row of the table below. The name becomes part of the test's name, so it has to be unique and
// made of letters and digits. The message parts are looked for one by one, in no set order.
struct FailingCall {
    const char* name;
    std::vector<Argument> arguments;
    int exitCode;
    std::vector<std::string> messageParts;
};

// An output that does not exist: the calls fail before they would write it. The name is this
// process's own, so that test runs of other builds on the machine cannot meet it.
std::filesystem::path UnwrittenOutput() {
    // The process id stays the same for the whole run, so the path put into the arguments when the
    // table is built is the one the test looks for afterwards.
    return std::filesystem::temp_directory_path() /
           ("qorwarp-never-written-" + std::to_string(CurrentProcessId()) + ".png");
}

// A complete warp call except for the choice of a section, which each row adds through its changes
// or leaves out on purpose: with no changes, the row NeitherHeightNorRotation gets its error. The
// PGU size is a parameter of its own, so that a row replaces the value instead of giving --pgu
// twice.
std::vector<Argument> WarpArguments(std::vector<Argument> changes,
                                    const std::string& pgu = "800x480") {
    std::vector<Argument> arguments = {"warp", "--warping", ExamplePath("sample.warp")};
    arguments.insert(arguments.end(), {"--input", ExamplePath("test-card.png"), "--output",
                                       UnwrittenOutput(), "--pgu", pgu});
    // The changes follow the valid options, so a misspelt or unknown option is met in a command
    // line that is otherwise filled in.
    arguments.insert(arguments.end(), changes.begin(), changes.end());
    return arguments;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FailingCall. Without it a failing row would be printed as the raw bytes of the struct.
void PrintTo(const FailingCall& call, std::ostream* out) {
    *out << call.name;
}

// Holds no state; it ties the table's row type to the TEST_P below, which reads its row through
// GetParam().
class FailingQorwarpCall : public testing::TestWithParam<FailingCall> {};

// Runs one row's command line and checks the exit status, the error prefix, that no output was
// left and then each message part. These are EXPECT checks, so one run reports everything that
// differs, with the program's output beside it.
TEST_P(FailingQorwarpCall, ExitsNonZeroWithAMessageThatSaysWhatToDo) {
    const ProgramResult run = RunQorwarp(GetParam().arguments);
    EXPECT_EQ(run.exitCode, GetParam().exitCode) << run.output;
    EXPECT_TRUE(Contains(run.output, "qorwarp: error: ")) << run.output;
    // The two checks differ in case: the tool's own line has a lower-case "error", while "ERROR"
    // stands for the line the plug-in prints to the console, which must not reach the user as
    // well.
    EXPECT_FALSE(Contains(run.output, "ERROR")) << "the plug-in's console line:\n" << run.output;
    // Holds for the rows that pass this path as their output: a refused call must not leave even
    // an empty file there.
    EXPECT_FALSE(std::filesystem::exists(UnwrittenOutput()));
    for (const std::string& part : GetParam().messageParts) {
        EXPECT_TRUE(Contains(run.output, part)) << "expected '" << part << "' in:\n" << run.output;
    }
}

// Some rows fix which error wins when two apply: with --heigth no section is chosen either, yet
// the unknown option is what gets reported. 0x480 has the right form and fails on its range,
// 800by480 on its form. 40000x40000 at three bytes per pixel is 4,800,000,000 bytes, more than a
// 32-bit count holds. A height of 1050 belongs to section 0 and a rotation of 1.5 to section 4, so
// giving both is refused rather than settled in favour of one. The height 12OO is spelt with two
// letters O.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailingQorwarpCall,
    testing::Values(
        FailingCall{"MissingWarpingFile",
                    {"warp", "--warping", "/no/such/file.warp", "--input",
                     ExamplePath("test-card.png"), "--output", UnwrittenOutput(), "--pgu",
                     "800x480", "--height", "1200"},
                    kFailure,
                    {"cannot open the warping file /no/such/file.warp: there is no such file"}},
        FailingCall{"MissingInputImage",
                    {"warp", "-w", ExamplePath("sample.warp"), "-i", "/no/such/card.png", "-o",
                     UnwrittenOutput(), "--pgu", "800x480", "--height", "1200"},
                    kFailure,
                    {"cannot open the input image /no/such/card.png: there is no such file"}},
        FailingCall{"MalformedPgu",
                    WarpArguments({"--height", "1200"}, "800by480"),
                    kUsage,
                    {"--pgu expects WIDTHxHEIGHT such as 800x480, not '800by480'"}},
        FailingCall{"EmptyPgu",
                    WarpArguments({"--height", "1200"}, "0x480"),
                    kUsage,
                    {"--pgu 0x480 is out of range"}},
        FailingCall{"PguTooLargeForThePlugin",
                    WarpArguments({"--height", "1200"}, "40000x40000"),
                    kUsage,
                    {"--pgu 40000x40000 is too large"}},
        FailingCall{"UnknownAlgorithm",
                    WarpArguments({"--height", "1200", "--algorithm", "cubic"}),
                    kUsage,
                    {"--algorithm", "cubic", "nearest"}},
        FailingCall{
            "PluginPathThatDoesNotExist",
            WarpArguments({"--height", "1200", "--plugin", "/no/such/libQORPlugin.so"}),
            kFailure,
            {"the plug-in library /no/such/libQORPlugin.so does not exist", "--plugin PATH"}},
        FailingCall{"PluginPathThatIsNoLibrary",
                    WarpArguments({"--height", "1200", "--plugin", ExamplePath("sample.warp")}),
                    kFailure,
                    {"cannot load the plug-in library", "--plugin PATH"}},
        FailingCall{"NeitherHeightNorRotation",
                    WarpArguments({}),
                    kUsage,
                    {"choose the section: give --height MM and/or --rotation DEG."}},
        FailingCall{"HeightThatIsNoNumber",
                    WarpArguments({"--height", "12OO"}),
                    kUsage,
                    {"--height needs a number, not '12OO'"}},
        FailingCall{"RotationThatIsNotFinite",
                    WarpArguments({"--rotation", "inf"}),
                    kUsage,
                    {"--rotation needs a finite number, not inf"}},
        FailingCall{"HeightAndRotationOfDifferentSections",
                    WarpArguments({"--height", "1050", "--rotation", "1.5"}),
                    kFailure,
                    {"the height is nearest to section 0 and the rotation to section 4",
                     "only one of --height and --rotation"}},
        FailingCall{"OutputOfAnUnknownType",
                    {"warp", "-w", ExamplePath("sample.warp"), "-i", ExamplePath("test-card.png"),
                     "-o", "warped.tif", "--pgu", "800x480", "--height", "1200"},
                    kUsage,
                    {"--output warped.tif: give a name ending in .png, .ppm, .pgm, .jpg or .jpeg"}},
        FailingCall{"FormatThatDisagreesWithTheExtension",
                    WarpArguments({"--height", "1200", "--format", "jpg"}),
                    kUsage,
                    {"--format jpg and the extension of --output"}},
        FailingCall{"QualityOutOfRange",
                    WarpArguments({"--height", "1200", "--quality", "101"}),
                    kUsage,
                    {"--quality"}},
        FailingCall{"InspectOfAMissingFile",
                    {"inspect", "/no/such/file.warp"},
                    kFailure,
                    {"cannot open the warping file /no/such/file.warp"}},
        FailingCall{"DrawOfASectionThatDoesNotExist",
                    {"draw", "-w", ExamplePath("sample.warp"), "--section", "5", "--pgu", "800x480",
                     "--output", UnwrittenOutput()},
                    kFailure,
                    {"--section 5: the file has 5 sections; give 0 to 4"}},
        FailingCall{"DrawByIndexAndHeightAtOnce",
                    {"draw", "-w", ExamplePath("sample.warp"), "--section", "1", "--height", "1200",
                     "--pgu", "800x480", "--output", UnwrittenOutput()},
                    kUsage,
                    {"--section chooses the section by itself"}},
        FailingCall{"DrawInAnUnknownFormat",
                    {"draw", ExamplePath("sample.warp"), "--section", "0", "--pgu", "800x480",
                     "--output", "grid.bmp"},
                    kUsage,
                    {"ending in .png or .svg"}},
        FailingCall{"PreviewViewNamedAsAnotherType",
                    {"preview", "-w", ExamplePath("sample.warp"), "--height", "1200", "-i",
                     ExamplePath("test-card.png"), "-o", "view.jpg"},
                    kUsage,
                    {"--output view.jpg: give a file name ending in .png"}},
        FailingCall{"PreviewDifferenceMapNamedAsAnotherType",
                    {"preview", "-w", ExamplePath("sample.warp"), "--height", "1200", "-i",
                     ExamplePath("test-card.png"), "--compare", ExamplePath("test-card.png"), "-o",
                     UnwrittenOutput(), "--difference", "difference.ppm"},
                    kUsage,
                    {"--difference difference.ppm: give a file name ending in .png"}},
        // The figures go to standard output: "-" is no way to ask for the heat map there.
        FailingCall{"DensityMapToStandardOutput",
                    {"density", "-w", ExamplePath("sample.warp"), "--pgu", "80x48", "--height",
                     "1200", "-o", "-"},
                    kUsage,
                    {"--output -: give a file name ending in .png"}},
        FailingCall{"NoSubcommand",
                    {},
                    kUsage,
                    {"warp, sweep, stream, preview, density, inspect, draw or make-sample"}},
        FailingCall{"MisspeltSubcommand",
                    {"wrap"},
                    kUsage,
                    {"qorwarp: error: unknown subcommand 'wrap'; did you mean 'warp'?"}},
        FailingCall{"MisspeltOption",
                    WarpArguments({"--heigth", "1200"}),
                    kUsage,
                    {"qorwarp: error: warp: unknown option '--heigth'; did you mean '--height'?"}},
        FailingCall{"MisspeltRequiredOption",
                    {"inspect", "--wraping", ExamplePath("sample.warp")},
                    kUsage,
                    {"unknown option '--wraping'; did you mean '--warping'?"}},
        FailingCall{"UnknownOptionWithNoNearName",
                    WarpArguments({"--height", "1200", "--colour-space", "srgb"}),
                    kUsage,
                    {"unknown option '--colour-space' (see 'qorwarp warp --help')"}},
        FailingCall{"MissingRequiredOption",
                    {"warp", "-w", ExamplePath("sample.warp"), "-i", ExamplePath("test-card.png"),
                     "--height", "1200", "--pgu", "800x480"},
                    kUsage,
                    {"warp: --output is required"}},
        FailingCall{"QuietAndVerboseAtOnce",
                    WarpArguments({"--height", "1200", "-q", "-v"}),
                    kUsage,
                    {"--quiet"}}),
    [](const auto& test) { return std::string(test.param.name); });

// A plain TEST may share the name of the parameterised suite, because the rows above run under
// "Cases/FailingQorwarpCall". It stands apart from the table because it has to write its warping
// file first.
TEST(FailingQorwarpCall, BrokenWarpingFileSaysWhereTheFileBreaks) {
    const std::filesystem::path file = TestFolder() / "broken.warp";
    WriteTextFile(file, "TARVO - Warping file v2.0\nsecond line\n0 2 2 2\n0.5 x\n");
    const ProgramResult run =
        RunQorwarp({"warp", "--warping", file, "--input", ExamplePath("test-card.png"), "--output",
                    UnwrittenOutput(), "--pgu", "800x480", "--height", "1200"});
    // The value of kFailure: the command line itself is in order and only the content of the file
    // is at fault.
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_TRUE(Contains(run.output, "line 4, column 5: expected the mirror rotation of section "
                                     "1"))
        << run.output;
}

} // namespace
} // namespace qorwarp::test
