// Bad inputs from a file or a host, each with the status it gets and what is left afterwards: where
// the load is refused, the file loaded before still warps to the same bytes; where Run refuses, the
// output buffer is untouched.
#include "plugin_session.h"
#include "utf8_text.h"
#include "warping/warping_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace qor::test {
namespace {

using namespace std::string_literals;

constexpr std::uint8_t kUntouched = 0xA5;
const std::string kHeader = "TARVO - Warping file v1.0";
constexpr std::size_t kTenMegabytes = 10u << 20;

// Test names, and what a failure prints of its row, from the rows' names.
struct {
    template <typename Row> std::string operator()(const ::testing::TestParamInfo<Row>& row) const {
        return row.param.name;
    }
} RowName;

// What a bad input leaves behind.
enum class After {
    Kept,     // the file loaded before is still loaded and warps to the same bytes
    Emptied,  // no section is left: Run refuses with 5
    Replaced, // the file loaded: Run warps it
    AllZero,  // the file loaded, and every sample of it falls outside the PGU
};

// A session whose good file holds two sections of 3 x 3 points that place the input differently;
// height 20 with rotation 2 selects the second.
class BadInput : public PluginSession {
  protected:
    void SetUp() override {
        PluginSession::SetUp();
        ASSERT_EQ(0, plugin.Init());
        goodFile = WriteFile("good.txt", GoodText());
        warp = HostWarp{6, 4, 5, 3, {}, {}};
        for (std::uint32_t i = 0; i < 3 * 5 * 3; ++i) {
            warp.input.push_back(static_cast<std::uint8_t>(17 + 11 * i));
        }
        SetImages(warp);
        ASSERT_EQ(0, LoadWarpingFile(goodFile));
        before = WarpAnew();
        ASSERT_EQ(warp.output.size(), before.size());
        ASSERT_TRUE(std::any_of(before.begin(), before.end(), [](std::uint8_t b) { return b; }));
    }

    static std::string GoodText() {
        return WarpingFileText({1.0f, 2.0f}, {10.0f, 20.0f}, 3, 3,
                               {{0, 0, 3, 0, 6, 0, 0, 2, 3, 2, 6, 2, 0, 4, 3, 4, 6, 4},
                                {6, 4, 3, 4, 0, 4, 6, 2, 3, 2, 0, 2, 6, 0, 3, 0, 0, 0}});
    }

    // Sets both values anew, so that Run searches the sections loaded now, and warps; the output,
    // or empty when Run refuses (the output is then required untouched).
    std::vector<std::uint8_t> WarpAnew() {
        EXPECT_EQ(0, SetDouble("DriverHeight", height));
        EXPECT_EQ(0, SetDouble("RotationMirror", rotation));
        return WarpAgain();
    }

    std::vector<std::uint8_t> WarpAgain() {
        std::fill(warp.output.begin(), warp.output.end(), kUntouched);
        lastStatus = plugin.Run(0);
        if (lastStatus != 0) {
            EXPECT_TRUE(OutputUntouched()) << "status " << lastStatus;
            return {};
        }
        return warp.output;
    }

    bool OutputUntouched() const {
        return std::all_of(warp.output.begin(), warp.output.end(),
                           [](std::uint8_t b) { return b == kUntouched; });
    }

    void ExpectAfter(After after) {
        const std::vector<std::uint8_t> output = WarpAnew();
        switch (after) {
        case After::Kept:
            EXPECT_EQ(before, output);
            break;
        case After::Emptied:
            EXPECT_EQ(QOR_STATUS_SECTION_INDEX_OUT_OF_BOUNDS, lastStatus);
            break;
        case After::Replaced:
            EXPECT_EQ(0, lastStatus);
            break;
        case After::AllZero:
            EXPECT_EQ(0, lastStatus);
            EXPECT_TRUE(
                std::all_of(output.begin(), output.end(), [](std::uint8_t b) { return b == 0; }));
            break;
        }
    }

    std::string goodFile;
    HostWarp warp;
    std::vector<std::uint8_t> before;
    double height = 20.0;
    double rotation = 2.0;
    std::int32_t lastStatus = 0;
};

// ---- Bad files -------------------------------------------------------------------------------

struct BadFile {
    const char* name;
    std::string (*bytes)();
    std::int32_t status;
    After after;
};

// The counts line and the rest of a file of one 2 x 2 section whose labels select it.
std::string OneSection(const std::string& rotation, const std::string& height,
                       const std::string& grid = "0 0 5 0 0 3 5 3") {
    return kHeader + "\ncomment\n0\n1 2 2\n" + rotation + "\n" + height + "\n" + grid + "\n";
}

std::string Repeated(const std::string& text, std::size_t times) {
    std::string repeated;
    for (std::size_t i = 0; i < times; ++i) {
        repeated += text;
    }
    return repeated;
}

std::string NoDigitNoise(std::size_t size) {
    std::string noise;
    std::uint32_t state = 12345;
    while (noise.size() < size) {
        state = state * 1103515245u + 12345u;
        const auto byte = static_cast<char>(state >> 24);
        if ((byte < '0' || byte > '9') && byte != '+' && byte != '-' && byte != '.') {
            noise.push_back(byte);
        }
    }
    return noise;
}

// The bytes of each file are made when its test runs: the table itself stays small.
std::vector<BadFile> BadFileTable() {
    return {
        {"FourBillionSectionsInAFewBytes",
         [] { return kHeader + "\n\n0\n4000000000 2 2\n1 2 3\n"; }, 9, After::Kept},
        {"Grid65536By65536InAFewBytes",
         [] { return kHeader + "\n\n0\n1 65536 65536\n1\n1\n0 0\n"; }, 9, After::Kept},
        {"Grid65535By32768WithTwoValues",
         [] { return kHeader + "\n\n0\n1 65535 32768\n1\n1\n0 0\n"; }, 9, After::Kept},
        {"NulBytesAfterTheHeader", [] { return kHeader + "\n" + std::string(64, '\0'); }, 9,
         After::Kept},
        {"NulBytesWhereTheCountsBelong",
         [] { return kHeader + "\ncomment\n" + std::string(64, '\0') + "\n0 1 2 2\n"; }, 9,
         After::Kept},
        {"NulByteInsideAGridValue", [] { return OneSection("2", "20", "0 0 5\0 0 0 3 5 3"s); }, 9,
         After::Kept},
        {"BinaryNoiseAfterTheHeader", [] { return kHeader + "\n\n" + NoDigitNoise(4096); }, 9,
         After::Kept},
        {"BinaryNoiseAfterACompleteFile", [] { return OneSection("2", "20") + NoDigitNoise(4096); },
         0, After::Replaced},
        {"NulByteInTheHeaderLine",
         [] { return kHeader + std::string(1, '\0') + "\n\n0\n0 2 2\n\n\n"; }, 10, After::Emptied},
        {"TenMegabyteSecondLine",
         [] {
             return kHeader + "\n" + std::string(kTenMegabytes, 'x') +
                    "\n0\n1 2 2\n2\n20\n0 0 5 0 0 3 5 3\n";
         },
         0, After::Replaced},
        {"TenMegabyteLeadingInteger",
         [] {
             return kHeader + "\n\n" + std::string(kTenMegabytes, '7') +
                    "\n1 2 2\n2\n20\n0 0 5 0 0 3 5 3\n";
         },
         9, After::Kept},
        {"TenMegabyteRotation", [] { return OneSection(std::string(kTenMegabytes, '9'), "20"); }, 9,
         After::Kept},
        {"TenMegabyteUnderflowingHeightReadsZero",
         [] { return OneSection("2", "0." + std::string(kTenMegabytes, '0') + "1"); }, 0,
         After::Replaced},
        {"TenMegabyteGridValueOfLeadingZeros",
         [] {
             return OneSection("2", "20", "0 0 " + std::string(kTenMegabytes, '0') + "5 0 0 3 5 3");
         },
         0, After::Replaced},
        {"TenMegabytesOfBlanksBetweenValues",
         [] {
             return OneSection("2", "20", "0 0 5 0" + std::string(kTenMegabytes, ' ') + "0 3 5 3");
         },
         0, After::Replaced},
        {"GridValuesOf4294967295", [] { return OneSection("2", "20", Repeated("4294967295 ", 8)); },
         0, After::AllZero},
        {"GridValueMinusOneReads4294967295",
         [] { return OneSection("2", "20", "-1 -1 -1 -1 -1 -1 -1 -1"); }, 0, After::AllZero},
        {"GridValueOf4294967296", [] { return OneSection("2", "20", "0 0 4294967296 0 0 3 5 3"); },
         9, After::Kept},
        {"HeightNan", [] { return OneSection("2", "nan"); }, 9, After::Kept},
        {"HeightInfinity", [] { return OneSection("2", "inf"); }, 9, After::Kept},
        {"Height1e39", [] { return OneSection("2", "1e39"); }, 9, After::Kept},
        {"HeightMinus1e39", [] { return OneSection("2", "-1e39"); }, 9, After::Kept},
        {"RotationNan", [] { return OneSection("NaN", "20"); }, 9, After::Kept},
        {"RotationInfinity", [] { return OneSection("-infinity", "20"); }, 9, After::Kept},
        {"Rotation1e39", [] { return OneSection("1e39", "20"); }, 9, After::Kept},
        {"GridValueHexadecimal", [] { return OneSection("2", "20", "0x5 0 5 0 0 3 5 3"); }, 9,
         After::Kept},
        {"HeightUnderflowReadsZero", [] { return OneSection("2", "1e-50"); }, 0, After::Replaced},
        {"EmptyFile", [] { return std::string(); }, 10, After::Emptied},
    };
}

void PrintTo(const BadFile& row, std::ostream* out) {
    *out << row.name;
}

class BadFiles : public BadInput, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadFiles, GetTheirStatusAndKeepOrReplaceTheLoadedFile) {
    const BadFile& bad = GetParam();
    EXPECT_EQ(bad.status, LoadWarpingFile(WriteFile("bad.txt", bad.bytes())));
    ExpectAfter(bad.after);
}

INSTANTIATE_TEST_SUITE_P(Table, BadFiles, ::testing::ValuesIn(BadFileTable()), RowName);

// A grid of one column or one row loads, but Run refuses it with 4 and touches nothing.
TEST_F(BadInput, GridsOfOneColumnOrRowOrNoPointLoadButDoNotWarp) {
    const std::string grids[] = {kHeader + "\n\n0\n1 1 2\n2\n20\n0 0 5 3\n",
                                 kHeader + "\n\n0\n1 2 1\n2\n20\n0 0 5 3\n",
                                 kHeader + "\n\n0\n1 0 0\n2\n20\n\n"};
    for (const std::string& grid : grids) {
        ASSERT_EQ(0, LoadWarpingFile(WriteFile("narrow.txt", grid)));
        EXPECT_TRUE(WarpAnew().empty());
        EXPECT_EQ(QOR_STATUS_EMPTY_OR_INCONSISTENT_DATA, lastStatus);
    }
}

// Every prefix of a good file, with LF and with CR LF line ends: a prefix shorter than the header
// line (or ending on the header's CR) has no known header; every other prefix that stops before
// the last grid value is refused and the file loaded before stays.
TEST_F(BadInput, AFileEndingInsideEveryItemInTurn) {
    const std::string lf = kHeader + "\nfree text\n12\n2 2 2\n1.5 2.5 degrees\n10 20 mm\n"
                                     "0 0 5 0 0 3 5 3\n5 3 0 3 5 0 0 0\n";
    const std::string crlf = [&lf] {
        std::string text;
        for (char c : lf) {
            text += c == '\n' ? std::string("\r\n") : std::string(1, c);
        }
        return text;
    }();
    for (const std::string* text : {&lf, &crlf}) {
        const std::size_t complete = text->rfind('0') + 1; // just after the last value
        std::set<WarpingItem> stoppedAt;
        for (std::size_t length = 0; length < text->size(); ++length) {
            SCOPED_TRACE("prefix of " + std::to_string(length) + " bytes" +
                         (text == &crlf ? " with CR LF" : ""));
            const std::string prefix = text->substr(0, length);
            std::int32_t expected = QOR_STATUS_CANNOT_LOAD_WARPING_FILE;
            if (length < kHeader.size() || (text == &crlf && length == kHeader.size() + 1)) {
                expected = QOR_STATUS_UNKNOWN_WARPING_FILE_VERSION;
            } else if (length >= complete) {
                expected = 0;
            }
            ASSERT_EQ(0, LoadWarpingFile(goodFile));
            ASSERT_EQ(before, WarpAnew());
            ASSERT_EQ(expected, LoadWarpingFile(WriteFile("prefix.txt", prefix)));
            const WarpingReadResult read = ReadWarpingText(prefix);
            EXPECT_EQ(static_cast<std::uint32_t>(expected), read.status);
            if (expected != 0) {
                stoppedAt.insert(read.problem.item);
            }
            if (expected == QOR_STATUS_CANNOT_LOAD_WARPING_FILE) {
                EXPECT_TRUE(read.problem.endOfText);
                EXPECT_EQ(before, WarpAnew());
            }
        }
        const std::set<WarpingItem> everyItem = {
            WarpingItem::HeaderLine,     WarpingItem::SecondLine,   WarpingItem::LeadingInteger,
            WarpingItem::SectionCount,   WarpingItem::GridColumns,  WarpingItem::GridRows,
            WarpingItem::MirrorRotation, WarpingItem::DriverHeight, WarpingItem::GridValue};
        EXPECT_EQ(everyItem, stoppedAt);
    }
}

// ---- Bad paths -------------------------------------------------------------------------------

TEST_F(BadInput, PathsThatNameNoReadableFileGiveNineAndKeepTheLoadedFile) {
    const std::string unreadable[] = {"", Utf8Text(directory), Utf8Text(directory / "missing.txt"),
                                      Utf8Text(directory / "missing" / "deeper.txt")};
    for (const std::string& path : unreadable) {
        SCOPED_TRACE("path \"" + path + "\"");
        EXPECT_EQ(QOR_STATUS_CANNOT_LOAD_WARPING_FILE, LoadWarpingFile(path));
        ExpectAfter(After::Kept);
    }
    const QORChar* nullElement[1] = {nullptr};
    EXPECT_EQ(QOR_STATUS_CANNOT_LOAD_WARPING_FILE,
              plugin.SetDataString(QOR_TEXT("WarpingDataPath"), 1, nullElement));
    ExpectAfter(After::Kept);
    Text surrogate = ToText(goodFile);
    surrogate.push_back(static_cast<QORChar>(0xDC00));
    const QORChar* surrogatePath[1] = {surrogate.c_str()};
    EXPECT_EQ(QOR_STATUS_CANNOT_LOAD_WARPING_FILE,
              plugin.SetDataString(QOR_TEXT("WarpingDataPath"), 1, surrogatePath));
    ExpectAfter(After::Kept);
}

// ---- Bad values from the host ----------------------------------------------------------------

struct BadValue {
    const char* name;
    double height;
    double rotation;
    std::int32_t status;
};

void PrintTo(const BadValue& row, std::ostream* out) {
    *out << row.name;
}

class BadValues : public BadInput, public ::testing::WithParamInterface<BadValue> {};

// A height or rotation that finds no section leaves the search at 255, which this file does not
// have (5); together with a value that finds a section, the two disagree (12). Good values set
// afterwards warp as before.
TEST_P(BadValues, AreRefusedAndChangeNothing) {
    const BadValue& bad = GetParam();
    height = bad.height;
    rotation = bad.rotation;
    EXPECT_TRUE(WarpAnew().empty());
    EXPECT_EQ(bad.status, lastStatus);
    height = 20.0;
    rotation = 2.0;
    ExpectAfter(After::Kept);
}

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(Table, BadValues,
                         ::testing::Values(BadValue{"BothNan", kNan, kNan, 5},
                                           BadValue{"BothInfinite", kInfinity, -kInfinity, 5},
                                           BadValue{"Both1e39", 1e39, 1e39, 5},
                                           BadValue{"BothMinus1e39", -1e39, -1e39, 5},
                                           BadValue{"HeightNanRotationGood", kNan, 2.0, 12},
                                           BadValue{"HeightGoodRotationInfinite", 20.0, kInfinity,
                                                    12},
                                           BadValue{"Height1e39RotationGood", 1e39, 2.0, 12}),
                         RowName);

// ---- PGU and input resolutions at and beyond the limits --------------------------------------

struct Resolutions {
    const char* name;
    std::uint32_t pguWidth;
    std::uint32_t pguHeight;
    std::uint32_t inputWidth;
    std::uint32_t inputHeight;
    std::int32_t status;
};

void PrintTo(const Resolutions& row, std::ostream* out) {
    *out << row.name;
}

class ResolutionLimits : public BadInput, public ::testing::WithParamInterface<Resolutions> {};

// The host's buffers stay as small as before: a refused Run must read and write none of them, and
// a PGU without pixels writes nothing.
TEST_P(ResolutionLimits, AreRefusedBeforeAnyByteIsTouched) {
    const Resolutions& limits = GetParam();
    warp.pguWidth = limits.pguWidth;
    warp.pguHeight = limits.pguHeight;
    warp.inputWidth = limits.inputWidth;
    warp.inputHeight = limits.inputHeight;
    const std::vector<std::uint8_t> output = WarpAnew();
    EXPECT_EQ(limits.status, lastStatus);
    if (lastStatus == 0) {
        EXPECT_TRUE(OutputUntouched());
    }
    warp.pguWidth = 6;
    warp.pguHeight = 4;
    warp.inputWidth = 5;
    warp.inputHeight = 3;
    ExpectAfter(After::Kept);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ResolutionLimits,
    ::testing::Values(Resolutions{"PguWidthAbove2To21", QOR_MAX_PGU_SIDE + 1, 1, 5, 3, 4},
                      Resolutions{"PguHeightAbove2To21", 1, QOR_MAX_PGU_SIDE + 1, 5, 3, 4},
                      Resolutions{"PguWidthOf2To21WithoutRows", QOR_MAX_PGU_SIDE, 0, 5, 3, 0},
                      Resolutions{"PguHeightOf2To21WithoutColumns", 0, QOR_MAX_PGU_SIDE, 5, 3, 0},
                      Resolutions{"PguOf3TimesPixelsAt2To32", 65536, 21846, 5, 3, 4},
                      Resolutions{"SquarePguJustBeyond32BitIndexing", 37838, 37838, 5, 3, 4},
                      Resolutions{"PguOfLargestSides", 0xFFFFFFFFu, 0xFFFFFFFFu, 5, 3, 4},
                      Resolutions{"InputOf3TimesPixelsAt2To32", 6, 4, 65536, 21846, 4},
                      Resolutions{"InputOfLargestSides", 6, 4, 0xFFFFFFFFu, 0xFFFFFFFFu, 4},
                      Resolutions{"InputWithoutColumns", 6, 4, 0, 3, 4},
                      Resolutions{"InputWithoutRows", 6, 4, 5, 0, 4},
                      Resolutions{"NothingAtAll", 0, 0, 0, 0, 0}),
    RowName);

// The smallest PGU and input warp.
TEST_F(BadInput, TheSmallestPguAndInputWarp) {
    warp.pguWidth = 1;
    warp.pguHeight = 1;
    warp.inputWidth = 1;
    warp.inputHeight = 1;
    const std::vector<std::uint8_t> output = WarpAnew();
    ASSERT_EQ(0, lastStatus);
    EXPECT_EQ(std::vector<std::uint8_t>(warp.input.begin(), warp.input.begin() + 3),
              std::vector<std::uint8_t>(output.begin(), output.begin() + 3));
    EXPECT_TRUE(std::all_of(output.begin() + 3, output.end(),
                            [](std::uint8_t b) { return b == kUntouched; }));
}

// ---- Image parameters that were never set ----------------------------------------------------

class UnsetImage : public BadInput, public ::testing::WithParamInterface<const char*> {};

// A fresh Init with all but one of the six image parameters set: Run refuses with 11 and touches
// no buffer.
TEST_P(UnsetImage, RunRefusesWithElevenAndTouchesNothing) {
    const std::string missing = GetParam();
    ASSERT_EQ(0, plugin.Release());
    ASSERT_EQ(0, plugin.Init());
    ASSERT_EQ(0, LoadWarpingFile(goodFile));
    std::uint32_t* resolutions[] = {&warp.pguWidth, &warp.pguHeight, &warp.inputWidth,
                                    &warp.inputHeight};
    const char* resolutionNames[] = {"PGUHorizontalResolution", "PGUVerticalResolution",
                                     "InputImageHorizontalResolution",
                                     "InputImageVerticalResolution"};
    for (int i = 0; i < 4; ++i) {
        if (missing != resolutionNames[i]) {
            ASSERT_EQ(0, plugin.SetDataUnsignedInt(ToText(resolutionNames[i]).c_str(), 1,
                                                   resolutions[i]));
        }
    }
    if (missing != "InputImage") {
        ASSERT_EQ(0, plugin.SetDataUnsignedChar(QOR_TEXT("InputImage"),
                                                static_cast<std::uint32_t>(warp.input.size()),
                                                warp.input.data()));
    }
    if (missing != "OutputImage") {
        ASSERT_EQ(0, plugin.SetDataUnsignedChar(QOR_TEXT("OutputImage"),
                                                static_cast<std::uint32_t>(warp.output.size()),
                                                warp.output.data()));
    }
    EXPECT_TRUE(WarpAnew().empty());
    EXPECT_EQ(QOR_STATUS_MISSING_INPUT_PARAMETERS, lastStatus);
}

INSTANTIATE_TEST_SUITE_P(Table, UnsetImage,
                         ::testing::Values("PGUHorizontalResolution", "PGUVerticalResolution",
                                           "InputImageHorizontalResolution",
                                           "InputImageVerticalResolution", "InputImage",
                                           "OutputImage"));

} // namespace
} // namespace qor::test
