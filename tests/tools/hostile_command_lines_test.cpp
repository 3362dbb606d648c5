// qorwarp against command lines that would lose a user's file: each row runs the real program in a
// folder of its own and checks its exit status, its message, that every file that was there keeps
// its bytes and that nothing else appears (no partial output, no temporary file).
#include "qorwarp_runner.h"

#include "images/image.h"
#include "images/image_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace qorwarp::test {
namespace {

namespace fs = std::filesystem;

// Every file below a folder with its bytes, by its path relative to the folder ("shots/a.png").
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    // Keys are UTF-8 with forward slashes on every system, so a name such as "warped/good.png" in
    // a row's created list matches on Windows too. Folders get no entry, so a row that makes a new
    // folder lists only the files in it. A symbolic link to a file counts as a regular file here
    // and is recorded with its target's bytes.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            const std::u8string name = fs::relative(entry.path(), folder).generic_u8string();
            files[std::string(name.begin(), name.end())] = ReadTextFile(entry.path());
        }
    }
    return files;
}

// Fills a three-channel image with bytes that step by 29 and wrap at 256: with seed 1 they begin
// 1, 30, 59, and the tenth is 262 - 256 = 6. Another seed gives other bytes, so pictures do not
// pass for one another.
Image Pattern(std::uint32_t width, std::uint32_t height, std::uint8_t seed) {
    Image image{width, height, 3, {}};
    for (std::uint32_t i = 0; i < width * height * 3; ++i) {
        image.pixels.push_back(static_cast<std::uint8_t>((i * 29u + seed) & 0xFFu));
    }
    return image;
}

// What a row asks of the system. The test skips a row whose need cannot be met, and the two file
// size values also decide which limit the program runs under.
enum class Needs {
    Nothing,
    SymbolicLink,  // a symbolic link can be made here (not always under Wine)
    FileSizeLimit, // the system can limit the size of the files a program writes
    FileSizeEnd,   // the same, and a write beyond the limit ends the program by a signal
};

// The files every row starts from. "hard.png" is a hard link to "card.png", "warp-link.png" one to
// "sample.warp", "link.png" a symbolic link to "card.png" (when the system makes one); the names
// with accents are a hard-linked pair too, for paths that are not ASCII (UTF-16 on Windows).
struct Fixture {
    fs::path folder;
    // Stays false when making the link failed for whatever reason; the row that needs link.png is
    // then skipped.
    bool symbolicLink = false;

    fs::path operator()(const char* name) const { return folder / fs::path(name); }
    // A char8_t name is converted as UTF-8 on every system. Through the char overload, Windows
    // would read the accented names in its code page and arrive at other files.
    fs::path operator()(const char8_t* name) const { return folder / fs::path(name); }

    // Needs a folder without these names, since copying onto an existing file throws. Files are
    // made before the hard links to them, because a hard link needs an existing target.
    explicit Fixture(const fs::path& where) : folder(where) {
        // The rows work on copies, so a run that did overwrite its input would not damage the
        // example files.
        fs::copy_file(ExamplePath("sample.warp"), folder / "sample.warp");
        fs::copy_file(ExamplePath("test-card.png"), folder / "card.png");
        WritePngFile(folder / "out.png", Pattern(7, 5, 1));
        fs::create_directories(folder / "shots");
        WritePngFile(folder / "shots" / "a.png", Pattern(40, 30, 2));
        WritePngFile(folder / "shots" / "b.png", Pattern(30, 40, 3));
        fs::create_directories(folder / "batch");
        WritePngFile(folder / "batch" / "good.png", Pattern(40, 30, 4));
        // Named like a picture, so the batch picks it up and fails on its content. It is the one
        // failure in "warped 2 of 3 images"; notes.txt is not among the three.
        WriteTextFile(folder / "batch" / "bad.png", "not a picture");
        std::string pgm = "P5\n20 10\n255\n";
        // The header promises 20 x 10 grey pixels of one byte each, hence exactly 200 bytes.
        pgm.append(200, '\x7f');
        WriteTextFile(folder / "batch" / "grey.pgm", pgm);
        WriteTextFile(folder / "batch" / "notes.txt", "the shots of Monday");
        fs::create_hard_link(folder / "card.png", folder / "hard.png");
        // Gives the warping file a name with an image extension. An output of that name passes the
        // check of the extension, so only a comparison of the files themselves can refuse it.
        fs::create_hard_link(folder / "sample.warp", folder / "warp-link.png");
        WritePngFile(folder / fs::path(u8"Prüfbild-日本.png"), Pattern(16, 9, 5));
        fs::create_hard_link(folder / fs::path(u8"Prüfbild-日本.png"),
                             folder / fs::path(u8"Ausgabe-é.png"));
        std::error_code error;
        // The target is relative to the link's own folder. The error_code form keeps a system
        // without symbolic links from throwing, so that the other rows still run.
        fs::create_symlink("card.png", folder / "link.png", error);
        symbolicLink = !error;
    }
};

// The arguments are a function because the paths depend on the Fixture, which exists only once the
// test runs, long after the table is built. An exitCode of -1 stands for a program ended by a
// signal. Files in created must appear, and no others may.
struct HostileRow {
    const char* name;
    std::function<std::vector<Argument>(const Fixture&)> arguments;
    int exitCode;
    std::string message;
    std::vector<std::string> created; // files that appear, relative to the folder
    Needs needs = Needs::Nothing;
    std::function<void(const Fixture&)> prepare = nullptr; // before the run, after the snapshot
};

void PrintTo(const HostileRow& row, std::ostream* out) {
    *out << row.name;
}

// A warp at a small PGU, to be quick; the image written at 800 x 480 is larger than the file size
// limit of the rows that need one.
std::vector<Argument> Warp(const Fixture& at, Argument input, Argument output,
                           std::vector<Argument> more = {}, const char* pgu = "80x48") {
    // Height 1200 selects section 2 of the sample's five, which the signal row looks for in the
    // output.
    std::vector<Argument> arguments = {"warp",  "-w", at("sample.warp"), "-i",  input, "-o", output,
                                       "--pgu", pgu,  "--height",        "1200"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

bool CanLimitFileSize() {
#ifdef _WIN32
    return false;
#else
    return true;
#endif
}

class HostileCommandLine : public testing::TestWithParam<HostileRow> {};

// Takes the folder's content before and after the run and accounts for every file: the expected
// new ones are struck off first, then those that were there before, and whatever is left is an
// error. For the batch row, warped/good.png and warped/grey.png go first and the original files
// after them.
TEST_P(HostileCommandLine, ExitsWithItsMessageAndLeavesEveryFileAsItWas) {
    const HostileRow& row = GetParam();
    const Fixture fixture(TestFolder());
    if (row.needs == Needs::SymbolicLink && !fixture.symbolicLink) {
        GTEST_SKIP() << "this system made no symbolic link in " << fixture.folder.string();
    }
    const bool limited = row.needs == Needs::FileSizeLimit || row.needs == Needs::FileSizeEnd;
    if (limited && !CanLimitFileSize()) {
        GTEST_SKIP() << "Windows has no limit of the size of the files a program writes";
    }
    // Taken before prepare runs, so anything prepare did to a file's bytes would count as a
    // change. The one prepare in the table alters permissions only.
    const std::map<std::string, std::string> before = Snapshot(fixture.folder);
    if (row.prepare) {
        row.prepare(fixture);
    }
    ProgramStreams streams;
    if (limited) {
        streams.fileSizeBlocks = 8; // 4 KiB: the warped image needs more
        // Chooses between the two ends of a write beyond the limit: an error that the program can
        // report, or a signal that stops it.
        streams.fileSizeSignalEnds = row.needs == Needs::FileSizeEnd;
    }
    const ProgramResult run = RunQorwarp(row.arguments(fixture), streams);
    // Undoes the read-only row's change, because Windows does not delete a read-only file. The
    // other rows find the file writable already.
    fs::permissions(fixture("out.png"), fs::perms::owner_write, fs::perm_options::add);

    EXPECT_EQ(run.exitCode, row.exitCode) << run.output;
    EXPECT_TRUE(Contains(run.output, row.message)) << "expected '" << row.message << "' in:\n"
                                                   << run.output;
    std::map<std::string, std::string> after = Snapshot(fixture.folder);
    for (const std::string& name : row.created) {
        // erase returns how many entries it removed, so 0 means that the promised file is missing.
        EXPECT_EQ(after.erase(name), 1u) << name << " was not written";
    }
    for (const auto& [name, bytes] : before) {
        const auto now = after.find(name);
        if (now == after.end()) {
            // Records the failure without leaving the test, so that every lost file is named.
            ADD_FAILURE() << name << " is gone";
            continue;
        }
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print both files' bytes into the
        // log.
        EXPECT_TRUE(now->second == bytes) << name << " changed";
        after.erase(now);
    }
    for (const auto& [name, bytes] : after) {
        ADD_FAILURE() << name << " appeared (" << bytes.size() << " bytes)";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, HostileCommandLine,
    testing::Values(
        HostileRow{
            "OutputIsTheInput",
            [](const Fixture& at) { return Warp(at, at("card.png"), at("card.png"), {"-f"}); },
            1,
            "is a file this command reads",
            {}},
        HostileRow{"OutputIsTheInputThroughDot",
                   [](const Fixture& at) {
                       // Joining paths does not normalise them, so the "." reaches the program and
                       // the two names differ as text.
                       return Warp(at, at("card.png"), at.folder / "." / "card.png", {"-f"});
                   },
                   1,
                   "is a file this command reads",
                   {}},
        HostileRow{"OutputIsTheInputThroughDotDot",
                   [](const Fixture& at) {
                       // The way through ".." needs the folder shots to exist, which the fixture
                       // sees to.
                       return Warp(at, at("card.png"), at.folder / "shots" / ".." / "card.png",
                                   {"--force"});
                   },
                   1,
                   "is a file this command reads",
                   {}},
        HostileRow{
            "OutputIsAHardLinkToTheInput",
            [](const Fixture& at) { return Warp(at, at("card.png"), at("hard.png"), {"-f"}); },
            1,
            "is a file this command reads",
            {}},
        HostileRow{
            "OutputIsASymbolicLinkToTheInput",
            [](const Fixture& at) { return Warp(at, at("card.png"), at("link.png"), {"-f"}); },
            1,
            "is a file this command reads",
            {},
            Needs::SymbolicLink},
        HostileRow{"OutputIsTheInputByANameThatIsNotAscii",
                   [](const Fixture& at) {
                       // Both names belong to one file through the hard link, so the text of the
                       // paths gives no hint of it.
                       return Warp(at, at(u8"Prüfbild-日本.png"), at(u8"Ausgabe-é.png"), {"-f"});
                   },
                   1,
                   "is a file this command reads",
                   {}},
        HostileRow{
            "OutputIsTheWarpingFile",
            [](const Fixture& at) { return Warp(at, at("card.png"), at("sample.warp"), {"-f"}); },
            2,
            "--output",
            {}},
        HostileRow{
            "OutputIsAHardLinkToTheWarpingFile",
            [](const Fixture& at) { return Warp(at, at("card.png"), at("warp-link.png"), {"-f"}); },
            1,
            "is a file this command reads",
            {}},
        HostileRow{"OutputExistsWithoutForce",
                   [](const Fixture& at) { return Warp(at, at("card.png"), at("out.png")); },
                   1,
                   "exists; give --force (-f) to replace it",
                   {}},
        HostileRow{"FolderIntoItself",
                   [](const Fixture& at) { return Warp(at, at("shots"), at("shots"), {"-f"}); },
                   1,
                   "is a file this command reads",
                   {}},
        HostileRow{
            "ReadOnlyOutputWithForce",
            [](const Fixture& at) { return Warp(at, at("card.png"), at("out.png"), {"-f"}); },
            1,
            "is read-only",
            {},
            Needs::Nothing,
            [](const Fixture& at) {
                // Removes the write permission for owner, group and others, since --force is meant
                // to replace an existing file but not a protected one.
                fs::permissions(at("out.png"),
                                fs::perms::owner_write | fs::perms::group_write |
                                    fs::perms::others_write,
                                fs::perm_options::remove);
            }},
        HostileRow{"WriteThatFailsHalfWayOverAnExistingFile",
                   [](const Fixture& at) {
                       // At 800 x 480 the picture outgrows the 4096 bytes allowed, after the write
                       // has begun. The old out.png has to keep its bytes all the same.
                       return Warp(at, at("card.png"), at("out.png"), {"-f"}, "800x480");
                   },
                   1,
                   "File too large; the file is as it was",
                   {},
                   Needs::FileSizeLimit},
        HostileRow{"WriteThatFailsHalfWayIntoANewFile",
                   [](const Fixture& at) {
                       // There is no earlier file to keep here. The empty created list means that
                       // a partial new.png, or a temporary file beside it, fails the row.
                       return Warp(at, at("card.png"), at("new.png"), {}, "800x480");
                   },
                   1,
                   "File too large",
                   {},
                   Needs::FileSizeLimit},
        // Ended by a signal in the middle of the write: no exit status, the old file and no
        // temporary file left.
        HostileRow{"WriteEndedHalfWayByASignal",
                   [](const Fixture& at) {
                       // A program ended by a signal cannot print an error any more, so the row
                       // looks for the message about the section, which comes before the write.
                       return Warp(at, at("card.png"), at("out.png"), {"-f"}, "800x480");
                   },
                   -1,
                   "chosen section 2 of 5",
                   {},
                   Needs::FileSizeEnd},
        HostileRow{"BatchGoesOnPastABadImage",
                   [](const Fixture& at) { return Warp(at, at("batch"), at("warped")); },
                   1,
                   "qorwarp: error: warped 2 of 3 images; failed: bad.png: ",
                   {"warped/good.png", "warped/grey.png"}},
        HostileRow{
            "MakeSampleOverAnExistingWarpingFile",
            [](const Fixture& at) -> std::vector<Argument> {
                // The test card would be a new file, but created is empty: the refusal has to come
                // before either of the two is written.
                return {"make-sample", "-w", at("sample.warp"), "--test-card", at("new-card.png")};
            },
            1,
            "exists; give --force (-f) to replace it",
            {}},
        HostileRow{"MakeSampleWithOneFileForBoth",
                   [](const Fixture& at) -> std::vector<Argument> {
                       // Neither file exists yet, so there is no common file to recognise; the two
                       // spellings have to be seen as one path. With -f the refusal cannot come
                       // from the check for existing files.
                       return {"make-sample",
                               "-w",
                               at("both.png"),
                               "--test-card",
                               at.folder / "." / "both.png",
                               "-f"};
                   },
                   1,
                   "name the same file",
                   {}},
        HostileRow{"DrawOverTheWarpingFile",
                   [](const Fixture& at) -> std::vector<Argument> {
                       // Reads the warping file by one name and writes to it by the other. The
                       // extension .warp is refused first, as a usage error with status 2.
                       return {"draw",  "-w", at("warp-link.png"), "--section", "0", "--pgu",
                               "80x48", "-o", at("sample.warp"),   "-f"};
                   },
                   2,
                   ".png or .svg",
                   {}},
        HostileRow{"DrawOverItsInputImage",
                   [](const Fixture& at) -> std::vector<Argument> {
                       return {"draw",
                               "-w",
                               at("sample.warp"),
                               "--section",
                               "0",
                               "--pgu",
                               "80x48",
                               "-i",
                               at("card.png"),
                               "-o",
                               at("hard.png"),
                               "-f"};
                   },
                   1,
                   "is a file this command reads",
                   {}},
        HostileRow{"DrawOverAnExistingPictureWithoutForce",
                   [](const Fixture& at) -> std::vector<Argument> {
                       return {"draw",  "-w", at("sample.warp"), "--height", "1200", "--pgu",
                               "80x48", "-o", at("out.png")};
                   },
                   1,
                   "exists; give --force (-f)",
                   {}}),
    [](const auto& test) { return std::string(test.param.name); });

// A warp from standard input to standard output gives the bytes of the same warp between files, and
// standard output carries nothing else.
TEST(WarpThroughPipes, GivesTheBytesOfTheFileWarp) {
    const fs::path folder = TestFolder();
    const fs::path card = ExamplePath("test-card.png");
    for (const char* type : {"png", "ppm", "jpg"}) {
        const fs::path file = folder / (std::string("warped.") + type);
        // Both runs share these options, so they differ only in where the image comes from and
        // goes to.
        const std::vector<Argument> choice = {
            "-w",  ExamplePath("sample.warp"), "--pgu", "800x480", "--height", "1275", "--rotation",
            "0.75"};
        std::vector<Argument> toFile = {"warp", "-i", card, "-o", file};
        toFile.insert(toFile.end(), choice.begin(), choice.end());
        const ProgramResult written = RunQorwarp(toFile);
        // Stops here on failure, as the comparison below needs the file this run writes.
        ASSERT_EQ(written.exitCode, 0) << written.output;

        // The name "-" has no extension to tell the type from, so --format gives it.
        std::vector<Argument> piped = {"warp", "-i", "-", "-o", "-", "--format", type};
        piped.insert(piped.end(), choice.begin(), choice.end());
        ProgramStreams streams;
        streams.standardInput = card;
        // Keeps the messages out of standardOutput; mixed in, they would spoil the comparison of
        // the bytes.
        streams.separateOutput = true;
        const ProgramResult run = RunQorwarp(piped, streams);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        // EXPECT_TRUE with the two sizes keeps the binary data out of a failure's message.
        EXPECT_TRUE(run.standardOutput == ReadTextFile(file))
            << type << ": " << run.standardOutput.size() << " bytes on standard output, "
            << ReadTextFile(file).size() << " in the file";
        // The height 1275 and the rotation 0.75 both belong to section 3, and the message naming
        // it must still be given when the image takes standard output.
        EXPECT_TRUE(Contains(run.output, "chosen section 3 of 5")) << run.output;
    }
}

} // namespace
} // namespace qorwarp::test
