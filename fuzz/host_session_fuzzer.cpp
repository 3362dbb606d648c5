// A host session driven by the fuzz input: Init, Release, the four setters with any names (the nine
// parameters, near misses, null and raw text), any counts and pointers, values at and beyond the
// limits, Run with any index and the description queries, in any order. The host keeps every
// buffer it hands over alive and sized for the resolutions it set, as the interface asks, and Runs
// only what it can afford; resolutions the plug-in must refuse are Run whatever the buffers.
// Properties checked on every call:
// - each setter answers 14, 4, 6 in that order, else 0 or the load's status (the reader's);
// - the queries answer as the catalogues say and their texts can be read;
// - Run answers one of its statuses, and a refused Run leaves the output untouched; a warp writes
//   nothing beyond 3 x W x H bytes.
#include "fuzz_support.h"
#include "warp/warp_inputs.h"
#include "warping/warping_reader.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <list>
#include <string>
#include <vector>

using namespace qor;
using namespace qor::fuzz;

namespace {

// The fuzz input read as a program; reads past its end give zeros.
class Program {
  public:
    // Keeps a pointer to the input and copies nothing, so the input must outlive the program.
    Program(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool More() const { return position_ < size_; }
    std::uint8_t Byte() { return position_ < size_ ? data_[position_++] : 0; }
    // Builds the word from its most significant byte down: 00 00 01 02 gives 258. An input that
    // ends after a single 01 gives 16777216, because the missing bytes are read as zeros at the
    // low end.
    std::uint32_t Word() {
        std::uint32_t word = 0;
        for (int i = 0; i < 4; ++i) {
            word = word << 8 | Byte();
        }
        return word;
    }
    // Takes eight bytes as the raw bits of a double, so NaNs, infinities and subnormals can all
    // come up. The copy by memcpy reinterprets the bits without breaking the aliasing rules.
    double Double() {
        std::uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) {
            bits = bits << 8 | Byte();
        }
        double value = 0.0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // Unlike the other readers, this one gives a shorter string when the input runs out, not
    // zeros. The position never passes the size, so the subtraction cannot wrap.
    std::string Bytes(std::size_t count) {
        count = std::min(count, size_ - position_);
        std::string bytes(reinterpret_cast<const char*>(data_ + position_), count);
        position_ += count;
        return bytes;
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

// The setter that accepts a name; None stands for a name that every setter must refuse.
enum class Table { None, Double, UnsignedInt, UnsignedChar, String };

struct Name {
    const QORChar* text;
    Table table;
};

// The order matters: the doubles are at 0 and 1, the resolutions at 2 to 5, the images at 6 and 7.
// The setters below subtract 2 or 6 from an index here to reach the model's slot, so a new or
// moved entry must keep these offsets right.
constexpr Name kValidNames[] = {
    {QOR_TEXT("DriverHeight"), Table::Double},
    {QOR_TEXT("RotationMirror"), Table::Double},
    {QOR_TEXT("PGUHorizontalResolution"), Table::UnsignedInt},
    {QOR_TEXT("PGUVerticalResolution"), Table::UnsignedInt},
    {QOR_TEXT("InputImageHorizontalResolution"), Table::UnsignedInt},
    {QOR_TEXT("InputImageVerticalResolution"), Table::UnsignedInt},
    {QOR_TEXT("InputImage"), Table::UnsignedChar},
    {QOR_TEXT("OutputImage"), Table::UnsignedChar},
    {QOR_TEXT("WarpingDataPath"), Table::String},
};
// Each differs from a valid name by little: letter case, a space at either end, a letter too few
// or too many, or no text at all. A plug-in that compared prefixes or trimmed names would accept
// some of them.
constexpr const QORChar* kNearMisses[] = {
    QOR_TEXT(""),          QOR_TEXT("driverheight"),     QOR_TEXT("DriverHeight "),
    QOR_TEXT("InputImag"), QOR_TEXT("WarpingDataPathX"), QOR_TEXT(" OutputImage"),
};
constexpr std::size_t kResolutionCount = 4; // PGU width, PGU height, input width, input height
constexpr std::size_t kImageCount = 2;      // input, output
constexpr std::size_t kMaximumImageBytes = 3 * 64 * 64;
constexpr std::size_t kMaximumBuffers = 12;
// Bounds each PGU side as well as their product: 16 x 16 and 256 x 1 may run, 17 x 16 is 272
// pixels and may not.
constexpr std::uint64_t kMaximumRunPixels = 256;
constexpr int kWarpsPerSession = 48;

// Both texts must be non-null and end in a zero. The loop stops at the first difference or at the
// end of the first text, and the last comparison then tells equal texts from a prefix: "InputImag"
// stops at its zero against an "e".
bool SameText(const QORChar* a, const QORChar* b) {
    for (; *a != 0 && *a == *b; ++a, ++b) {
    }
    return *a == *b;
}

Table TableOf(const QORChar* name) {
    if (name == nullptr) {
        return Table::None;
    }
    for (const Name& valid : kValidNames) {
        if (SameText(name, valid.text)) {
            return valid.table;
        }
    }
    return Table::None;
}

// Answers 9, one past the last entry, for a null or unknown name. Callers subtract an offset only
// after a setter has answered 0, when the name is known to be in the table.
std::size_t IndexOfName(const QORChar* name) {
    for (std::size_t i = 0; i < std::size(kValidNames); ++i) {
        if (name != nullptr && SameText(name, kValidNames[i].text)) {
            return i;
        }
    }
    return std::size(kValidNames);
}

// The warping files the host can name, written once.
struct Files {
    test::Text grids;        // three sections of 3 x 3 points
    test::Text single;       // one section of 2 x 2 points
    test::Text oneColumn;    // a grid of one column, which Run refuses
    test::Text manySections; // 257 sections: index 255 is a real section here
    test::Text missing;      // does not exist
    test::Text directory;    // the work directory itself
    test::Text empty;        // the empty path
    test::Text surrogate;    // an unpaired surrogate: cannot be opened
    test::Text fuzzed;       // written from the input
    // Must change together with the fuzzed path: SetString expects this status whenever it hands
    // that path over.
    std::uint32_t fuzzedStatus = QOR_STATUS_CANNOT_LOAD_WARPING_FILE;
};

Files files;
test::Text resetPath;
// Lives at namespace scope because the plug-in is given its address, which has to stay valid after
// ResetPlugin returns.
double resetHeight = 0.0;

// What the host has handed over; the plug-in keeps pointers into all of it.
struct Host {
    std::array<std::uint32_t, kResolutionCount> resolutions{};
    std::array<double, 2> doubles{};
    // A list, so that adding a buffer never moves the earlier ones. The vectors are not resized
    // once made, which keeps the data pointers already handed over valid.
    std::list<std::vector<std::uint8_t>> buffers;
    std::array<test::Text, 3> pathTexts;
    std::array<const QORChar*, 3> pathArray{};
    test::Text rawName;
};

// What the plug-in holds, as far as the host can tell from the statuses.
struct Model {
    bool initialized = false;
    // Pointers to the host's cells, not copies of their values. The host may change a cell after
    // handing it over, and the size of the next Run follows the value the cell has by then.
    std::array<const std::uint32_t*, kResolutionCount> resolutions{};
    std::array<std::vector<std::uint8_t>*, kImageCount> images{};

    void Clear() {
        resolutions.fill(nullptr);
        images.fill(nullptr);
    }
};

// Plays one input against the plug-in. Each step draws an operation and its arguments from the
// program, predicts the answer from the model and compares. The host's buffers are members, so the
// plug-in may not use them once the session is gone.
class Session {
  public:
    explicit Session(Program& program) : program_(program) {}

    void Step() {
        // Three of the sixteen choices lead to Run, two of them with a valid index, so that warps
        // are not rare among the other calls.
        switch (program_.Byte() % 16) {
        case 0:
            Require(Plugin().Init() == 0, "Init answers 0");
            // A second Init without a Release leaves the model as it is, because the plug-in may
            // still hold its pointers. Forgetting them here would make CanAffordRun expect a
            // refusal and let an unbounded warp through.
            if (!model_.initialized) {
                model_.Clear();
                model_.initialized = true;
            }
            break;
        case 1:
            Require(Plugin().Release() == 0, "Release answers 0");
            model_.initialized = false;
            model_.Clear();
            break;
        case 2:
            SetDouble();
            break;
        case 3:
            SetUnsignedInt();
            break;
        case 4:
            SetUnsignedChar();
            break;
        case 5:
            SetString();
            break;
        case 6: {
            // Writes the cell without calling a setter. If the plug-in already holds this cell,
            // its resolution changes under it, and a buffer that was large enough may no longer
            // be.
            std::uint32_t& cell = host_.resolutions[program_.Byte() % kResolutionCount];
            cell = ResolutionValue();
            break;
        }
        case 7: {
            double& cell = host_.doubles[program_.Byte() % 2];
            cell = DoubleValue();
            break;
        }
        case 8:
            Run(AlgorithmIndex());
            break;
        case 9:
            AlgorithmNumber();
            break;
        case 10:
            AlgorithmDescription();
            break;
        case 11:
            ErrorDescription();
            break;
        case 12:
            Identity();
            break;
        case 13:
            WriteFuzzedFile();
            break;
        case 14:
            Run(0);
            break;
        default:
            Run(1);
            break;
        }
    }

  private:
    const QORChar* NameArgument() {
        // Of the twenty choices, 0 to 8 are the valid names, 9 to 14 the near misses, 15 is null
        // and 16 to 19 are raw text. A choice of 12 gives near miss 3, "InputImag".
        const std::uint8_t choice = program_.Byte() % 20;
        if (choice < std::size(kValidNames)) {
            return kValidNames[choice].text;
        }
        if (choice < std::size(kValidNames) + std::size(kNearMisses)) {
            return kNearMisses[choice - std::size(kValidNames)];
        }
        if (choice == 15) {
            return nullptr;
        }
        // Raw names share one string, so a returned pointer lasts until the next raw name is
        // drawn.
        host_.rawName.clear();
        const std::size_t length = program_.Byte() % 40;
        for (std::size_t i = 0; i < length; ++i) {
            // The high byte is read in a statement of its own because the operands of | have no
            // fixed order, and the same input must always give the same name. A zero unit may end
            // the name early; TableOf sees the same shortened text as the plug-in.
            const std::uint32_t high = program_.Byte();
            host_.rawName.push_back(static_cast<QORChar>(high << 8 | program_.Byte()));
        }
        return host_.rawName.c_str();
    }

    // The model expects the same status for 3 or the maximum as for 1, although such a count may
    // exceed what lies behind the pointer. Only 0 is refused.
    std::uint32_t CountArgument() {
        switch (program_.Byte() % 6) {
        case 0:
            return 0;
        case 1:
        case 2:
            return 1;
        case 3:
            return 3;
        case 4:
            return std::numeric_limits<std::uint32_t>::max();
        default:
            return program_.Word();
        }
    }

    std::uint32_t ResolutionValue() {
        // The choices 0 to 7 fall to the default, so half of the values are 0 to 32 and small
        // enough to warp; the others probe limits.
        switch (program_.Byte() % 16) {
        case 8:
            return QOR_MAX_PGU_SIDE;
        case 9:
            return QOR_MAX_PGU_SIDE + 1;
        case 10:
            return std::numeric_limits<std::uint32_t>::max();
        case 11:
            return 37837; // the largest square PGU whose 3 x W x H stays below 2^32
        case 12:
            // 3 x 37838 x 37838 is 4295142732, so a size kept in 32 bits would wrap to 175436 and
            // look harmless.
            return 37838;
        case 13:
            return 65536;
        case 14:
            // 3 x 21846 x 65536 is 2^32 + 131072, which 32 bits would cut down to 131072.
            return 21846; // with 65536: 3 x W x H just at or above 2^32
        case 15:
            return program_.Word();
        default:
            return program_.Byte() % 33;
        }
    }

    double DoubleValue() {
        // Mostly labels of the sections in the prepared files, so that a height or rotation often
        // matches one. 255 and 256 aim at the last sections of the file with 257, and 0.5 lies
        // halfway between two of its labels.
        constexpr double kLabels[] = {1.0, 2.0, 3.0, 10.0, 20.0, 30.0, 0.5, 255.0, 256.0};
        switch (program_.Byte() % 16) {
        case 0:
            return std::numeric_limits<double>::quiet_NaN();
        case 1:
            return std::numeric_limits<double>::infinity();
        case 2:
            return -std::numeric_limits<double>::infinity();
        case 3:
            // Finite as a double but above the largest float, about 3.4e38, so a conversion to
            // float would be out of range.
            return 1e39;
        case 4:
            return -1e39;
        case 5:
            return std::numeric_limits<double>::denorm_min();
        case 6:
            return program_.Double();
        default:
            return kLabels[program_.Byte() % std::size(kLabels)];
        }
    }

    std::int32_t AlgorithmIndex() {
        switch (program_.Byte() % 8) {
        case 0:
        case 1:
            return 0;
        case 2:
        case 3:
            return 1;
        case 4:
            return -1;
        case 5:
            return 2;
        case 6:
            return std::numeric_limits<std::int32_t>::min();
        default:
            return static_cast<std::int32_t>(program_.Word());
        }
    }

    std::int32_t ExpectedSetterStatus(const QORChar* name, std::uint32_t count, const void* data,
                                      Table table) const {
        // The order of these tests is part of what is checked. A call that is wrong in every way,
        // after Release, with null data and an unknown name, must answer 14; once initialized it
        // must answer 4, and with usable data 6.
        if (!model_.initialized) {
            return QOR_STATUS_NOT_INITIALIZED;
        }
        if (count == 0 || data == nullptr) {
            return QOR_STATUS_EMPTY_OR_INCONSISTENT_DATA;
        }
        if (TableOf(name) != table) {
            return QOR_STATUS_UNKNOWN_PARAMETER;
        }
        return 0;
    }

    void SetDouble() {
        const QORChar* name = NameArgument();
        const std::uint32_t count = CountArgument();
        const std::uint8_t pointer = program_.Byte() % 3;
        // The cell is chosen apart from the name, so the height and the rotation may share one.
        // The model does not follow the doubles, because the size of a warp does not depend on
        // them.
        const double* data = pointer == 2 ? nullptr : &host_.doubles[pointer];
        const std::int32_t status = Plugin().SetDataDouble(name, count, data);
        Require(status == ExpectedSetterStatus(name, count, data, Table::Double),
                "SetDataDouble answers 14, 4, 6 or 0");
    }

    void SetUnsignedInt() {
        const QORChar* name = NameArgument();
        const std::uint32_t count = CountArgument();
        const std::uint8_t pointer = program_.Byte() % 5;
        const std::uint32_t* data =
            pointer == kResolutionCount ? nullptr : &host_.resolutions[pointer];
        const std::int32_t status = Plugin().SetDataUnsignedInt(name, count, data);
        Require(status == ExpectedSetterStatus(name, count, data, Table::UnsignedInt),
                "SetDataUnsignedInt answers 14, 4, 6 or 0");
        // Only an accepted call changes the model; after a refusal the plug-in is expected to keep
        // the pointer it had. PGUVerticalResolution is entry 3, so it lands in slot 1, whichever
        // cell was handed over.
        if (status == 0) {
            model_.resolutions[IndexOfName(name) - 2] = data;
        }
    }

    // A buffer for an image: sized for the resolutions now in the host's cells, of some other small
    // size, or one handed over before.
    std::vector<std::uint8_t>* ImageBuffer() {
        const std::uint8_t choice = program_.Byte() % 5;
        if (choice == 4) {
            return nullptr;
        }
        // With no buffer handed over yet, choice 3 goes on to make one of the small size, as
        // choice 2 does.
        if (choice == 3 && !host_.buffers.empty()) {
            auto buffer = host_.buffers.begin();
            std::advance(buffer,
                         static_cast<std::ptrdiff_t>(program_.Byte() % host_.buffers.size()));
            return &*buffer;
        }
        if (host_.buffers.size() >= kMaximumBuffers) {
            return &host_.buffers.back();
        }
        std::uint64_t size = 0;
        if (choice < 2) {
            // Choice 0 takes cells 0 and 1, the PGU's, and choice 1 takes cells 2 and 3, the
            // input's. A PGU of 16 x 8 gives 384 bytes.
            size = std::uint64_t{3} * host_.resolutions[2 * choice] *
                   host_.resolutions[2 * choice + 1];
        } else {
            size = std::uint64_t{3} * program_.Byte();
        }
        // One byte at least gives data() a real address even for a zero resolution. The upper
        // limit of 12288 can leave a buffer smaller than its image, which CanAffordRun finds by
        // comparing the actual size.
        size = std::min<std::uint64_t>(std::max<std::uint64_t>(size, 1), kMaximumImageBytes);
        host_.buffers.emplace_back(static_cast<std::size_t>(size));
        // The step from p to 5p + 17, modulo 256, passes through all 256 values before it repeats:
        // 0, 17, 102, 15 and so on. Neighbouring bytes always differ, which helps a stray write
        // show up in Run's comparison.
        std::uint8_t pattern = program_.Byte();
        for (std::uint8_t& byte : host_.buffers.back()) {
            byte = pattern;
            pattern = static_cast<std::uint8_t>(pattern * 5 + 17);
        }
        return &host_.buffers.back();
    }

    void SetUnsignedChar() {
        const QORChar* name = NameArgument();
        // Drawn independently of the buffer's size, so the count says nothing about how much may
        // be read or written.
        const std::uint32_t count = CountArgument();
        std::vector<std::uint8_t>* buffer = ImageBuffer();
        std::uint8_t* data = buffer != nullptr ? buffer->data() : nullptr;
        const std::int32_t status = Plugin().SetDataUnsignedChar(name, count, data);
        Require(status == ExpectedSetterStatus(name, count, data, Table::UnsignedChar),
                "SetDataUnsignedChar answers 14, 4, 6 or 0");
        if (status == 0) {
            model_.images[IndexOfName(name) - 6] = buffer;
        }
    }

    void SetString() {
        const QORChar* name = NameArgument();
        const std::uint32_t count = CountArgument();
        // Stays 0 for the prepared files that load. That includes the grid of one column, which is
        // refused later, by Run, not by the reader.
        std::uint32_t loadStatus = 0;
        const test::Text* path = nullptr;
        switch (program_.Byte() % 10) {
        case 0:
            path = &files.grids;
            break;
        case 1:
            path = &files.single;
            break;
        case 2:
            path = &files.oneColumn;
            break;
        case 3:
            path = &files.manySections;
            break;
        case 4:
            path = &files.missing;
            loadStatus = QOR_STATUS_CANNOT_LOAD_WARPING_FILE;
            break;
        case 5:
            path = &files.directory;
            loadStatus = QOR_STATUS_CANNOT_LOAD_WARPING_FILE;
            break;
        case 6:
            path = &files.empty;
            loadStatus = QOR_STATUS_CANNOT_LOAD_WARPING_FILE;
            break;
        case 7:
            path = &files.surrogate;
            loadStatus = QOR_STATUS_CANNOT_LOAD_WARPING_FILE;
            break;
        case 8:
            path = &files.fuzzed;
            loadStatus = files.fuzzedStatus;
            break;
        default:
            loadStatus = QOR_STATUS_CANNOT_LOAD_WARPING_FILE; // element 0 is null
            break;
        }
        // Elements 1 and 2 stay null, so a count of 3 has only one path behind it and the status
        // must still be that of element 0.
        host_.pathArray.fill(nullptr);
        if (path != nullptr) {
            host_.pathTexts[0] = *path;
            host_.pathArray[0] = host_.pathTexts[0].c_str();
        }
        const QORChar* const* data = program_.Byte() % 8 == 0 ? nullptr : host_.pathArray.data();
        // Faults in the call itself outrank those of the file: a missing file given under a wrong
        // name answers 6, not the load's status.
        std::int32_t expected = ExpectedSetterStatus(name, count, data, Table::String);
        if (expected == 0) {
            expected = static_cast<std::int32_t>(loadStatus);
        }
        const std::int32_t status = Plugin().SetDataString(name, count, data);
        Require(status == expected, "SetDataString answers 14, 4, 6 or the load's status");
    }

    void WriteFuzzedFile() {
        // The length is a multiple of 8 up to 2040 bytes, cut to what is left of the input.
        const std::string bytes = program_.Bytes(program_.Byte() * 8u);
        files.fuzzed = WriteWorkFile("fuzzed", bytes);
        // The reader, called directly on the same bytes, supplies the status that SetDataString
        // must later give for this file.
        files.fuzzedStatus = ReadWarpingText(bytes).status;
    }

    // True when the plug-in reads no more than the host's buffers hold and the warp is small (and
    // one of the session's few warps), or when the plug-in must refuse before it reads or writes
    // anything.
    bool CanAffordRun() {
        // The null checks come first because the probe below dereferences all four resolutions.
        for (const std::uint32_t* resolution : model_.resolutions) {
            if (resolution == nullptr) {
                return true;
            }
        }
        for (const std::vector<std::uint8_t>* image : model_.images) {
            if (image == nullptr) {
                return true;
            }
        }
        // Only the four resolutions vary in this probe, so a non-zero answer means that the
        // plug-in must refuse these sizes before it touches a buffer.
        const WarpInputs probe = MakeWarpInputs({*model_.resolutions[0], *model_.resolutions[1]},
                                                {*model_.resolutions[2], *model_.resolutions[3]},
                                                nullptr, {2, 2}, nullptr);
        if (CheckWarpInputs(probe) != 0) {
            return true;
        }
        const std::uint64_t pguPixels = std::uint64_t{probe.pguWidth} * probe.pguHeight;
        const std::uint64_t inputPixels = std::uint64_t{probe.inputWidth} * probe.inputHeight;
        // The products are taken in 64 bits and compared with the real buffer sizes. A PGU of 16 x
        // 16 needs 768 output bytes, and an input of 32 x 32 needs 3072 input bytes.
        const bool affordable =
            probe.pguWidth <= kMaximumRunPixels && probe.pguHeight <= kMaximumRunPixels &&
            pguPixels <= kMaximumRunPixels && 3 * pguPixels <= model_.images[1]->size() &&
            3 * inputPixels <= model_.images[0]->size() && warpsLeft_ > 0;
        warpsLeft_ -= affordable ? 1 : 0;
        return affordable;
    }

    void Run(std::int32_t algorithm) {
        if (!CanAffordRun()) {
            return;
        }
        std::vector<std::uint8_t>* output = model_.images[1];
        // A full copy of the output, the reference for the comparison after the call.
        std::vector<std::uint8_t> before;
        if (output != nullptr) {
            before = *output;
        }
        const std::int32_t status = Plugin().Run(algorithm);
        const bool known = status == 0 || status == QOR_STATUS_ALGO_INDEX_OUT_OF_BOUNDS ||
                           status == QOR_STATUS_EMPTY_OR_INCONSISTENT_DATA ||
                           status == QOR_STATUS_SECTION_INDEX_OUT_OF_BOUNDS ||
                           status == QOR_STATUS_MISSING_INPUT_PARAMETERS ||
                           status == QOR_STATUS_HEIGHT_ROTATION_MISMATCH;
        Require(known, "Run answers one of its statuses");
        // The section is selected before the index is judged, so missing parameters or a mismatch
        // may be answered first. Success is not allowed for such an index.
        if (algorithm != 0 && algorithm != 1) {
            Require(status == QOR_STATUS_ALGO_INDEX_OUT_OF_BOUNDS ||
                        status == QOR_STATUS_MISSING_INPUT_PARAMETERS ||
                        status == QOR_STATUS_HEIGHT_ROTATION_MISMATCH,
                    "Run with another index answers 3 after the selection");
        }
        // Holds for every index, since Release has dropped the doubles that the selection needs.
        if (!model_.initialized) {
            Require(status == QOR_STATUS_MISSING_INPUT_PARAMETERS,
                    "Run after Release finds no doubles");
        }
        if (output == nullptr) {
            return;
        }
        // Stays 0 after a refusal, so the whole buffer must be unchanged. After a successful 4 x 2
        // warp it is 24, and the comparison starts at byte 24; CanAffordRun has already made sure
        // that the buffer reaches that far.
        std::size_t written = 0;
        if (status == 0) {
            written = std::size_t{3} * *model_.resolutions[0] * *model_.resolutions[1];
        }
        Require(std::equal(before.begin() + static_cast<std::ptrdiff_t>(written), before.end(),
                           output->begin() + static_cast<std::ptrdiff_t>(written)),
                "Run writes nothing but the PGU image, and nothing when it refuses");
    }

    void AlgorithmNumber() {
        // No valid answer is -7, so finding it afterwards shows that the refused call wrote
        // nothing.
        std::int32_t count = -7;
        const bool null = program_.Byte() % 4 == 0;
        const std::int32_t status = Plugin().GetAlgoNumber(null ? nullptr : &count);
        if (!model_.initialized) {
            Require(status == QOR_STATUS_NO_ALGORITHM_DEFINED && count == -7,
                    "GetAlgoNumber answers 2 on an empty catalogue");
        } else if (null) {
            Require(status == QOR_STATUS_EMPTY_OR_INCONSISTENT_DATA,
                    "GetAlgoNumber refuses a null pointer");
        } else {
            Require(status == 0 && count == 2, "GetAlgoNumber answers 2 algorithms");
        }
    }

    void AlgorithmDescription() {
        const std::uint32_t index =
            program_.Byte() % 2 == 0 ? program_.Byte() % 4 : program_.Word();
        const bool null = program_.Byte() % 4 == 0;
        const QORChar* name = nullptr;
        const std::int32_t status = Plugin().GetAlgoDescription(index, null ? nullptr : &name);
        // The index is judged before the pointer: index 2 with a null pointer answers 3, not 4.
        // Without Init the catalogue is empty and every index is beyond it.
        if (!model_.initialized || index >= 2) {
            Require(status == QOR_STATUS_ALGO_INDEX_OUT_OF_BOUNDS && name == nullptr,
                    "GetAlgoDescription answers 3 beyond the catalogue");
        } else if (null) {
            Require(status == QOR_STATUS_EMPTY_OR_INCONSISTENT_DATA,
                    "GetAlgoDescription refuses a null pointer");
        } else {
            Require(status == 0 && name != nullptr &&
                        SameText(name, index == 0 ? QOR_TEXT("Nearest") : QOR_TEXT("Bilinear")),
                    "GetAlgoDescription names the algorithm");
        }
    }

    void ErrorDescription() {
        // Half of the codes lie from -3 to 20, around the small status numbers, and the rest are
        // arbitrary. Any code but 0 must have a message, even one that no function answers.
        const std::int32_t code = program_.Byte() % 2 == 0
                                      ? static_cast<std::int32_t>(program_.Byte() % 24) - 3
                                      : static_cast<std::int32_t>(program_.Word());
        const bool null = program_.Byte() % 4 == 0;
        const QORChar* text = nullptr;
        const std::int32_t status = Plugin().GetErrorDescription(code, null ? nullptr : &text);
        // Comes before the null case because 0 needs no text: the query answers 0 even for a null
        // pointer.
        if (code == 0) {
            Require(status == 0 && text == nullptr, "GetErrorDescription writes nothing for 0");
        } else if (null) {
            Require(status == QOR_STATUS_EMPTY_OR_INCONSISTENT_DATA,
                    "GetErrorDescription refuses a null pointer");
        } else {
            Require(status == 0 && text != nullptr && text[0] != 0,
                    "GetErrorDescription answers a message");
            Require(test::FromText(text).size() < 200, "a message ends");
        }
    }

    void Identity() {
        // One byte settles both the query and the null pointer. As 3 and 4 share no factor, all
        // twelve combinations occur: 7 asks for the GUID with a null pointer. The answers do not
        // depend on Init.
        const std::uint8_t which = program_.Byte();
        const bool null = which % 4 == 3;
        const QORChar* text = nullptr;
        const QORChar** out = null ? nullptr : &text;
        std::int32_t status = 0;
        switch (which % 3) {
        case 0:
            status = Plugin().GetPluginType(out);
            break;
        case 1:
            status = Plugin().GetPluginGUID(out);
            break;
        default:
            status = Plugin().GetPluginDescription(out);
            break;
        }
        if (null) {
            Require(status == QOR_STATUS_EMPTY_OR_INCONSISTENT_DATA,
                    "an identity query refuses a null pointer");
        } else {
            Require(status == 0 && text != nullptr && !test::FromText(text).empty(),
                    "an identity query answers its text");
        }
    }

    Program& program_;
    Host host_;
    Model model_;
    int warpsLeft_ = kWarpsPerSession;
};

// Brings the plug-in to the same state before every input: section 0 selected, then released.
void ResetPlugin() {
    Require(Plugin().Init() == 0, "Init");
    Require(LoadWarpingFile(resetPath) == 0, "the reset file loads");
    Require(Plugin().SetDataDouble(QOR_TEXT("DriverHeight"), 1, &resetHeight) == 0,
            "the reset height is set");
    // The refusal is the aim: the section is selected before the missing images are noticed, so
    // this call moves the plug-in to section 0 without a warp.
    Require(Plugin().Run(0) == QOR_STATUS_MISSING_INPUT_PARAMETERS,
            "Run selects and refuses without images");
    Require(Plugin().Release() == 0, "Release");
}

// Gives two values per point, all below 40, computed from the seed so that every run writes the
// same files. Grid(2, 2, 0) holds 0 0, 7 5, 14 10 and 21 15.
std::vector<std::uint32_t> Grid(std::uint32_t columns, std::uint32_t rows, std::uint32_t seed) {
    std::vector<std::uint32_t> grid;
    for (std::uint32_t i = 0; i < columns * rows; ++i) {
        grid.push_back((i * 7 + seed) % 40);
        grid.push_back((i * 5 + seed * 3) % 40);
    }
    return grid;
}

} // namespace

// Runs once before the first input, so the prepared files are written a single time and sessions
// only name them.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Plugin();
    files.grids =
        WriteWorkFile("grids", WarpingFileText({1, 2, 3}, {10, 20, 30}, 3, 3,
                                               {Grid(3, 3, 1), Grid(3, 3, 2), Grid(3, 3, 3)}));
    files.single = WriteWorkFile("single", WarpingFileText({2}, {20}, 2, 2, {Grid(2, 2, 4)}));
    files.oneColumn = WriteWorkFile(
        "one-column", WarpingFileText({1, 2}, {10, 20}, 1, 4, {Grid(1, 4, 5), Grid(1, 4, 6)}));
    std::vector<float> labels;
    std::vector<std::vector<std::uint32_t>> grids;
    // The labels run from 0 to 256 for heights and rotations alike, so each section's label equals
    // its index.
    for (std::uint32_t i = 0; i < 257; ++i) {
        labels.push_back(static_cast<float>(i));
        grids.push_back(Grid(2, 2, i));
    }
    files.manySections = WriteWorkFile("many", WarpingFileText(labels, labels, 2, 2, grids));
    files.missing = test::ToText((WorkDirectory() / "missing").string());
    files.directory = test::ToText(WorkDirectory().string());
    files.surrogate = files.missing;
    files.surrogate.push_back(static_cast<QORChar>(0xD800));
    files.fuzzed = files.missing;
    resetPath = WriteWorkFile("reset", WarpingFileText({0}, {0}, 2, 2, {Grid(2, 2, 0)}));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ResetPlugin();
    // A file written by an earlier input is still on disk; pointing the path back at the missing
    // file, together with its status, hides it from this session.
    files.fuzzed = files.missing;
    files.fuzzedStatus = QOR_STATUS_CANNOT_LOAD_WARPING_FILE;
    Program program(data, size);
    {
        Session session(program);
        // Every step reads at least one byte, so the loop ends with the input or after 256 steps.
        // A step that starts on the last byte takes zeros for its other arguments.
        for (int step = 0; step < 256 && program.More(); ++step) {
            session.Step();
        }
        // The host's buffers go with the session: the plug-in must hold none of them afterwards.
        Require(Plugin().Release() == 0, "Release");
    }
    return 0;
}
