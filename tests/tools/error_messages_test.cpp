// Every failure of qorwarp ends with a message that says what to do and a non-zero exit.
#include "qorwarp_runner.h"

#include <gtest/gtest.h>

namespace qorwarp::test {
namespace {

struct FailingCall {
    const char* name;
    std::vector<Argument> arguments;
    std::vector<std::string> messageParts;
};

std::vector<Argument> WarpArguments(std::vector<Argument> changes,
                                    const std::string& pgu = "800x480") {
    std::vector<Argument> arguments = {"warp", "--warping", ExamplePath("sample.warp")};
    arguments.insert(arguments.end(), {"--input", ExamplePath("test-card.png"), "--output",
                                       "/dev/null", "--pgu", pgu});
    arguments.insert(arguments.end(), changes.begin(), changes.end());
    return arguments;
}

void PrintTo(const FailingCall& call, std::ostream* out) {
    *out << call.name;
}

class FailingQorwarpCall : public testing::TestWithParam<FailingCall> {};

TEST_P(FailingQorwarpCall, ExitsNonZeroWithAMessageThatSaysWhatToDo) {
    const ProgramResult run = RunQorwarp(GetParam().arguments);
    EXPECT_NE(run.exitCode, 0) << run.output;
    for (const std::string& part : GetParam().messageParts) {
        EXPECT_TRUE(Contains(run.output, part)) << "expected '" << part << "' in:\n" << run.output;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailingQorwarpCall,
    testing::Values(
        FailingCall{"MissingWarpingFile",
                    {"warp", "--warping", "/no/such/file.warp", "--input",
                     ExamplePath("test-card.png"), "--output", "/dev/null", "--pgu", "800x480",
                     "--height", "1200"},
                    {"Cannot load warping file (status 9)", "Check the path given with --warping"}},
        FailingCall{"MissingInputImage",
                    {"warp", "--warping", ExamplePath("sample.warp"), "--input",
                     "/no/such/card.png", "--output", "/dev/null", "--pgu", "800x480", "--height",
                     "1200"},
                    {"/no/such/card.png does not exist", "--input"}},
        FailingCall{"MalformedPgu",
                    WarpArguments({"--height", "1200"}, "800by480"),
                    {"--pgu expects WIDTHxHEIGHT such as 800x480, not '800by480'"}},
        FailingCall{"EmptyPgu",
                    WarpArguments({"--height", "1200"}, "0x480"),
                    {"--pgu 0x480 is out of range"}},
        FailingCall{"PguTooLargeForThePlugin",
                    WarpArguments({"--height", "1200"}, "40000x40000"),
                    {"--pgu 40000x40000 is too large"}},
        FailingCall{"UnknownAlgorithm",
                    WarpArguments({"--height", "1200", "--algorithm", "cubic"}),
                    {"--algorithm", "cubic", "nearest"}},
        FailingCall{
            "PluginPathThatDoesNotExist",
            WarpArguments({"--height", "1200", "--plugin", "/no/such/libQORPlugin.so"}),
            {"the plug-in library /no/such/libQORPlugin.so does not exist", "--plugin PATH"}},
        FailingCall{"PluginPathThatIsNoLibrary",
                    WarpArguments({"--height", "1200", "--plugin", ExamplePath("sample.warp")}),
                    {"cannot load the plug-in library", "--plugin PATH"}},
        FailingCall{"NeitherHeightNorRotation",
                    WarpArguments({}),
                    {"Missing one or several input parameters (status 11)", "Give --height MM"}},
        FailingCall{"HeightAndRotationOfDifferentSections",
                    WarpArguments({"--height", "1050", "--rotation", "1.5"}),
                    {"(status 12)", "only one of --height and --rotation"}},
        FailingCall{"InspectOfAMissingFile",
                    {"inspect", "/no/such/file.warp"},
                    {"cannot open the warping file /no/such/file.warp"}},
        FailingCall{"DrawOfASectionThatDoesNotExist",
                    {"draw", ExamplePath("sample.warp"), "--section", "5", "--pgu", "800x480",
                     "--output", "/dev/null.png"},
                    {"--section 5: the file has 5 sections; give 0 to 4"}},
        FailingCall{"DrawInAnUnknownFormat",
                    {"draw", ExamplePath("sample.warp"), "--section", "0", "--pgu", "800x480",
                     "--output", "grid.bmp"},
                    {"ending in .png or .svg"}},
        FailingCall{"NoSubcommand", {}, {"warp", "inspect", "draw", "make-sample"}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(FailingQorwarpCall, BrokenWarpingFileGivesThePluginStatusAndWhereTheFileBreaks) {
    const std::filesystem::path file = TestFolder() / "broken.warp";
    WriteTextFile(file, "TARVO - Warping file v2.0\nsecond line\n0 2 2 2\n0.5 x\n");
    const ProgramResult run =
        RunQorwarp({"warp", "--warping", file, "--input", ExamplePath("test-card.png"), "--output",
                    "/dev/null", "--pgu", "800x480", "--height", "1200"});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_TRUE(Contains(run.output, "Cannot load warping file (status 9)")) << run.output;
    EXPECT_TRUE(Contains(run.output, "At line 4, column 5: expected the mirror rotation of section "
                                     "1"))
        << run.output;
}

} // namespace
} // namespace qorwarp::test
