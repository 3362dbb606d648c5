/*
 * Pins how the text of a warping file becomes WarpingData, and what is reported when it cannot.
 * The text holds a header line, a free second line, a leading integer, the counts of sections,
 * columns and rows, then the rotations, the heights and one grid per section with two values for
 * each grid point. Values are read in sequence across line ends; the rest of the line is dropped
 * after the rotations and again after the heights. On success the tests compare the data, on
 * failure the status and the problem, which names the item and its place.
 */
#include "QORPlugin.h"
#include "warping/warping_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace qor {
namespace {

// Two sections of a 2 x 2 grid, labelled (rotation, height) = (1.5, 10) and (2.5, 20).
const std::string kGoodBody = "comment line\n"
                              "7\n"
                              "2 2 2\n"
                              "1.5 2.5\n"
                              "10 20\n"
                              "0 0 4 0 0 4 4 4\n"
                              "1 1 3 1 1 3 3 3\n";

// Header line and body (built with append: GCC 12 warns falsely on chains of operator+).
std::string FileText(std::string_view header, std::string_view body) {
    std::string text(header);
    text.append("\n").append(body);
    return text;
}

void ExpectGoodData(const WarpingData& data) {
    EXPECT_EQ(2u, data.SectionCount);
    EXPECT_EQ(2u, data.GridColumns);
    EXPECT_EQ(2u, data.GridRows);
    EXPECT_EQ((std::vector<float>{1.5f, 2.5f}), data.MirrorRotations);
    EXPECT_EQ((std::vector<float>{10.0f, 20.0f}), data.DriverHeights);
    // A failed ASSERT leaves this function, which keeps the two lines below from indexing a list
    // that is too short; the calling test itself runs on.
    ASSERT_EQ(2u, data.Grids.size());
    EXPECT_EQ((WarpGrid{0, 0, 4, 0, 0, 4, 4, 4}), data.Grids[0]);
    EXPECT_EQ((WarpGrid{1, 1, 3, 1, 1, 3, 3, 3}), data.Grids[1]);
}

TEST(WarpingReader, EachOfTheSixHeadersReadsAlike) {
    for (std::string_view header : kWarpingFileHeaders) {
        const WarpingReadResult read = ReadWarpingText(FileText(header, kGoodBody));
        EXPECT_EQ(0u, read.status) << header;
        ExpectGoodData(read.data);
    }
}

TEST(WarpingReader, AFirstLineThatIsNoHeaderGivesTen) {
    // The match is exact in case, blanks and length, and a byte order mark spoils it. FileText
    // adds the LF, which takes one CR with it, so the line ending in two CRs keeps one and matches
    // no header.
    const char* lines[] = {"TARVO - Warping file v4.0",
                           "tarvo - warping file v1.0",
                           " TARVO - Warping file v1.0",
                           "TARVO - Warping file v1.0 ",
                           "TARVO - Warping file v1.0x",
                           "TARVO - Warping file v1.",
                           "\xEF\xBB\xBFTARVO - Warping file v1.0",
                           "TARVO - Warping file v1.0\r\r",
                           "",
                           "\t"};
    for (const char* line : lines) {
        const WarpingReadResult read = ReadWarpingText(FileText(line, kGoodBody));
        EXPECT_EQ(QOR_STATUS_UNKNOWN_WARPING_FILE_VERSION, read.status) << line;
        EXPECT_EQ(WarpingItem::HeaderLine, read.problem.item);
    }
    // An empty text counts as an unknown header, not as a file that ended early.
    EXPECT_EQ(QOR_STATUS_UNKNOWN_WARPING_FILE_VERSION, ReadWarpingText("").status);
    // UTF-16 text cannot match a header line.
    const std::string utf16("T\0A\0R\0V\0O\0", 10);
    EXPECT_EQ(QOR_STATUS_UNKNOWN_WARPING_FILE_VERSION, ReadWarpingText(utf16).status);
}

TEST(WarpingReader, CrLfLineEndsReadLikeLf) {
    std::string crlf;
    for (char c : FileText("ZEMRA - Warping file v3.0", kGoodBody)) {
        // The view points at the loop variable, which is fine because its character is appended
        // within the same statement.
        crlf += c == '\n' ? std::string_view("\r\n") : std::string_view(&c, 1);
    }
    const WarpingReadResult read = ReadWarpingText(crlf);
    EXPECT_EQ(0u, read.status);
    ExpectGoodData(read.data);
}

TEST(WarpingReader, NumbersMaySpreadOverLinesAndRestsOfLinesAreIgnored) {
    // The counts end in the middle of a line and 1.5 follows them there: nothing is skipped
    // between the counts and the rotations. Once the second rotation is read, the words after it
    // are dropped, and likewise after the second height. Reading ends with the sixteenth grid
    // value, so the trailing x does no harm.
    const std::string text = "TARVO - Warping file v2.0\n"
                             "anything 1 2 3\n"
                             "  -7 2\n 2\t2 1.5\n"
                             "2.5 surplus 99 rotations are ignored\n"
                             "10\n20 text after the heights\n"
                             "0 0 4\n0 0 4\n4 4 1 1 3 1 1 3 3 3 values beyond the grids 5 5 x";
    const WarpingReadResult read = ReadWarpingText(text);
    EXPECT_EQ(0u, read.status);
    ExpectGoodData(read.data);
}

TEST(WarpingReader, FewerRotationsThanSectionsReadOutOfStep) {
    // One rotation on its line: the second is taken from the heights' line, whose rest is skipped.
    const std::string text = "TARVO - Warping file v1.0\n\n0 2 1 1\n1.5\n10 20\n30 40\n5 6 7 8\n";
    const WarpingReadResult read = ReadWarpingText(text);
    // The file still loads: the 20 left on the heights' line is dropped, the heights come from the
    // next line, and the four numbers after them fill two grids of one point each.
    EXPECT_EQ(0u, read.status);
    EXPECT_EQ((std::vector<float>{1.5f, 10.0f}), read.data.MirrorRotations);
    EXPECT_EQ((std::vector<float>{30.0f, 40.0f}), read.data.DriverHeights);
    EXPECT_EQ((WarpGrid{5, 6}), read.data.Grids[0]);
    EXPECT_EQ((WarpGrid{7, 8}), read.data.Grids[1]);
}

TEST(WarpingReader, NoSectionsSkipTheRestOfTheCountsLineAndTheNextLine) {
    const WarpingReadResult read =
        ReadWarpingText("TARVO - Warping file v1.0\nx\n0 0 33 17 rest\nwhole line\n");
    // With no rotations and no heights to read, the two skips still happen: the first drops the
    // word after 17, the second the whole next line.
    EXPECT_EQ(0u, read.status);
    EXPECT_EQ(0u, read.data.SectionCount);
    EXPECT_EQ(33u, read.data.GridColumns);
    EXPECT_EQ(17u, read.data.GridRows);
    EXPECT_TRUE(read.data.MirrorRotations.empty());
    EXPECT_TRUE(read.data.DriverHeights.empty());
    EXPECT_TRUE(read.data.Grids.empty());
}

// A file that ends early or holds something else where a number belongs is refused, and the
// problem is reported where the item begins.
TEST(WarpingReader, MalformedOrTruncatedFilesGiveNineAndWhereTheyStopped) {
    struct Row {
        std::string body;
        WarpingItem item;
        bool endOfText;
        std::uint64_t line;
        std::uint64_t column;
    };
    const Row rows[] = {
        {"", WarpingItem::SecondLine, true, 2, 1},
        {"comment\n", WarpingItem::LeadingInteger, true, 3, 1},
        {"comment\n2147483648 1 2 2\n", WarpingItem::LeadingInteger, false, 3, 1},
        {"comment\n0 x", WarpingItem::SectionCount, false, 3, 3},
        {"comment\n0 1 2", WarpingItem::GridRows, true, 3, 6},
        {"comment\n0 1 65536 32768\n", WarpingItem::GridSize, false, 3, 5},
        {"comment\n0 2 2 2\n1.5 inf\n", WarpingItem::MirrorRotation, false, 4, 5},
        {"comment\n0 2 2 2\n1.5 2.5\n10", WarpingItem::DriverHeight, true, 5, 3},
        {"comment\n0 2 2 2\n1.5 2.5\n10 20\n0 0 4 0.5", WarpingItem::GridValue, false, 6, 8},
        {"comment\n0 2 2 2\n1.5 2.5\n10 20\n0 0 4 0 0 4 4 4\n1 1", WarpingItem::GridValue, true, 7,
         4},
        {"comment\n0 1 2 2\n1\n1\n0 0 0 4294967296", WarpingItem::GridValue, false, 6, 7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.body);
        const WarpingReadResult read =
            ReadWarpingText(FileText("TARVO - Warping file v1.0", row.body));
        EXPECT_EQ(QOR_STATUS_CANNOT_LOAD_WARPING_FILE, read.status);
        EXPECT_EQ(row.item, read.problem.item);
        EXPECT_EQ(row.endOfText, read.problem.endOfText);
        EXPECT_EQ(row.line, read.problem.location.line);
        EXPECT_EQ(row.column, read.problem.location.column);
    }
}

TEST(WarpingReader, ReportsTheSectionAndValueOfAMissingGridValue) {
    const WarpingReadResult read =
        ReadWarpingText("TARVO - Warping file v1.0\n\n0 2 2 2\n1 2\n1 2\n0 0 0 0 0 0 0 0\n1 1 1");
    EXPECT_EQ(WarpingItem::GridValue, read.problem.item);
    // Both indices count from zero: section 0 has its eight values, and section 1 has three, at 0
    // to 2, so value 3 is the first one missing.
    EXPECT_EQ(1u, read.problem.section);
    EXPECT_EQ(3u, read.problem.value);
}

// Nothing is sized from announced counts ahead of the values present: huge counts in a few bytes
// fail at once.
TEST(WarpingReader, HugeAnnouncedCountsInATinyFileFailInBoundedMemory) {
    // Reserving room for 4000000000 rotations would ask for 16 GB of floats up front, while the
    // first text holds three numbers after its counts. The second announces a grid of 4294770690
    // values and holds three. In the third the grids are empty, so it is the missing second
    // rotation that ends the read.
    const char* bodies[] = {"\n0 4000000000 2 2\n1 2 3\n", "\n0 1 65535 32767\n1\n1\n0 0 0",
                            "\n0 4000000000 0 0\n1.5\n"};
    for (const char* body : bodies) {
        const WarpingReadResult read = ReadWarpingText(FileText("TARVO - Warping file v1.0", body));
        EXPECT_EQ(QOR_STATUS_CANNOT_LOAD_WARPING_FILE, read.status) << body;
    }
}

} // namespace
} // namespace qor
