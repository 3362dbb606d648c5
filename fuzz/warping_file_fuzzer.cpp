// Arbitrary bytes as a warping file: read by the reader, loaded through the plug-in from a file,
// then whatever loaded is warped small with both algorithms. Properties checked on every input:
// - the plug-in's load status is the reader's, and a loaded file holds what its counts announce;
// - a load refused with 9 leaves the file loaded before in place: it warps to the same bytes;
// - a 10 leaves no section: Run refuses with 5 and leaves the output untouched;
// - a loaded file warps through the plug-in to the bytes of the reference warp, statuses included,
//   and writes nothing beyond 3 x W x H bytes; WarpImage matches WarpImageReference on the grid.
#include "fuzz_support.h"
#include "warp/reference_warp.h"
#include "warp/warp_image.h"
#include "warp/warp_inputs.h"
#include "warping/section_search.h"
#include "warping/warping_reader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

using namespace qor;
using namespace qor::fuzz;

namespace {

constexpr std::uint32_t kPluginMaximumSide = 6;
constexpr std::uint32_t kInputMaximumSide = 12;
constexpr std::uint8_t kUntouched = 0xA5;

// What the host hands the plug-in; the plug-in keeps pointers to all of it.
struct Host {
    std::uint32_t pguWidth = 4;
    std::uint32_t pguHeight = 4;
    std::uint32_t inputWidth = 3;
    std::uint32_t inputHeight = 3;
    double height = 0.0;
    double rotation = 0.0;
    std::vector<std::uint8_t> input =
        std::vector<std::uint8_t>(3 * kInputMaximumSide * kInputMaximumSide);
    std::vector<std::uint8_t> output =
        std::vector<std::uint8_t>(3 * kPluginMaximumSide * kPluginMaximumSide + 16);
};

struct Baseline {
    test::Text path;
    double height = 20.0; // with the rotation, selects section 1
    double rotation = 2.0;
    std::vector<std::uint8_t> output;
};

Host host;
Baseline baseline;

std::uint64_t Hash(const std::uint8_t* data, std::size_t size) {
    std::uint64_t hash = 0xCBF29CE484222325u;
    for (std::size_t i = 0; i < size; ++i) {
        hash = (hash ^ data[i]) * 0x100000001B3u;
    }
    return hash;
}

// Successive small numbers drawn from the input's hash.
struct Draw {
    std::uint64_t state;
    std::uint32_t Below(std::uint32_t bound) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return static_cast<std::uint32_t>((state >> 33) % bound);
    }
};

void FillInput(Draw& draw) {
    for (std::uint8_t& byte : host.input) {
        byte = static_cast<std::uint8_t>(draw.Below(256));
    }
}

WarpInputs HostInputs(const WarpingData& data, std::uint32_t section) {
    return MakeWarpInputs({host.pguWidth, host.pguHeight}, {host.inputWidth, host.inputHeight},
                          host.input.data(), {data.GridColumns, data.GridRows},
                          data.Grids[section].data());
}

bool OutputUntouchedFrom(std::size_t first) {
    return std::all_of(host.output.begin() + static_cast<std::ptrdiff_t>(first), host.output.end(),
                       [](std::uint8_t byte) { return byte == kUntouched; });
}

std::int32_t RunOnFreshOutput(std::int32_t algorithm) {
    std::fill(host.output.begin(), host.output.end(), kUntouched);
    return Plugin().Run(algorithm);
}

void SetBaselineImages() {
    host.pguWidth = 4;
    host.pguHeight = 4;
    host.inputWidth = 3;
    host.inputHeight = 3;
    for (std::size_t i = 0; i < host.input.size(); ++i) {
        host.input[i] = static_cast<std::uint8_t>(i * 7);
    }
}

// The loaded file's section chosen by one of the two doubles, warped through the plug-in with both
// algorithms, against the reference warp of the same grid.
void CheckPluginWarp(const WarpingData& data, Draw& draw) {
    const bool byHeight = draw.Below(2) == 0;
    double value = static_cast<double>(draw.Below(64)) - 8.0;
    const std::vector<float>& labels = byHeight ? data.DriverHeights : data.MirrorRotations;
    if (!labels.empty() && draw.Below(4) != 0) {
        value = labels[draw.Below(static_cast<std::uint32_t>(labels.size()))];
    }
    // By rotation, the baseline height is set anew with it and both values are searched.
    const SectionSearchResult expected = byHeight ? SearchSection(data, value, std::nullopt)
                                                  : SearchSection(data, baseline.height, value);
    host.height = byHeight ? value : baseline.height;
    host.rotation = value;

    host.pguWidth = draw.Below(kPluginMaximumSide + 1);
    host.pguHeight = draw.Below(kPluginMaximumSide + 1);
    host.inputWidth = draw.Below(kInputMaximumSide + 1);
    host.inputHeight = draw.Below(kInputMaximumSide + 1);
    FillInput(draw);
    for (std::int32_t algorithm : {0, 1}) {
        // Set before each Run: a selection clears the new-value bits of counts set unchanged.
        SetDouble(QOR_TEXT("DriverHeight"), &host.height);
        if (!byHeight) {
            SetDouble(QOR_TEXT("RotationMirror"), &host.rotation);
        }
        const std::int32_t status = RunOnFreshOutput(algorithm);
        std::uint32_t expectedStatus = QOR_STATUS_SECTION_INDEX_OUT_OF_BOUNDS;
        WarpInputs inputs;
        if (expected.status != 0) {
            expectedStatus = expected.status;
        } else if (expected.section < data.Grids.size()) {
            inputs = HostInputs(data, expected.section);
            expectedStatus = CheckWarpInputs(inputs);
        }
        if (expectedStatus != 0) {
            Require(status == static_cast<std::int32_t>(expectedStatus),
                    "Run refuses as the inputs' checks say");
            Require(OutputUntouchedFrom(0), "a refused Run leaves the output untouched");
            continue;
        }
        const std::size_t bytes = std::size_t{3} * inputs.pguWidth * inputs.pguHeight;
        std::vector<std::uint8_t> reference(bytes, kUntouched);
        Require(WarpImageReference(inputs, algorithm, reference.data()) == 0,
                "the reference warp runs");
        Require(status == 0, "Run warps a loaded section");
        Require(std::equal(reference.begin(), reference.end(), host.output.begin()),
                "Run writes the reference warp's bytes");
        Require(OutputUntouchedFrom(bytes), "Run writes nothing beyond the PGU image");
    }
}

// WarpImage against WarpImageReference on wider and narrower PGUs than the plug-in run.
void CheckEngines(const WarpingData& data, Draw& draw) {
    if (data.Grids.empty()) {
        return;
    }
    const std::uint32_t section = draw.Below(static_cast<std::uint32_t>(data.Grids.size()));
    ImageSize pgu;
    pgu.width = 1 + draw.Below(64);
    pgu.height = 1 + draw.Below(std::max<std::uint32_t>(1, 64 / pgu.width));
    ImageSize inputSize;
    inputSize.width = 1 + draw.Below(kInputMaximumSide);
    inputSize.height = 1 + draw.Below(kInputMaximumSide);
    const WarpInputs inputs =
        MakeWarpInputs(pgu, inputSize, host.input.data(), {data.GridColumns, data.GridRows},
                       data.Grids[section].data());
    if (CheckWarpInputs(inputs) != 0) {
        return;
    }
    const std::size_t bytes = std::size_t{3} * inputs.pguWidth * inputs.pguHeight;
    for (std::int32_t algorithm : {0, 1}) {
        std::vector<std::uint8_t> reference(bytes, kUntouched);
        std::vector<std::uint8_t> engine(bytes, static_cast<std::uint8_t>(~kUntouched));
        Require(WarpImageReference(inputs, algorithm, reference.data()) == 0,
                "the reference warp runs");
        Require(WarpImage(inputs, algorithm, engine.data()) == 0, "WarpImage runs");
        Require(engine == reference, "WarpImage writes the reference warp's bytes");
    }
}

void CheckLoadedData(const WarpingData& data) {
    const std::uint64_t valuesPerGrid = std::uint64_t{data.GridColumns} * data.GridRows * 2;
    Require(data.MirrorRotations.size() == data.SectionCount &&
                data.DriverHeights.size() == data.SectionCount &&
                data.Grids.size() == data.SectionCount,
            "a loaded file has one rotation, height and grid per section");
    for (const WarpGrid& grid : data.Grids) {
        Require(grid.size() == valuesPerGrid, "a loaded grid has all its values");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Require(Plugin().Init() == 0, "Init");
    SetUnsignedInt(QOR_TEXT("PGUHorizontalResolution"), &host.pguWidth);
    SetUnsignedInt(QOR_TEXT("PGUVerticalResolution"), &host.pguHeight);
    SetUnsignedInt(QOR_TEXT("InputImageHorizontalResolution"), &host.inputWidth);
    SetUnsignedInt(QOR_TEXT("InputImageVerticalResolution"), &host.inputHeight);
    SetImage(QOR_TEXT("InputImage"), host.input);
    SetImage(QOR_TEXT("OutputImage"), host.output);

    baseline.path =
        WriteWorkFile("baseline", WarpingFileText({1.0f, 2.0f}, {10.0f, 20.0f}, 3, 2,
                                                  {{0, 0, 2, 0, 4, 0, 0, 4, 2, 4, 4, 4},
                                                   {4, 0, 2, 1, 0, 0, 4, 4, 2, 3, 0, 4}}));
    Require(LoadWarpingFile(baseline.path) == 0, "the baseline file loads");
    SetDouble(QOR_TEXT("DriverHeight"), &baseline.height);
    SetDouble(QOR_TEXT("RotationMirror"), &baseline.rotation);
    SetBaselineImages();
    Require(RunOnFreshOutput(0) == 0, "the baseline file warps");
    baseline.output.assign(host.output.begin(), host.output.begin() + 3 * 4 * 4);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const WarpingReadResult read = ReadWarpingText(text);
    Require(read.status == 0 || read.status == QOR_STATUS_CANNOT_LOAD_WARPING_FILE ||
                read.status == QOR_STATUS_UNKNOWN_WARPING_FILE_VERSION,
            "the reader answers 0, 9 or 10");
    if (read.status == 0) {
        CheckLoadedData(read.data);
    }

    // The file loaded before: the baseline, selected by both values and warped.
    Require(LoadWarpingFile(baseline.path) == 0, "the baseline file loads");
    SetDouble(QOR_TEXT("DriverHeight"), &baseline.height);
    SetDouble(QOR_TEXT("RotationMirror"), &baseline.rotation);
    SetBaselineImages();
    Require(RunOnFreshOutput(0) == 0 &&
                std::equal(baseline.output.begin(), baseline.output.end(), host.output.begin()),
            "the baseline file warps to its bytes");

    const test::Text path = WriteWorkFile("input", text);
    const std::int32_t status = LoadWarpingFile(path);
    Require(status == static_cast<std::int32_t>(read.status),
            "the plug-in loads with the reader's status");
    // A height set anew makes Run search the sections loaded now.
    SetDouble(QOR_TEXT("DriverHeight"), &baseline.height);
    if (status == QOR_STATUS_CANNOT_LOAD_WARPING_FILE) {
        Require(RunOnFreshOutput(0) == 0, "the file loaded before still warps");
        Require(std::equal(baseline.output.begin(), baseline.output.end(), host.output.begin()),
                "the file loaded before warps to the same bytes");
        return 0;
    }
    if (status == QOR_STATUS_UNKNOWN_WARPING_FILE_VERSION) {
        Require(RunOnFreshOutput(0) == QOR_STATUS_SECTION_INDEX_OUT_OF_BOUNDS,
                "no section is left after an unknown header");
        Require(OutputUntouchedFrom(0), "a refused Run leaves the output untouched");
        return 0;
    }
    Draw draw{Hash(data, size)};
    CheckPluginWarp(read.data, draw);
    CheckEngines(read.data, draw);
    return 0;
}
