// Runs in a row as a host warping a video makes them: from the second Run with an unchanged key the
// plug-in warps from what it kept, and every Run must still write what the reference warp writes
// for the inputs of that moment, whatever changed in between: the input pixels, the buffers'
// places, a resolution changed in the host's memory without a setter, the algorithm, the section,
// the warping file (the same one reloaded, another one of the same size) or the whole plug-in
// state.
#include "grid_family.h"
#include "plugin_session.h"
#include "warp/reference_warp.h"

#include <random>

namespace qor::test {
namespace {

enum class Change {
    Nothing,
    InputPixels,
    Buffers,          // other input and output buffers, handed over through the setters
    PguWidthInMemory, // the host's value changed in place, no setter called
    InputWidthInMemory,
    Algorithm,
    Section,  // another driver height, which selects the other section
    SameFile, // the same warping file loaded again
    OtherFile,
    ReleaseAndInit,
};

const char* Describe(Change change) {
    switch (change) {
    case Change::Nothing:
        return "nothing";
    case Change::InputPixels:
        return "input pixels";
    case Change::Buffers:
        return "buffers";
    case Change::PguWidthInMemory:
        return "PGU width in memory";
    case Change::InputWidthInMemory:
        return "input width in memory";
    case Change::Algorithm:
        return "algorithm";
    case Change::Section:
        return "section";
    case Change::SameFile:
        return "same file";
    case Change::OtherFile:
        return "other file";
    case Change::ReleaseAndInit:
        return "release and init";
    }
    return "?";
}

constexpr std::uint32_t kWidth = 48;
constexpr std::uint32_t kHeight = 36;

std::vector<std::uint32_t> FamilyGrid(const char* name) {
    for (const family::GridCase& c : family::Family(kWidth, kHeight)) {
        if (c.name == name) {
            return family::MakeGrid(c);
        }
    }
    ADD_FAILURE() << name;
    return {};
}

// A host warping a video, and the reference warp of each of its Runs.
class FrameSequences : public PluginSession {
  protected:
    void SetUp() override {
        PluginSession::SetUp();
        sections_ = {FamilyGrid("upright"), FamilyGrid("strong keystone")};
        other_ = {FamilyGrid("mirrored"), FamilyGrid("measured noise")};
        for (auto& buffer : inputs_) {
            buffer.resize(std::size_t{3} * 2 * kWidth * 2 * kHeight);
        }
        for (auto& buffer : outputs_) {
            buffer.resize(std::size_t{3} * 2 * kWidth * kHeight);
        }
        Fill(inputs_[0]);
        path_ = WriteFile("video.txt", FileText(sections_));
        otherPath_ = WriteFile("other.txt", FileText(other_));
    }

    void Start() {
        ASSERT_EQ(0, plugin.Init());
        ASSERT_EQ(0, LoadWarpingFile(path_));
        SetAll();
    }

    void Make(Change change) {
        switch (change) {
        case Change::Nothing:
            break;
        case Change::InputPixels:
            Fill(inputs_[buffer_]);
            break;
        case Change::Buffers:
            inputs_[1 - buffer_] = inputs_[buffer_];
            buffer_ = 1 - buffer_;
            SetBuffers();
            break;
        case Change::PguWidthInMemory:
            pguWidth_ = pguWidth_ == kWidth ? 2 * kWidth : kWidth;
            break;
        case Change::InputWidthInMemory:
            inputWidth_ = inputWidth_ == kWidth ? 2 * kWidth : kWidth;
            break;
        case Change::Algorithm:
            algorithm_ = 1 - algorithm_;
            break;
        case Change::Section:
            height_ = height_ == 10.0 ? 20.0 : 10.0;
            ASSERT_EQ(0, SetDouble("DriverHeight", height_));
            break;
        case Change::SameFile:
            ASSERT_EQ(0, LoadWarpingFile(loadedOther_ ? otherPath_ : path_));
            break;
        case Change::OtherFile:
            loadedOther_ = !loadedOther_;
            ASSERT_EQ(0, LoadWarpingFile(loadedOther_ ? otherPath_ : path_));
            break;
        case Change::ReleaseAndInit:
            ASSERT_EQ(0, plugin.Release());
            ASSERT_EQ(0, plugin.Init());
            ASSERT_EQ(0, LoadWarpingFile(loadedOther_ ? otherPath_ : path_));
            SetAll();
            break;
        }
    }

    // Runs and compares every output byte with the reference warp of the same inputs.
    void ExpectRunAsReference(const std::string& what) {
        std::vector<std::uint8_t>& output = outputs_[buffer_];
        std::fill(output.begin(), output.end(), std::uint8_t{0x5C});
        ASSERT_EQ(0, plugin.Run(algorithm_)) << what;
        const std::uint32_t section = height_ == 10.0 ? 0 : 1;
        const std::vector<std::uint32_t>& grid = (loadedOther_ ? other_ : sections_)[section];
        const WarpInputs inputs = MakeWarpInputs({pguWidth_, kHeight}, {inputWidth_, kHeight},
                                                 inputs_[buffer_].data(), {33, 17}, grid.data());
        std::vector<std::uint8_t> expected(std::size_t{3} * pguWidth_ * kHeight, 0xAB);
        ASSERT_EQ(0u, WarpImageReference(inputs, algorithm_, expected.data()));
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), output.begin())) << what;
        // Bytes past the PGU image of the moment stay as they were.
        EXPECT_TRUE(std::all_of(output.begin() + static_cast<std::ptrdiff_t>(expected.size()),
                                output.end(), [](std::uint8_t b) { return b == 0x5C; }))
            << what;
    }

    std::string FileText(const std::vector<std::vector<std::uint32_t>>& grids) const {
        return WarpingFileText({0, 0}, {10, 20}, 33, 17, grids);
    }

    void Fill(std::vector<std::uint8_t>& buffer) {
        std::uniform_int_distribution<int> byte(0, 255);
        for (std::uint8_t& value : buffer) {
            value = static_cast<std::uint8_t>(byte(random_));
        }
    }

    void SetBuffers() {
        ASSERT_EQ(0, plugin.SetDataUnsignedChar(QOR_TEXT("InputImage"),
                                                static_cast<std::uint32_t>(inputs_[0].size()),
                                                inputs_[buffer_].data()));
        ASSERT_EQ(0, plugin.SetDataUnsignedChar(QOR_TEXT("OutputImage"),
                                                static_cast<std::uint32_t>(outputs_[0].size()),
                                                outputs_[buffer_].data()));
    }

    void SetAll() {
        ASSERT_EQ(0, plugin.SetDataUnsignedInt(QOR_TEXT("PGUHorizontalResolution"), 1, &pguWidth_));
        ASSERT_EQ(0, plugin.SetDataUnsignedInt(QOR_TEXT("PGUVerticalResolution"), 1, &kPguHeight));
        ASSERT_EQ(0, plugin.SetDataUnsignedInt(QOR_TEXT("InputImageHorizontalResolution"), 1,
                                               &inputWidth_));
        ASSERT_EQ(0, plugin.SetDataUnsignedInt(QOR_TEXT("InputImageVerticalResolution"), 1,
                                               &kInputHeight));
        ASSERT_EQ(0, SetDouble("DriverHeight", height_));
        // Set once, it keeps a selection possible after each Run has taken the new height.
        ASSERT_EQ(0, SetDouble("RotationMirror", rotation_));
        SetBuffers();
    }

    static constexpr std::uint32_t kPguHeight = kHeight;
    static constexpr std::uint32_t kInputHeight = kHeight;
    std::vector<std::vector<std::uint32_t>> sections_;
    std::vector<std::vector<std::uint32_t>> other_;
    std::string path_;
    std::string otherPath_;
    bool loadedOther_ = false;
    std::vector<std::uint8_t> inputs_[2];
    std::vector<std::uint8_t> outputs_[2];
    int buffer_ = 0;
    std::uint32_t pguWidth_ = kWidth;
    std::uint32_t inputWidth_ = kWidth;
    std::int32_t algorithm_ = 0;
    double height_ = 10.0;
    double rotation_ = 0.0;
    std::mt19937 random_{5};
};

// Each change comes after at least three Runs without one, so that the footprint of the key before
// it is kept when it comes, and is followed by three more, which keep the footprint of the new key.
TEST_F(FrameSequences, EveryRunWritesWhatTheReferenceWritesWhateverChangesBetweenRuns) {
    Start();
    const Change changes[] = {
        Change::InputPixels,      Change::Buffers,
        Change::PguWidthInMemory, Change::InputWidthInMemory,
        Change::Algorithm,        Change::Section,
        Change::SameFile,         Change::OtherFile,
        Change::PguWidthInMemory, Change::Section,
        Change::ReleaseAndInit,   Change::Algorithm,
        Change::OtherFile,        Change::InputWidthInMemory,
    };
    int run = 0;
    for (const Change change : changes) {
        Make(change);
        for (const Change between : {Change::Nothing, Change::InputPixels, Change::InputPixels}) {
            Make(between);
            ExpectRunAsReference("run " + std::to_string(++run) + " after a change of " +
                                 Describe(change));
        }
    }
}

// A frame sequence whose every Run brings new input pixels and another pair of buffers.
TEST_F(FrameSequences, NewPixelsInOtherBuffersEveryRun) {
    Start();
    for (int run = 1; run <= 6; ++run) {
        Make(Change::InputPixels);
        Make(Change::Buffers);
        ExpectRunAsReference("run " + std::to_string(run));
    }
}

} // namespace
} // namespace qor::test
