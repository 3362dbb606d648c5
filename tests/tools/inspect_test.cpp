// qorwarp inspect on a good file with every kind of warning, and on broken files.
#include "qorwarp_runner.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <random>
#include <set>
#include <utility>

namespace qorwarp::test {
namespace {

// Four sections of 3 x 2 points for a 100 x 50 PGU:
//   0 (rotation 0, height 1000): a plain grid;
//   1 (1, 1100): grid row 0 turns back at column 2 (60 then 40);
//   2 (1, 1000): the rotation search finds section 1 first, the height search section 0;
//   3 (0, 1000): the label of section 0 again, and a point at horizontal 120, beyond the PGU.
constexpr const char* kFixture = "ZEMRA - Warping file v1.0\n"
                                 "fixture with one problem of each kind\n"
                                 "7\n"
                                 "4 3 2\n"
                                 "0 1 1 0 rotations\n"
                                 "1000 1100 1000 1000 heights\n"
                                 "0 50  50 50  100 50   0 0  50 0  100 0\n"
                                 "10 50  60 50  40 50   12 0  50 0  90 0\n"
                                 "0 50  50 50  100 50   0 0  50 0  100 0\n"
                                 "0 50  50 50  120 50   0 0  50 0  100 0\n";

using Json = nlohmann::json;

// Runs the program and returns the JSON part of its output. A wrong exit code is recorded but does
// not stop the parsing, so the caller still gets to compare the document. The arguments must
// include --json.
Json InspectJson(const std::vector<Argument>& arguments, int expectedExit) {
    const ProgramResult run = RunQorwarp(arguments);
    EXPECT_EQ(run.exitCode, expectedExit) << run.output;
    // The JSON document is printed first; an error line may follow it.
    const std::size_t end = run.output.find("\n}\n");
    if (run.output.empty() || run.output.front() != '{' || end == std::string::npos) {
        ADD_FAILURE() << "no JSON document in: " << run.output;
        // The empty object lets the caller go on, and its first at() then throws, which ends the
        // test as failed.
        return Json::object();
    }
    // The + 2 keeps the line feed and the brace and cuts off whatever follows them.
    return Json::parse(run.output.substr(0, end + 2));
}

// Reduces the warnings to pairs of kind and section, so tests depend neither on their order nor on
// their wording. Equal pairs collapse into one.
std::set<std::pair<std::string, int>> WarningKinds(const Json& json) {
    std::set<std::pair<std::string, int>> kinds;
    for (const Json& warning : json.at("warnings")) {
        // A warning without a section number is entered as -1, which no section can have.
        kinds.insert({warning.at("kind"), warning.value("section", -1)});
    }
    return kinds;
}

TEST(Inspect, ListsTheSectionsAndWarnsOfWhatWillHurtAWarp) {
    const std::filesystem::path file = TestFolder() / "fixture.warp";
    WriteTextFile(file, kFixture);
    const Json json = InspectJson({"inspect", file, "--pgu", "100x50", "--json"}, 0);
    EXPECT_EQ(json.at("version"), "1.0");
    EXPECT_EQ(json.at("sectionCount"), 4);
    EXPECT_EQ(json.at("gridColumns"), 3);
    EXPECT_EQ(json.at("gridRows"), 2);
    ASSERT_EQ(json.at("sections").size(), 4u);
    const Json& folded = json.at("sections").at(1);
    EXPECT_EQ(folded.at("mirrorRotation"), 1);
    EXPECT_EQ(folded.at("driverHeight"), 1100);
    // The extremes are taken over all points of the section and not from its corners: the
    // horizontal values are 10, 60, 40, 12, 50 and 90, so the range is 10 to 90.
    EXPECT_EQ(folded.at("horizontal"), (Json{{"min", 10}, {"max", 90}}));
    EXPECT_EQ(folded.at("vertical"), (Json{{"min", 0}, {"max", 50}}));
    EXPECT_EQ(json.at("sections").at(3).at("horizontal").at("max"), 120);

    // The whole set is compared, so an additional warning fails the test as much as a lacking one.
    // Section 3 appears twice, once for each of its two problems.
    const std::set<std::pair<std::string, int>> expected = {
        {"folded", 1}, {"search-mismatch", 2}, {"beyond-pgu", 3}, {"duplicate-label", 3}};
    EXPECT_EQ(WarningKinds(json), expected);

    // Without a PGU nothing is beyond it.
    const Json withoutPgu = InspectJson({"inspect", file, "--json"}, 0);
    EXPECT_EQ(WarningKinds(withoutPgu).count({"beyond-pgu", 3}), 0u);
    // Of the four warnings, the three that do not depend on the PGU must remain.
    EXPECT_EQ(WarningKinds(withoutPgu).size(), 3u);
}

TEST(Inspect, PrintsATableAndTheWarningsAsText) {
    const std::filesystem::path file = TestFolder() / "fixture.warp";
    WriteTextFile(file, kFixture);
    const ProgramResult run = RunQorwarp({"inspect", file, "--pgu", "100x50"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(Contains(run.output, "\"ZEMRA - Warping file v1.0\" (version 1.0)")) << run.output;
    EXPECT_TRUE(Contains(run.output, "10 .. 90")) << run.output;
    // The count also catches a warning given twice, which the set of the JSON test would hide.
    EXPECT_TRUE(Contains(run.output, "4 warnings:")) << run.output;
    EXPECT_TRUE(Contains(run.output, "grid row 0 turns back at column 2 (horizontal 60 then 40)"))
        << run.output;
    // Section 2 has rotation 1 and height 1000. Section 1 is the first with that rotation and
    // section 0 the first with that height, so the two searches disagree and neither finds section
    // 2.
    EXPECT_TRUE(Contains(run.output, "the height search picks section 0 and the rotation search "
                                     "section 1"))
        << run.output;
}

// One broken file and the error expected for it. The name becomes part of the test's name, so it
// must be unique and consist of letters, digits or underscores.
struct BrokenFile {
    const char* name;
    // A std::string, so that it can hold a NUL byte. Where a digit follows an escaped byte, the
    // literal is split, as in "\xB0" "5 1", because the escape would otherwise take in the 5.
    std::string text;
    // The status number inside the JSON error object, not the exit code, which is 1 for each of
    // these files.
    int status;
    // Line and column both count from 1.
    int line;
    int column;
    const char* item;
    bool endOfText;
    const char* message; // part of the error line
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BrokenFile. Without it, a failure would print the bytes of the struct.
void PrintTo(const BrokenFile& broken, std::ostream* out) {
    *out << broken.name;
}

const std::string kHeader = "TARVO - Warping file v2.0\nsecond line\n";

class InspectOfABrokenFile : public testing::TestWithParam<BrokenFile> {};

TEST_P(InspectOfABrokenFile, ReportsTheLineAndColumnOfTheFirstProblem) {
    const BrokenFile& broken = GetParam();
    const std::filesystem::path file = TestFolder() / "broken.warp";
    WriteTextFile(file, broken.text);

    // The document must be printed even when the file is refused, together with exit code 1.
    const Json json = InspectJson({"inspect", file, "--json"}, 1);
    const Json& error = json.at("error");
    EXPECT_EQ(error.at("status"), broken.status);
    EXPECT_EQ(error.at("line"), broken.line);
    EXPECT_EQ(error.at("column"), broken.column);
    EXPECT_EQ(error.at("item"), broken.item);
    EXPECT_EQ(error.at("endOfText"), broken.endOfText);
    // The same words in JSON as in the text, bytes that are not UTF-8 escaped alike.
    EXPECT_TRUE(Contains(error.at("message").get<std::string>(), broken.message))
        << error.at("message");

    // The same file is read again without --json, so both forms are held to one position and one
    // wording. Here the message must also follow directly after the position and the word
    // "expected".
    const ProgramResult text = RunQorwarp({"inspect", file});
    EXPECT_EQ(text.exitCode, 1);
    EXPECT_TRUE(Contains(text.output, "line " + std::to_string(broken.line) + ", column " +
                                          std::to_string(broken.column) + ": expected " +
                                          broken.message))
        << text.output;
}

// Grid values come in pairs of horizontal and vertical, which settles the point an error names. In
// a 2 x 2 grid the values 1 2 3 4 5 fill row 0 and the horizontal of row 1, column 0, so its
// vertical is lacking, and column 10 is just behind the last digit. In "1 2 3.5" the 3 is read as
// a whole number and ".5" at column 6 is taken for the next value. Bytes that are not printable
// text are expected as \x and two digits, so a NUL before a 5 reads \x005.
INSTANTIATE_TEST_SUITE_P(
    Cases, InspectOfABrokenFile,
    testing::Values(
        BrokenFile{"TrailingBlankInHeader", "TARVO - Warping file v2.0 \nx\n", 10, 1, 1,
                   "header-line", false, "a header line"},
        BrokenFile{"LetterForARotation", kHeader + "0 2 2 2\n0.5 x\n", 9, 4, 5, "mirror-rotation",
                   false, "the mirror rotation of section 1 (a decimal number), found 'x'"},
        BrokenFile{"FileEndsInsideAGrid", kHeader + "0 1 2 2\n0\n10\n1 2 3 4 5\n", 9, 6, 10,
                   "grid-value", true,
                   "the vertical value of grid point (row 1, column 0) of section 0 (an unsigned "
                   "decimal integer), but the file ends there"},
        BrokenFile{"FractionalGridValue", kHeader + "0 1 2 2\n0\n10\n1 2 3.5 4 5 6 7 8\n", 9, 6, 6,
                   "grid-value", false,
                   "the vertical value of grid point (row 0, column 1) of section 0 (an unsigned "
                   "decimal integer), found '.5'"},
        BrokenFile{"MissingGridColumns", kHeader + "0 5", 9, 3, 4, "grid-columns", true,
                   "the number of grid columns"},
        BrokenFile{"ByteOrderMark", "\xEF\xBB\xBF" + kHeader + "0 1 2 2\n", 10, 1, 1, "header-line",
                   false,
                   "a header line such as \"TARVO - Warping file v3.0\" (one of the six known "
                   "headers, exactly, as the whole first line), found \"\\xEF\\xBB\\xBFTARVO - "
                   "Warping file v2.0\": the file starts with a UTF-8 byte-order mark; remove it"},
        BrokenFile{"Latin1ByteInANumber",
                   kHeader + "0 1 2 2\n\xB0"
                             "5 1\n",
                   9, 4, 1, "mirror-rotation", false,
                   "the mirror rotation of section 0 (a decimal number), found '\\xB05'"},
        BrokenFile{
            "NulByteInANumber",
            kHeader + std::string("0 1 2 2\n\0"
                                  "5 1\n",
                                  13),
            9, 4, 1, "mirror-rotation", false,
            "the mirror rotation of section 0 (a decimal number), found '\\x005' (a NUL byte: "
            "the file is binary, or not 8-bit text)"}),
    [](const auto& test) { return std::string(test.param.name); });

// Standard output of inspect --json parses as one JSON document: the file's sections, or an error
// object with a message.
void ExpectOneDocument(const std::filesystem::path& file, const std::string& what) {
    ProgramStreams streams;
    // Standard output is captured by itself, so that an error line on the other stream cannot get
    // into the JSON text.
    streams.separateOutput = true;
    const ProgramResult run = RunQorwarp({"inspect", "--json", file}, streams);
    // Good and refused files are both accepted here; a crash would end with another exit code.
    EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 1) << what << ": " << run.output;
    Json json;
    try {
        // The whole output is parsed, not a part cut out as in InspectJson, so any text before or
        // after the document makes this throw.
        json = Json::parse(run.standardOutput);
    } catch (const Json::exception& error) {
        ADD_FAILURE() << what << ": " << error.what() << " in:\n" << run.standardOutput;
        return;
    }
    if (run.exitCode == 0) {
        EXPECT_TRUE(json.contains("sections")) << what;
    } else {
        EXPECT_FALSE(json.at("error").at("message").get<std::string>().empty()) << what;
    }
}

TEST(InspectJson, IsOneDocumentForEveryPrefixOfAGoodFileAndForRandomBytes) {
    const std::filesystem::path folder = TestFolder();
    // A valid file of two sections with bytes such as 0xE9 in its free text. These are not valid
    // UTF-8 where they stand, so they have to be escaped or converted before they can be put into
    // JSON.
    const std::string good = "ZEMRA - Warping file v1.0\n\xE9t\xE9 \xB0\n7\n2 2 2\n0 1 r\xE9\n"
                             "1000 1100\n0 5 9 5 0 0 9 0\n1 5 9 5 0 0 9 1\n";
    // The range includes length 0, the empty file, and the full length, the good file itself.
    for (std::size_t length = 0; length <= good.size(); ++length) {
        const std::filesystem::path file = folder / ("prefix-" + std::to_string(length) + ".warp");
        WriteTextFile(file, good.substr(0, length));
        ExpectOneDocument(file, "the first " + std::to_string(length) + " bytes");
    }
    // A fixed seed makes each run test the same bytes, so a failing round can be repeated.
    std::mt19937 random(20261225);
    for (int round = 0; round < 24; ++round) {
        // The first 40 bytes end just after the line "2 2 2", so in even rounds the random bytes
        // stand where the mirror rotations are expected. In odd rounds they start the file and
        // meet the header check.
        std::string bytes = round % 2 == 0 ? good.substr(0, 40) : std::string();
        const std::size_t length = 1 + random() % 200;
        for (std::size_t i = 0; i < length; ++i) {
            bytes.push_back(static_cast<char>(random() & 0xFFu));
        }
        const std::filesystem::path file = folder / ("random-" + std::to_string(round) + ".warp");
        WriteTextFile(file, bytes);
        ExpectOneDocument(file, "random bytes, round " + std::to_string(round));
    }
    // Paths that cannot be read as a file must also give a JSON error object: this one is never
    // created, and the next is a directory.
    ExpectOneDocument(folder / "missing.warp", "a file that does not exist");
    ExpectOneDocument(folder, "a folder");
}

} // namespace
} // namespace qorwarp::test
