// qorwarp follows the habits of command-line tools: --version and -h, data alone on standard
// output, -q and -v, a section chosen alike by every subcommand.
#include "qorwarp_runner.h"

#include <gtest/gtest.h>

namespace qorwarp::test {
namespace {

TEST(Version, NamesTheToolAndThePluginItLoads) {
    for (const char* option : {"--version", "-V"}) {
        ProgramStreams streams;
        streams.separateOutput = true;
        const ProgramResult run = RunQorwarp({option}, streams);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        // Text on standard output ends its lines with CR LF on Windows.
        std::string text;
        for (const char c : run.standardOutput) {
            if (c != '\r') {
                text += c;
            }
        }
        EXPECT_EQ(text.rfind("qorwarp ", 0), 0u) << text;
        for (const char* line : {"\nplug-in      ", "\ntype         QOR\n", "\nGUID         {",
                                 "\ndescription  ", "\nalgorithms   0 Nearest, 1 Bilinear\n"}) {
            EXPECT_TRUE(Contains(text, line)) << "no '" << line << "' in:\n" << text;
        }
    }
}

#ifdef _WIN32
// The UTF-16 command line can hold an unpaired surrogate, which no UTF-8 text does: qorwarp names
// the argument as a usage error rather than open a file of another name.
TEST(CommandLine, RefusesAnArgumentWithAnUnpairedSurrogate) {
    const std::wstring path = std::wstring(L"section") + static_cast<wchar_t>(0xD800) + L".warp";
    const ProgramResult run =
        RunProgram(QORWARP_PROGRAM, std::vector<std::wstring>{L"inspect", path});
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_TRUE(Contains(run.output, "argument 2 is no valid Unicode text")) << run.output;
}
#endif

TEST(Help, IsThereForEverySubcommand) {
    for (const char* command :
         {"warp", "inspect", "draw", "make-sample", "sweep", "stream", "preview", "density"}) {
        const ProgramResult run = RunQorwarp({command, "-h"});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_TRUE(Contains(run.output, std::string("Usage: qorwarp ") + command)) << run.output;
    }
}

struct VerbosityCase {
    const char* name;
    std::vector<Argument> options;
    std::vector<std::string> shown;
    std::vector<std::string> hidden;
};

void PrintTo(const VerbosityCase& verbosity, std::ostream* out) {
    *out << verbosity.name;
}

class WarpMessages : public testing::TestWithParam<VerbosityCase> {};

// Whatever is said goes to standard error: standard output stays empty when the output is a file.
TEST_P(WarpMessages, GoToStandardErrorAsTheVerbosityAsks) {
    const std::filesystem::path folder = TestFolder();
    std::vector<Argument> arguments = {"warp",
                                       "-w",
                                       ExamplePath("sample.warp"),
                                       "-i",
                                       ExamplePath("test-card.png"),
                                       "-o",
                                       folder / "warped.png",
                                       "--pgu",
                                       "80x48",
                                       "--height",
                                       "9000"};
    arguments.insert(arguments.end(), GetParam().options.begin(), GetParam().options.end());
    ProgramStreams streams;
    streams.separateOutput = true;
    const ProgramResult run = RunQorwarp(arguments, streams);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.standardOutput, "");
    for (const std::string& part : GetParam().shown) {
        EXPECT_TRUE(Contains(run.output, part)) << "no '" << part << "' in:\n" << run.output;
    }
    for (const std::string& part : GetParam().hidden) {
        EXPECT_FALSE(Contains(run.output, part)) << "'" << part << "' in:\n" << run.output;
    }
    EXPECT_TRUE(std::filesystem::exists(folder / "warped.png"));
}

const std::string kOutsideWarning =
    "qorwarp: warning: driver height 9000 mm lies outside the file's driver heights (1050 to 1350 "
    "mm); using section 4 of 5: mirror rotation 1.5 deg, driver height 1350 mm.";

INSTANTIATE_TEST_SUITE_P(
    Levels, WarpMessages,
    testing::Values(VerbosityCase{"Quiet", {"-q"}, {}, {"warning", "chosen", "wrote", "read"}},
                    VerbosityCase{"Normal",
                                  {},
                                  {kOutsideWarning, "chosen section 4 of 5", "wrote "},
                                  {"[1/1] read"}},
                    VerbosityCase{"Verbose",
                                  {"--verbose"},
                                  {kOutsideWarning, "[1/1] read ", "640 x 384, 3 channels",
                                   "output type png", "wrote "},
                                  {}}),
    [](const auto& test) { return std::string(test.param.name); });

// draw takes the section as warp does, by height and rotation, or by its index: the same picture.
TEST(Draw, ChoosesTheSectionByLabelsAsByIndex) {
    const std::filesystem::path folder = TestFolder();
    const auto draw = [&](const char* name, std::vector<Argument> choice) {
        std::vector<Argument> arguments = {
            "draw", "-w", ExamplePath("sample.warp"), "--pgu", "400x240", "-o", folder / name};
        arguments.insert(arguments.end(), choice.begin(), choice.end());
        const ProgramResult run = RunQorwarp(arguments);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        return ReadTextFile(folder / name);
    };
    const std::string byIndex = draw("index.svg", {"--section", "3"});
    EXPECT_TRUE(Contains(byIndex, "SECTION 3 OF 5")) << byIndex.substr(0, 400);
    EXPECT_EQ(draw("labels.svg", {"--height", "1275", "--rotation", "0.75"}), byIndex);
    EXPECT_EQ(draw("rotation.svg", {"--rotation", "0.8"}), byIndex);
}

} // namespace
} // namespace qorwarp::test
