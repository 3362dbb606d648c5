#include "warp/footprint/footprint_records.h"
#include "warp/footprint/sample_run_walker.h"
#include "warp/footprint/warp_footprint.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>

namespace qor {
namespace {

constexpr std::uint32_t kNoSampleYet = 0xFFFFFFFFu;

// What the build knows of a PGU pixel: the box's top-left input pixel, its size and the samples
// taken. Columns come in increasing u, so the first input column is the box's left edge; a later
// column may reach the pixel from a higher input row, and the box grows up. While the box is at
// most kFootprintFixedBoxSide on each side and none of its input pixels is read by more than 255
// of the pixel's samples (held), their counts are kept here too, row dy and column dx at
// dy x side + dx: where every pixel is held the first walk is the only one.
constexpr std::uint32_t kHeldSide = kFootprintFixedBoxSide;
struct PixelInBuild {
    std::uint32_t x0;
    std::uint32_t y0;
    std::uint16_t count;
    std::uint8_t width;
    std::uint8_t height;
    bool outgrown; // the box passed kHeldSide on a side or a count 255: counts is stale
    std::uint8_t counts[kHeldSide * kHeldSide];

    bool Reached() const { return x0 != kNoSampleYet; }
};
static_assert(sizeof(PixelInBuild) == 32); // the working bytes per PGU pixel the header names
static_assert(kFootprintMostBoxSide <= 0xFFu && kFootprintMostSamples <= 0xFFFFu);

// The first walk: each PGU pixel's box and count, and the counts of every held box.
struct BoxWalk {
    const SampleRows& rows;
    PixelInBuild* pixels;
    bool limitToFive;
    bool fits = true;
    bool allHeld = true;

    bool Reaches(const DestinationBox&) const { return true; }

    // Under "Nearest", a pixel holding its first five samples takes no more.
    bool Passes(std::size_t pixel) const {
        return limitToFive && pixels[pixel].count >= kNearestSampleLimit;
    }

    bool Run(std::size_t pixel, std::uint32_t ix, std::uint32_t first, std::uint32_t end) {
        if (limitToFive) {
            const std::uint32_t held = pixels[pixel].count;
            if (held >= kNearestSampleLimit) {
                return true; // the pixel holds its first five samples
            }
            end = std::min(end, first + (kNearestSampleLimit - held));
        }
        return Rows(pixel, ix, RowsOfSamples(rows, first, end));
    }

    bool Rows(std::size_t pixel, std::uint32_t ix, const RowsOfRun& samples) {
        PixelInBuild& p = pixels[pixel];
        // Nearly always the samples lie on one input row or two, within a held box that stays
        // held, grown right or down at most: only the box's size and counts change.
        if (samples.lastRun - samples.firstRun <= 1u && !p.outgrown) {
            const std::uint32_t iy = rows.inputRowRuns[samples.firstRun].iy;
            const std::uint32_t x0 = p.Reached() ? p.x0 : ix;
            const std::uint32_t y0 = p.Reached() ? p.y0 : iy;
            const std::uint32_t dx = ix - x0;
            const std::uint32_t dy = iy - y0; // wraps above the box
            const std::uint32_t dyLast = rows.inputRowRuns[samples.lastRun].iy - y0;
            if (dx < kHeldSide && dy < kHeldSide && dyLast < kHeldSide &&
                p.counts[dy * kHeldSide + dx] + samples.onFirst <= 0xFFu &&
                p.counts[dyLast * kHeldSide + dx] + samples.onLast <= 0xFFu) {
                // Counts outside the box are 0; a held box's count stays below 16 x 255, far
                // from kFootprintMostSamples.
                p.x0 = x0;
                p.y0 = y0;
                p.width = static_cast<std::uint8_t>(std::max<std::uint32_t>(p.width, dx + 1u));
                p.height =
                    static_cast<std::uint8_t>(std::max<std::uint32_t>(p.height, dyLast + 1u));
                std::uint8_t& onFirst = p.counts[dy * kHeldSide + dx];
                onFirst = static_cast<std::uint8_t>(onFirst + samples.onFirst);
                std::uint8_t& onLast = p.counts[dyLast * kHeldSide + dx];
                onLast = static_cast<std::uint8_t>(onLast + samples.onLast);
                p.count = static_cast<std::uint16_t>(p.count + samples.onFirst + samples.onLast);
                return true;
            }
        }
        auto take = [&](std::uint32_t iy, std::uint64_t taken) { Take(p, ix, iy, taken); };
        TakeRows(rows, samples, take);
        return fits;
    }

    // Samples of input pixel (ix, iy) to the pixel: its box grows to take them.
    void Take(PixelInBuild& p, std::uint32_t ix, std::uint32_t iy, std::uint64_t samples) {
        if (!p.Reached()) {
            p.x0 = ix;
            p.y0 = iy;
            p.width = 1;
            p.height = 1;
        }
        assert(ix >= p.x0);
        const std::uint64_t width = std::max<std::uint64_t>(p.width, ix - p.x0 + 1u);
        const std::uint32_t y0 = std::min(p.y0, iy);
        const std::uint64_t height =
            std::max<std::uint64_t>(std::uint64_t{p.y0} + p.height, iy + 1u) - y0;
        const std::uint64_t count = std::uint64_t{p.count} + samples;
        if (width > kFootprintMostBoxSide || height > kFootprintMostBoxSide ||
            count > kFootprintMostSamples) {
            fits = false;
            return;
        }
        const std::uint32_t grownUp = p.y0 - y0;
        p.y0 = y0;
        p.width = static_cast<std::uint8_t>(width);
        p.height = static_cast<std::uint8_t>(height);
        p.count = static_cast<std::uint16_t>(count);
        p.outgrown = p.outgrown || width > kHeldSide || height > kHeldSide;
        if (p.outgrown) {
            allHeld = false;
            return;
        }
        if (grownUp > 0) {
            std::memmove(p.counts + grownUp * kHeldSide, p.counts,
                         (kHeldSide - grownUp) * kHeldSide);
            std::memset(p.counts, 0, grownUp * kHeldSide);
        }
        std::uint8_t& held = p.counts[(iy - y0) * kHeldSide + (ix - p.x0)];
        if (held + samples > 0xFFu) {
            p.outgrown = true;
            allHeld = false;
            return;
        }
        held = static_cast<std::uint8_t>(held + samples);
    }
};

std::size_t GroupOf(const PixelInBuild& p) {
    if (!p.Reached()) {
        return kEmptyGroup;
    }
    if (p.width <= kFootprintFixedBoxSide && p.height <= kFootprintFixedBoxSide &&
        SampleBytes(p.count) == 1) {
        return 1 + (p.width - 1u) * kFootprintFixedBoxSide + (p.height - 1u);
    }
    return kOtherGroup;
}

std::size_t RecordBytes(const PixelInBuild& p) {
    if (!p.Reached()) {
        return kEmptyRecordBytes;
    }
    return sizeof(FootprintHeader) + std::size_t{p.width} * p.height * SampleBytes(p.count);
}

// The second walk, where some box is not held: the samples of each run reaching such a pixel added
// into its record, from samplesAt on.
struct RecordPlace {
    std::uint32_t samplesAt;
    std::uint32_t taken;
};

// Per PGU row, the first and last column of its outgrown pixels (first above last where none is).
struct OutgrownColumns {
    std::uint32_t first;
    std::uint32_t last;
};

struct FillWalk {
    const SampleRows& rows;
    const PixelInBuild* pixels;
    RecordPlace* places;
    std::uint8_t* records;
    bool limitToFive;
    const OutgrownColumns* outgrown; // per PGU row, or none: every row may hold some
    std::uint32_t pguHeight;

    // Whether some outgrown pixel lies in the box.
    bool Reaches(const DestinationBox& box) const {
        for (std::uint32_t y = box.y0; y <= box.y1 && y < pguHeight; ++y) {
            if (outgrown == nullptr ||
                (outgrown[y].first <= box.x1 && outgrown[y].last >= box.x0)) {
                return true;
            }
        }
        return false;
    }

    // A held pixel's record is complete; under "Nearest" so is that of a pixel that took five.
    bool Passes(std::size_t pixel) const {
        return !pixels[pixel].outgrown ||
               (limitToFive && places[pixel].taken >= kNearestSampleLimit);
    }

    bool Run(std::size_t pixel, std::uint32_t ix, std::uint32_t first, std::uint32_t end) {
        if (!pixels[pixel].outgrown) {
            return true; // its record is complete
        }
        if (limitToFive) {
            end = std::min(end, first + (kNearestSampleLimit - places[pixel].taken));
            if (end <= first) {
                return true;
            }
        }
        return Rows(pixel, ix, RowsOfSamples(rows, first, end));
    }

    bool Rows(std::size_t pixel, std::uint32_t ix, const RowsOfRun& samples) {
        const PixelInBuild& p = pixels[pixel];
        if (!p.outgrown) {
            return true; // its record is complete
        }
        RecordPlace& record = places[pixel];
        auto take = [&](std::uint32_t iy, std::uint64_t taken) {
            assert(ix >= p.x0 && ix - p.x0 < p.width);
            assert(iy >= p.y0 && iy - p.y0 < p.height);
            const std::size_t place = (iy - p.y0) * std::size_t{p.width} + (ix - p.x0);
            std::uint8_t* at = records + record.samplesAt;
            if (SampleBytes(p.count) == 1) {
                at[place] = static_cast<std::uint8_t>(at[place] + taken);
            } else {
                std::uint16_t wide;
                std::memcpy(&wide, at + 2 * place, sizeof wide);
                wide = static_cast<std::uint16_t>(wide + taken);
                std::memcpy(at + 2 * place, &wide, sizeof wide);
            }
            record.taken += static_cast<std::uint32_t>(taken);
        };
        TakeRows(rows, samples, take);
        assert(record.taken <= p.count);
        return true;
    }
};

// The columns of each PGU row's outgrown pixels, so that the second walk passes over the row
// segments that reach none; none (every row may hold some) where the memory cannot be had.
std::unique_ptr<OutgrownColumns[]> FindOutgrown(const PixelInBuild* pixels,
                                                const WarpInputs& inputs) {
    std::unique_ptr<OutgrownColumns[]> rows(new (std::nothrow) OutgrownColumns[inputs.pguHeight]);
    for (std::uint32_t y = 0; rows && y < inputs.pguHeight; ++y) {
        rows[y] = {~0u, 0};
        for (std::uint32_t x = 0; x < inputs.pguWidth; ++x) {
            if (pixels[std::size_t{y} * inputs.pguWidth + x].outgrown) {
                rows[y].first = std::min(rows[y].first, x);
                rows[y].last = x;
            }
        }
    }
    return rows;
}

} // namespace

FootprintBuild WarpFootprint::Build(const WarpInputs& inputs, std::int32_t algorithm) {
    Clear();
    const std::size_t pixelCount = std::size_t{inputs.pguWidth} * inputs.pguHeight;
    if (pixelCount == 0) {
        return FootprintBuild::DoesNotFit; // nothing to keep: the warp writes no byte
    }
    SampleRows rows;
    std::unique_ptr<PixelInBuild[]> pixels(new (std::nothrow) PixelInBuild[pixelCount]());
    if (!pixels || !BuildSampleRows(inputs, rows)) {
        return FootprintBuild::OutOfMemory;
    }
    for (std::size_t p = 0; p < pixelCount; ++p) {
        pixels[p].x0 = kNoSampleYet;
    }
    const SampleRunWalker walker(inputs, rows);
    const bool limitToFive = TakesFirstSamplesOnly(algorithm);
    BoxWalk boxWalk{rows, pixels.get(), limitToFive};
    if (!(limitToFive ? walker.Walk(boxWalk) : walker.WalkInGroups(boxWalk))) {
        return FootprintBuild::DoesNotFit;
    }

    // The size of every group of every band, then each record in its group, in PGU order.
    const std::size_t bandRows = (kFootprintBandPixels + inputs.pguWidth - 1u) / inputs.pguWidth;
    const std::size_t bands = (inputs.pguHeight + bandRows - 1u) / bandRows;
    const std::size_t groups = bands * kGroups;
    std::unique_ptr<std::uint32_t[]> groupStarts(new (std::nothrow) std::uint32_t[groups + 1]());
    std::unique_ptr<std::uint64_t[]> groupBytes(new (std::nothrow) std::uint64_t[groups]());
    if (!groupStarts || !groupBytes) {
        return FootprintBuild::OutOfMemory;
    }
    const auto groupOfPixel = [&](std::size_t p) {
        return p / inputs.pguWidth / bandRows * kGroups + GroupOf(pixels[p]);
    };
    for (std::size_t p = 0; p < pixelCount; ++p) {
        groupBytes[groupOfPixel(p)] += RecordBytes(pixels[p]);
    }
    std::uint64_t bytes = 0;
    for (std::size_t g = 0; g < groups; ++g) {
        groupStarts[g] = static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes, kNoSampleYet));
        bytes += groupBytes[g];
    }
    const std::uint64_t keptBytes = bytes + (groups + 1) * sizeof(std::uint32_t);
    if (keptBytes > kFootprintMostBytesPerPixel * pixelCount || bytes > kNoSampleYet) {
        return FootprintBuild::DoesNotFit;
    }
    groupStarts[groups] = static_cast<std::uint32_t>(bytes);
    const auto recordBytes = static_cast<std::size_t>(bytes);
    std::unique_ptr<std::uint8_t[]> records(new (std::nothrow) std::uint8_t[recordBytes]());
    std::unique_ptr<RecordPlace[]> places;
    if (!boxWalk.allHeld) {
        places.reset(new (std::nothrow) RecordPlace[pixelCount]);
    }
    if (!records || (!boxWalk.allHeld && !places)) {
        return FootprintBuild::OutOfMemory;
    }
    // Each record in its place; groupBytes becomes each group's end. The counts of every held box
    // are copied; the second walk adds those of the others.
    for (std::size_t g = 0; g < groups; ++g) {
        groupBytes[g] = groupStarts[g];
    }
    for (std::size_t p = 0; p < pixelCount; ++p) {
        const PixelInBuild& pixel = pixels[p];
        const std::uint32_t x = static_cast<std::uint32_t>(p % inputs.pguWidth);
        const std::uint32_t y = static_cast<std::uint32_t>(p / inputs.pguWidth);
        const std::uint32_t output = (inputs.pguHeight - 1u - y) * inputs.pguWidth + x;
        std::uint64_t& groupEnd = groupBytes[groupOfPixel(p)];
        const std::size_t at = static_cast<std::size_t>(groupEnd);
        groupEnd += RecordBytes(pixel);
        if (!pixel.Reached()) {
            std::memcpy(records.get() + at, &output, sizeof output);
            continue;
        }
        const FootprintHeader header{output, pixel.y0 * inputs.inputWidth + pixel.x0, pixel.count,
                                     pixel.width, pixel.height};
        std::memcpy(records.get() + at, &header, sizeof header);
        const std::size_t samplesAt = at + sizeof header;
        if (pixel.outgrown) {
            places[p] = {static_cast<std::uint32_t>(samplesAt), 0};
            continue;
        }
        std::uint8_t* samples = records.get() + samplesAt;
        for (std::uint32_t dy = 0; dy < pixel.height; ++dy) {
            if (SampleBytes(pixel.count) == 1) {
                std::memcpy(samples + dy * pixel.width, pixel.counts + dy * kHeldSide, pixel.width);
                continue;
            }
            for (std::uint32_t dx = 0; dx < pixel.width; ++dx) {
                const std::uint16_t wide = pixel.counts[dy * kHeldSide + dx];
                std::memcpy(samples + 2 * (dy * pixel.width + dx), &wide, sizeof wide);
            }
        }
    }
    if (!boxWalk.allHeld) {
        const std::unique_ptr<OutgrownColumns[]> outgrown = FindOutgrown(pixels.get(), inputs);
        FillWalk fillWalk{rows,        pixels.get(),   places.get(),    records.get(),
                          limitToFive, outgrown.get(), inputs.pguHeight};
        if (limitToFive) {
            walker.Walk(fillWalk);
        } else {
            walker.WalkInGroups(fillWalk);
        }
    }

    inputWidth_ = inputs.inputWidth;
    records_ = std::move(records);
    recordBytes_ = recordBytes;
    groupStarts_ = std::move(groupStarts);
    bands_ = bands;
    return FootprintBuild::Built;
}

} // namespace qor
