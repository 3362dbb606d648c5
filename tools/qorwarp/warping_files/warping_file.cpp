/*
 * Reads a warping file into a WarpingFile and turns a failed read into a sentence a user can act
 * on. ReadWarpingFileAt loads the bytes, runs the plug-in's reader over them and keeps its status,
 * so a malformed file comes back as a value. ReadUsableWarpingFile builds on it and throws when
 * that status is not 0. The error text starts in DescribeReadProblem, which joins the location,
 * the phrase from DescribeExpectedItem and the text found there, so the file's text must stay
 * alongside the read result.
 */
#include "warping_files/warping_file.h"

#include "QORPlugin.h"
#include "common/text_format.h"
#include "common/tool_error.h"
#include "images/image_file.h"
#include "warping/text_cursor.h"

#include <algorithm>

namespace qorwarp {
namespace {

// The characters at a line and column, up to the next blank, for "found '...'".
std::string TextAt(const std::string& text, const qor::TextLocation& location) {
    std::size_t position = 0;
    // Each pass jumps just past one line feed; a line number beyond the last line leaves the
    // position at the end, which yields an empty string.
    for (std::uint64_t line = 1; line < location.line && position < text.size(); ++line) {
        const std::size_t feed = text.find('\n', position);
        position = feed == std::string::npos ? text.size() : feed + 1;
    }
    position = std::min(text.size(), position + static_cast<std::size_t>(location.column - 1));
    std::size_t end = position;
    // The limit of 20 bytes keeps a long run without blanks from flooding the message.
    while (end < text.size() && end - position < 20 &&
           std::string_view(" \t\n\r\v\f").find(text[end]) == std::string_view::npos) {
        ++end;
    }
    return text.substr(position, end - position);
}

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

} // namespace

WarpingFile ReadWarpingFileAt(const std::filesystem::path& path) {
    WarpingFile file;
    file.path = path;
    const std::vector<std::uint8_t> bytes = ReadFileBytes(path, "warping file");
    file.text.assign(bytes.begin(), bytes.end());
    file.read = qor::ReadWarpingText(file.text);

    // A second cursor starts again at the top, independent of how far the reader got, so the
    // header line is filled in for failed reads too.
    qor::TextCursor cursor = qor::MakeTextCursor(file.text);
    std::string_view firstLine;
    qor::ReadLine(cursor, firstLine);
    file.headerLine = std::string(firstLine);
    const auto* header = std::find(std::begin(qor::kWarpingFileHeaders),
                                   std::end(qor::kWarpingFileHeaders), firstLine);
    // The version is the last three characters of the matched header, so each known header has to
    // end in a version of that length. Without a match it stays empty.
    if (header != std::end(qor::kWarpingFileHeaders)) {
        file.version = std::string(header->substr(header->size() - 3));
    }
    return file;
}

const char* ItemName(qor::WarpingItem item) {
    switch (item) {
    case qor::WarpingItem::HeaderLine:
        return "header-line";
    case qor::WarpingItem::SecondLine:
        return "second-line";
    case qor::WarpingItem::LeadingInteger:
        return "leading-integer";
    case qor::WarpingItem::SectionCount:
        return "section-count";
    case qor::WarpingItem::GridColumns:
        return "grid-columns";
    case qor::WarpingItem::GridRows:
        return "grid-rows";
    case qor::WarpingItem::GridSize:
        return "grid-size";
    case qor::WarpingItem::MirrorRotation:
        return "mirror-rotation";
    case qor::WarpingItem::DriverHeight:
        return "driver-height";
    case qor::WarpingItem::GridValue:
        return "grid-value";
    case qor::WarpingItem::FileContent:
        break;
    }
    // FileContent leaves the switch to arrive here, so every path returns a string, even for a
    // value outside the enumeration.
    return "file-content";
}

// Returns a phrase that fits after "expected". The data is needed only for grid values, where the
// column count turns an index into a row and column.
std::string DescribeExpectedItem(const qor::WarpingReadProblem& problem,
                                 const qor::WarpingData& data) {
    const std::string section = std::to_string(problem.section);
    switch (problem.item) {
    case qor::WarpingItem::HeaderLine:
        return "a header line such as \"" + std::string(qor::kWarpingFileHeaders[4]) +
               "\" (one of the six known headers, exactly, as the whole first line)";
    case qor::WarpingItem::SecondLine:
        return "a second line (free text)";
    case qor::WarpingItem::LeadingInteger:
        return "the leading integer (a signed decimal integer)";
    case qor::WarpingItem::SectionCount:
        return "the section count (an unsigned decimal integer)";
    case qor::WarpingItem::GridColumns:
        return "the number of grid columns (an unsigned decimal integer)";
    case qor::WarpingItem::GridRows:
        return "the number of grid rows (an unsigned decimal integer)";
    case qor::WarpingItem::GridSize:
        return "a grid of fewer than 2^31 points (columns x rows is too large)";
    case qor::WarpingItem::MirrorRotation:
        return "the mirror rotation of section " + section + " (a decimal number)";
    case qor::WarpingItem::DriverHeight:
        return "the driver height of section " + section + " (a decimal number)";
    // The index counts single numbers, two per point, row by row. With 5 columns, index 27 is
    // point 13, so row 2, column 3, and being odd it is the vertical value.
    case qor::WarpingItem::GridValue: {
        const std::uint64_t point = problem.value / 2;
        // At least 1, so that the division and remainder below are defined even with a column
        // count of 0.
        const std::uint64_t columns = std::max<std::uint64_t>(data.GridColumns, 1);
        return std::string(problem.value % 2 == 0 ? "the horizontal" : "the vertical") +
               " value of grid point (row " + std::to_string(point / columns) + ", column " +
               std::to_string(point % columns) + ") of section " + section +
               " (an unsigned decimal integer)";
    }
    case qor::WarpingItem::FileContent:
        break;
    }
    return "readable content";
}

std::string DescribeReadProblem(const WarpingFile& file) {
    // Running out of memory is no fault at a place in the text, so this returns before the
    // location is used.
    if (file.read.status == QOR_STATUS_CPU_ALLOCATION_ERROR) {
        return "the memory available does not hold it";
    }
    const qor::WarpingReadProblem& problem = file.read.problem;
    std::string text = "line " + std::to_string(problem.location.line) + ", column " +
                       std::to_string(problem.location.column) + ": expected " +
                       DescribeExpectedItem(problem, file.read.data);
    // Comes before the quoting below, since at the end of the text there is nothing to quote.
    if (problem.endOfText) {
        return text + ", but the file ends there";
    }
    // Headers are compared as whole lines and may contain blanks, so the whole line is shown
    // rather than the piece TextAt would cut out.
    if (problem.item == qor::WarpingItem::HeaderLine) {
        text += ", found \"" + ShownText(file.headerLine) + "\"";
        if (file.text.starts_with(kUtf8ByteOrderMark)) {
            text += ": the file starts with a UTF-8 byte-order mark; remove it";
        }
        return text;
    }
    // Here the product of two numbers is too large, so no single piece of text is to blame.
    if (problem.item == qor::WarpingItem::GridSize) {
        return text;
    }
    const std::string found = TextAt(file.text, problem.location);
    text += ", found '" + ShownText(found) + "'";
    // TextAt does not stop at a NUL, so one inside the quoted piece is still there to be noticed.
    if (found.find('\0') != std::string::npos) {
        text += " (a NUL byte: the file is binary, or not 8-bit text)";
    }
    return text;
}

WarpingFile ReadUsableWarpingFile(const std::string& path) {
    WarpingFile file = ReadWarpingFileAt(PathOfText(path));
    // Tested ahead of the general check so that an unknown header gets its own message.
    if (file.read.status == QOR_STATUS_UNKNOWN_WARPING_FILE_VERSION) {
        throw ToolError("the warping file " + path + " has no known header line (" +
                        DescribeReadProblem(file) +
                        "); the first line must be one of the six "
                        "header lines, such as \"" +
                        std::string(qor::kWarpingFileHeaders[4]) + "\".");
    }
    if (file.read.status != 0) {
        throw ToolError("the warping file " + path + " cannot be used: " +
                        DescribeReadProblem(file) + ". Correct the file there.");
    }
    return file;
}

} // namespace qorwarp
