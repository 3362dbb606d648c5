/*
 * Turns the text of a warping file into its sections, or into a status and a description of the
 * first item that could not be read. ReadWarpingFile collects the bytes and passes them to
 * ReadWarpingText, which runs one Reader over them. The Reader moves a single cursor from front to
 * back, so the order of its reads is the file format. A failing read ends in Fail, which records
 * the problem, and the walk stops there; the data read up to that point stays in the result. Both
 * entry points turn a failed allocation into a status.
 */
#include "warping/warping_reader.h"

#include "QORPlugin.h"

#include <algorithm>
#include <new>
#include <string>

namespace qor {
namespace {

class Reader {
  public:
    explicit Reader(std::string_view text) : cursor_(MakeTextCursor(text)) {}

    // Moves the result out of the member, so a Reader serves for one call.
    WarpingReadResult Read() {
        result_.status = ReadItems();
        return std::move(result_);
    }

  private:
    std::uint32_t ReadItems() {
        std::string_view line;
        const char* headerStart = cursor_.position;
        const ReadOutcome headerOutcome = ReadLine(cursor_, line);
        // The whole line must match, trailing spaces included. An empty text needs no check of its
        // own: its empty line matches no header, and the outcome passed on marks the end of the
        // text.
        if (std::find(std::begin(kWarpingFileHeaders), std::end(kWarpingFileHeaders), line) ==
            std::end(kWarpingFileHeaders)) {
            return Fail(WarpingItem::HeaderLine, headerStart, headerOutcome,
                        QOR_STATUS_UNKNOWN_WARPING_FILE_VERSION);
        }
        const char* secondLineStart = cursor_.position;
        const ReadOutcome secondLineOutcome = ReadLine(cursor_, line);
        // Only the presence of the second line matters; its content is not looked at, and it may
        // be empty.
        if (secondLineOutcome != ReadOutcome::Read) {
            return Fail(WarpingItem::SecondLine, secondLineStart, secondLineOutcome);
        }

        WarpingData& data = result_.data;
        // Has to be a valid integer for the read to go on, but its value is not used.
        std::int32_t leadingInteger = 0;
        if (!ReadCount(WarpingItem::LeadingInteger,
                       [&] { return ReadSigned32(cursor_, leadingInteger); }) ||
            !ReadCount(WarpingItem::SectionCount,
                       [&] { return ReadUnsigned32(cursor_, data.SectionCount); })) {
            return QOR_STATUS_CANNOT_LOAD_WARPING_FILE;
        }
        // Kept from before both numbers, so that a grid that is too large is reported at its
        // column count and not behind the rows.
        const char* gridSizeStart = cursor_.position;
        if (!ReadCount(WarpingItem::GridColumns,
                       [&] { return ReadUnsigned32(cursor_, data.GridColumns); }) ||
            !ReadCount(WarpingItem::GridRows,
                       [&] { return ReadUnsigned32(cursor_, data.GridRows); })) {
            return QOR_STATUS_CANNOT_LOAD_WARPING_FILE;
        }
        // The values of one grid are counted in 32 bits.
        const std::uint64_t valuesPerGrid =
            std::uint64_t{data.GridColumns} * std::uint64_t{data.GridRows} * 2u;
        if (valuesPerGrid > 0xFFFFFFFFu) {
            return Fail(WarpingItem::GridSize, gridSizeStart, ReadOutcome::Malformed);
        }

        if (!ReadFloats(WarpingItem::MirrorRotation, data.MirrorRotations, data.SectionCount)) {
            return QOR_STATUS_CANNOT_LOAD_WARPING_FILE;
        }
        // Drops whatever else stands on the line of the last rotation, so that surplus values
        // there are not taken for heights.
        SkipRestOfLine(cursor_);
        if (!ReadFloats(WarpingItem::DriverHeight, data.DriverHeights, data.SectionCount)) {
            return QOR_STATUS_CANNOT_LOAD_WARPING_FILE;
        }
        SkipRestOfLine(cursor_);

        for (std::uint32_t section = 0; section < data.SectionCount; ++section) {
            WarpGrid grid;
            grid.reserve(ValuesPresentAtMost(valuesPerGrid));
            for (std::uint64_t index = 0; index < valuesPerGrid; ++index) {
                std::uint32_t value = 0;
                const char* start = cursor_.position;
                const ReadOutcome outcome = ReadUnsigned32(cursor_, value);
                if (outcome != ReadOutcome::Read) {
                    // Fail does not touch these two indices, so they are set before it is called.
                    result_.problem.section = section;
                    result_.problem.value = index;
                    return Fail(WarpingItem::GridValue, start, outcome);
                }
                grid.push_back(value);
            }
            // A grid size of zero still adds an empty grid per section, which keeps the three
            // lists equally long.
            data.Grids.push_back(std::move(grid));
        }
        // Text after the last grid value is not examined.
        return 0;
    }

    bool ReadFloats(WarpingItem item, std::vector<float>& list, std::uint32_t count) {
        list.reserve(ValuesPresentAtMost(count));
        for (std::uint32_t index = 0; index < count; ++index) {
            float value = 0.0f;
            const char* start = cursor_.position;
            const ReadOutcome outcome = ReadFloat(cursor_, value);
            if (outcome != ReadOutcome::Read) {
                result_.problem.section = index;
                Fail(item, start, outcome);
                return false;
            }
            list.push_back(value);
        }
        return true;
    }

    // Every value takes at least one character and a separator, so the rest of the text bounds how
    // many can follow; reserving no more keeps memory tied to what the file really holds.
    std::size_t ValuesPresentAtMost(std::uint64_t announced) const {
        const auto remaining = static_cast<std::uint64_t>(cursor_.end - cursor_.position);
        // The added one covers a last value without a separator: "1 2 3" has 5 characters and
        // gives 5 / 2 + 1 = 3.
        return static_cast<std::size_t>(std::min(announced, remaining / 2 + 1));
    }

    // Remembers the start before reading, since a failed read may already have moved the cursor
    // into the item.
    template <typename ReadFunction> bool ReadCount(WarpingItem item, ReadFunction read) {
        const char* start = cursor_.position;
        const ReadOutcome outcome = read();
        if (outcome == ReadOutcome::Read) {
            return true;
        }
        Fail(item, start, outcome);
        return false;
    }

    std::uint32_t Fail(WarpingItem item, const char* start, ReadOutcome outcome,
                       std::uint32_t status = QOR_STATUS_CANNOT_LOAD_WARPING_FILE) {
        // The problem is where the item begins: past the whitespace that precedes it.
        TextCursor at = cursor_;
        at.position = start;
        // For "  -x" the report points at the '-', though the cursor stopped at the x. The two
        // lines are taken from their first character, where a space belongs to the content; at the
        // end of the text the report stays where the read began.
        while (outcome != ReadOutcome::EndOfText && item != WarpingItem::HeaderLine &&
               item != WarpingItem::SecondLine && at.position != at.end &&
               std::string_view(" \t\n\r\v\f").find(*at.position) != std::string_view::npos) {
            ++at.position;
        }
        result_.problem.item = item;
        result_.problem.endOfText = outcome == ReadOutcome::EndOfText;
        result_.problem.location = LocateInText(cursor_, at.position);
        return status;
    }

    TextCursor cursor_;
    WarpingReadResult result_;
};

} // namespace

WarpingReadResult ReadWarpingText(std::string_view text) {
    try {
        return Reader(text).Read();
    } catch (const std::bad_alloc&) {
        // A fresh result, since the partly filled one went with the Reader.
        WarpingReadResult result;
        result.status = QOR_STATUS_CPU_ALLOCATION_ERROR;
        return result;
    }
}

WarpingReadResult ReadWarpingFile(std::FILE* file) {
    WarpingReadResult failed;
    try {
        std::string text;
        char chunk[1 << 16];
        std::size_t got = 0;
        while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
            text.append(chunk, got);
        }
        // fread returns 0 at the end of the file and on an error alike; only ferror tells them
        // apart. After an error the bytes already read are discarded. The file stays open for the
        // caller to close.
        if (std::ferror(file)) {
            failed.status = QOR_STATUS_CANNOT_LOAD_WARPING_FILE;
            return failed;
        }
        return ReadWarpingText(text);
    } catch (const std::bad_alloc&) {
        failed.status = QOR_STATUS_CPU_ALLOCATION_ERROR;
        return failed;
    }
}

} // namespace qor
