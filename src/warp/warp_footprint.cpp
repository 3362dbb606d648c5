#include "warp/warp_footprint.h"

#include "warp/exact_rounding.h"
#include "warp/fast_sample_lattice.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace qor {
namespace {

// The head of a footprint record; the box's samples follow. A pixel no sample reaches has only its
// output pixel.
struct FootprintHeader {
    std::uint32_t output;   // the output pixel: (H - 1 - y) x W + x for PGU pixel (x, y)
    std::uint32_t origin;   // input pixel index (y x input width + x) of the box's top left
    std::uint16_t count;    // the samples the pixel averages
    std::uint8_t boxWidth;  // input columns of the box
    std::uint8_t boxHeight; // input rows of the box
};
static_assert(sizeof(FootprintHeader) == 12);
constexpr std::size_t kEmptyRecordBytes = sizeof(std::uint32_t);

constexpr std::uint32_t kNoSampleYet = 0xFFFFFFFFu;
constexpr std::uint32_t kEveryRemainingSample = std::numeric_limits<std::uint32_t>::max();

// (sum x ceil(2^32 / count)) >> 32 is the integer quotient while sum x (count - 1) < 2^32: the
// product exceeds sum x 2^32 / count by less than 2^32 / count, so the fraction never carries over.
static_assert(std::uint64_t{255} * (kFootprintReciprocalCounts - 1u) *
                  (kFootprintReciprocalCounts - 2u) <
              (std::uint64_t{1} << 32));
constexpr std::array<std::uint64_t, kFootprintReciprocalCounts> MakeReciprocals() {
    std::array<std::uint64_t, kFootprintReciprocalCounts> reciprocals{};
    for (std::uint64_t count = 1; count < kFootprintReciprocalCounts; ++count) {
        reciprocals[count] = ((std::uint64_t{1} << 32) + count - 1u) / count;
    }
    return reciprocals;
}
constexpr std::array<std::uint64_t, kFootprintReciprocalCounts> kReciprocals = MakeReciprocals();

// The rounded destination of a sample, before the test against the PGU.
struct Destination {
    std::int64_t x;
    std::int64_t y;
    bool operator==(const Destination&) const = default;
};
constexpr Destination kNoDestination{-1, -1};

// A column's position within one row segment as a function of ty: the grid cell's top edge at the
// column's tx and the step from there to the bottom edge.
struct CellLine {
    float topX;
    float topY;
    float spanX;
    float spanY;
};

// Every column of samples through every row segment, in the warp's order (u, then v), found run by
// run: within a row segment ty grows with v and every step from it to a destination is a rounded
// operation, monotone, so each coordinate of the destination moves one way only, a destination
// once left never comes back and the samples of one column reaching a PGU pixel are one run.
class SampleRunWalker {
  public:
    SampleRunWalker(const WarpInputs& inputs, const SampleRows& rows)
        : in_(inputs), rows_(rows), pguWidthF_(static_cast<float>(inputs.pguWidth)),
          scaleX_(ScaleOf(inputs.pguWidth)), scaleY_(ScaleOf(inputs.pguHeight)) {}

    // Calls visit(pguPixel, ix, first, end) for each run of samples first to end - 1 of a column
    // reading input column ix that reach PGU pixel pguPixel; stops at the first false.
    template <class Visit> bool Walk(Visit& visit) const {
        const float step = std::bit_cast<float>(kSampleStepBits);
        float u = 0.0f;
        do {
            const SampleColumn column = MakeSampleColumn(in_, u, pguWidthF_);
            // A column whose weight is not a number drops every sample; so does a row segment.
            for (std::uint32_t s = 0; column.regular && s < rows_.segmentCount; ++s) {
                const RowSegment& segment = rows_.segments[s];
                if (segment.r1 > segment.r0 && !WalkSegment(column, segment, visit)) {
                    return false;
                }
            }
            u = u + step;
        } while (pguWidthF_ > u);
        return true;
    }

  private:
    template <class Visit>
    bool WalkSegment(const SampleColumn& column, const RowSegment& segment, Visit& visit) const {
        const CellLine line = MakeCellLine(column, segment);
        std::uint32_t first = segment.first;
        Destination here = At(line, first);
        std::uint32_t guess = 1;
        while (first < segment.end) {
            Destination next = kNoDestination;
            const std::uint32_t end = RunEnd(line, first, here, guess, segment.end, next);
            if (Inside(here)) {
                const std::size_t pixel = static_cast<std::size_t>(here.y) * in_.pguWidth +
                                          static_cast<std::size_t>(here.x);
                if (!visit(pixel, column.ix, first, end)) {
                    return false;
                }
            }
            guess = end - first;
            first = end;
            here = next;
        }
        return true;
    }

    CellLine MakeCellLine(const SampleColumn& column, const RowSegment& segment) const {
        const auto point = [&](std::uint32_t r, std::uint32_t c, std::uint32_t axis) {
            return static_cast<float>(in_.grid[2u * (r * in_.gridColumns + c) + axis]);
        };
        const auto along = [&](std::uint32_t r, std::uint32_t axis) {
            return (point(r, column.c1, axis) - point(r, column.c0, axis)) * column.tx +
                   point(r, column.c0, axis);
        };
        CellLine line{};
        line.topX = along(segment.r0, 0);
        line.topY = along(segment.r0, 1);
        line.spanX = along(segment.r1, 0) - line.topX;
        line.spanY = along(segment.r1, 1) - line.topY;
        return line;
    }

    Destination At(const CellLine& line, std::uint32_t j) const {
        const float ty = rows_.ty[j];
        const float scaledX = (line.spanX * ty + line.topX) * scaleX_;
        const float scaledY = (line.spanY * ty + line.topY) * scaleY_;
        // Finite: the walk passes over columns and row segments whose weight is not a number.
        assert(scaledX == scaledX && scaledY == scaledY);
        return {RoundHalfAwayFromZero(scaledX), RoundHalfAwayFromZero(scaledY)};
    }

    // Inside the PGU; a position past W - 0.5 (H - 0.5) rounds to W (H) or beyond.
    bool Inside(const Destination& d) const {
        return d.x >= 0 && d.y >= 0 && d.x < in_.pguWidth && d.y < in_.pguHeight;
    }

    // The first sample after `first` whose destination differs from `here` (or `limit`), with its
    // destination in `next`. The runs of one column through one cell keep nearly one length: the
    // sample after the last run's length and its neighbours are probed first, then doubling steps
    // from there and halving ones.
    std::uint32_t RunEnd(const CellLine& line, std::uint32_t first, const Destination& here,
                         std::uint32_t guess, std::uint32_t limit, Destination& next) const {
        std::uint32_t same = first;  // reaches `here`
        std::uint32_t other = limit; // does not, or the end of the row segment
        const auto differs = [&](std::uint32_t j) {
            const Destination probe = At(line, j);
            if (probe != here) {
                other = j;
                next = probe;
                return true;
            }
            same = j;
            return false;
        };
        const std::uint32_t guessed = first + guess;
        if (guessed < limit && !differs(guessed) && guessed + 1u < limit &&
            !differs(guessed + 1u)) {
            for (std::uint32_t step = guess; same + step < limit && !differs(same + step);
                 step *= 2u) {
            }
        }
        for (int probe = 0; probe < 2 && other - same > 1u && differs(other - 1u); ++probe) {
        }
        while (other - same > 1u) {
            differs(same + (other - same) / 2u);
        }
        return other;
    }

    const WarpInputs& in_;
    const SampleRows& rows_;
    float pguWidthF_;
    float scaleX_;
    float scaleY_;
};

// Splits samples first to end - 1 of a column into their input rows, taking at most `room` of
// them: take(iy, samples) for each input row with samples.
template <class Take>
void TakeByInputRow(const SampleRows& rows, std::uint32_t first, std::uint32_t end,
                    std::uint32_t room, Take& take) {
    std::uint32_t run = rows.sampleRuns[first].run;
    for (std::uint32_t sample = first; sample < end && room > 0; ++run) {
        const InputRowRun& inputRow = rows.inputRowRuns[run];
        const std::uint32_t rowEnd = std::min(inputRow.end, end);
        const std::uint32_t taken = std::min(rowEnd - sample, room);
        take(inputRow.iy, taken);
        room -= taken;
        sample = rowEnd;
    }
}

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

    bool operator()(std::size_t pixel, std::uint32_t ix, std::uint32_t first, std::uint32_t end) {
        PixelInBuild& p = pixels[pixel];
        const std::uint32_t room =
            limitToFive ? kNearestSampleLimit - p.count : kEveryRemainingSample;
        auto take = [&](std::uint32_t iy, std::uint32_t samples) {
            // Within a held box that stays held: only the counts change.
            const std::uint32_t dx = ix - p.x0;
            const std::uint32_t dy = iy - p.y0; // wraps above the box
            if (p.Reached() && !p.outgrown && dx < p.width && dy < p.height &&
                p.count + samples <= kFootprintMostSamples &&
                p.counts[dy * kHeldSide + dx] + samples <= 0xFFu) {
                p.counts[dy * kHeldSide + dx] =
                    static_cast<std::uint8_t>(p.counts[dy * kHeldSide + dx] + samples);
                p.count = static_cast<std::uint16_t>(p.count + samples);
                return;
            }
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
        };
        TakeByInputRow(rows, first, end, room, take);
        return fits;
    }
};

std::size_t SampleBytes(std::uint32_t count) {
    return count > 0xFFu ? 2u : 1u;
}

constexpr std::size_t kEmptyGroup = 0;
constexpr std::size_t kOtherGroup = 1 + kFootprintFixedBoxSide * kFootprintFixedBoxSide;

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

struct FillWalk {
    const SampleRows& rows;
    const PixelInBuild* pixels;
    RecordPlace* places;
    std::uint8_t* records;
    bool limitToFive;

    bool operator()(std::size_t pixel, std::uint32_t ix, std::uint32_t first, std::uint32_t end) {
        const PixelInBuild& p = pixels[pixel];
        if (!p.outgrown) {
            return true; // its record is complete
        }
        RecordPlace& record = places[pixel];
        const std::uint32_t room =
            limitToFive ? kNearestSampleLimit - record.taken : kEveryRemainingSample;
        auto take = [&](std::uint32_t iy, std::uint32_t samples) {
            assert(ix >= p.x0 && ix - p.x0 < p.width);
            assert(iy >= p.y0 && iy - p.y0 < p.height);
            const std::size_t place = (iy - p.y0) * std::size_t{p.width} + (ix - p.x0);
            std::uint8_t* at = records + record.samplesAt;
            if (SampleBytes(p.count) == 1) {
                at[place] = static_cast<std::uint8_t>(at[place] + samples);
            } else {
                std::uint16_t wide;
                std::memcpy(&wide, at + 2 * place, sizeof wide);
                wide = static_cast<std::uint16_t>(wide + samples);
                std::memcpy(at + 2 * place, &wide, sizeof wide);
            }
            record.taken += samples;
        };
        TakeByInputRow(rows, first, end, room, take);
        assert(record.taken <= p.count);
        return true;
    }
};

template <class Sample>
void SumBox(const std::uint8_t* samples, const FootprintHeader& header, const std::uint8_t* row,
            std::size_t rowBytes, std::uint32_t (&sums)[3]) {
    for (std::uint32_t dy = 0; dy < header.boxHeight; ++dy, row += rowBytes) {
        for (std::uint32_t dx = 0; dx < header.boxWidth; ++dx, samples += sizeof(Sample)) {
            Sample weight;
            std::memcpy(&weight, samples, sizeof weight);
            sums[0] += weight * std::uint32_t{row[3 * dx]};
            sums[1] += weight * std::uint32_t{row[3 * dx + 1]};
            sums[2] += weight * std::uint32_t{row[3 * dx + 2]};
        }
    }
}

} // namespace

std::uint8_t AverageOfSamples(std::uint32_t sum, std::uint32_t count) {
    assert(count >= 1 && count <= kFootprintMostSamples && sum <= 255u * count);
    if (count < kFootprintReciprocalCounts) {
        return static_cast<std::uint8_t>((sum * kReciprocals[count]) >> 32);
    }
    return static_cast<std::uint8_t>(sum / count);
}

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
    if (!walker.Walk(boxWalk)) {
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
        FillWalk fillWalk{rows, pixels.get(), places.get(), records.get(), limitToFive};
        walker.Walk(fillWalk);
    }

    inputWidth_ = inputs.inputWidth;
    records_ = std::move(records);
    recordBytes_ = recordBytes;
    groupStarts_ = std::move(groupStarts);
    bands_ = bands;
    return FootprintBuild::Built;
}

namespace {

// The records of one group of boxes of width W and height H, one byte per sample count.
template <std::uint32_t W, std::uint32_t H>
void GatherFixedBoxes(const std::uint8_t* record, const std::uint8_t* end,
                      const std::uint8_t* input, std::size_t rowBytes, std::uint8_t* output) {
    constexpr std::size_t stride = sizeof(FootprintHeader) + W * H;
    for (; record < end; record += stride) {
        FootprintHeader header;
        std::memcpy(&header, record, sizeof header);
        const std::uint8_t* pixel = input + std::size_t{3} * header.origin;
        std::uint8_t* out = output + std::size_t{3} * header.output;
        if constexpr (W * H == 1) {
            // One input pixel: its samples average to its own value.
            out[0] = pixel[0];
            out[1] = pixel[1];
            out[2] = pixel[2];
        } else {
            const std::uint8_t* samples = record + sizeof header;
            std::uint32_t sums[3] = {0, 0, 0};
            for (std::uint32_t dy = 0; dy < H; ++dy) {
                const std::uint8_t* row = pixel + dy * rowBytes;
                for (std::uint32_t dx = 0; dx < W; ++dx) {
                    const std::uint32_t weight = samples[dy * W + dx];
                    sums[0] += weight * row[3 * dx];
                    sums[1] += weight * row[3 * dx + 1];
                    sums[2] += weight * row[3 * dx + 2];
                }
            }
            const std::uint64_t reciprocal = kReciprocals[header.count];
            out[0] = static_cast<std::uint8_t>((sums[0] * reciprocal) >> 32);
            out[1] = static_cast<std::uint8_t>((sums[1] * reciprocal) >> 32);
            out[2] = static_cast<std::uint8_t>((sums[2] * reciprocal) >> 32);
        }
    }
}

using FixedBoxGather = void (*)(const std::uint8_t*, const std::uint8_t*, const std::uint8_t*,
                                std::size_t, std::uint8_t*);

template <std::uint32_t... K>
constexpr std::array<FixedBoxGather, sizeof...(K)>
MakeFixedBoxGathers(std::integer_sequence<std::uint32_t, K...>) {
    return {GatherFixedBoxes<1 + K / kFootprintFixedBoxSide, 1 + K % kFootprintFixedBoxSide>...};
}
constexpr auto kFixedBoxGathers = MakeFixedBoxGathers(
    std::make_integer_sequence<std::uint32_t, kFootprintFixedBoxSide * kFootprintFixedBoxSide>());

// The records of boxes of any size, one or two bytes per sample count.
void GatherOtherBoxes(const std::uint8_t* record, const std::uint8_t* end,
                      const std::uint8_t* input, std::size_t rowBytes, std::uint8_t* output) {
    while (record < end) {
        FootprintHeader header;
        std::memcpy(&header, record, sizeof header);
        record += sizeof header;
        std::uint32_t sums[3] = {0, 0, 0};
        const std::uint8_t* row = input + std::size_t{3} * header.origin;
        if (SampleBytes(header.count) == 1) {
            SumBox<std::uint8_t>(record, header, row, rowBytes, sums);
        } else {
            SumBox<std::uint16_t>(record, header, row, rowBytes, sums);
        }
        record += std::size_t{header.boxWidth} * header.boxHeight * SampleBytes(header.count);
        std::uint8_t* out = output + std::size_t{3} * header.output;
        for (int k = 0; k < 3; ++k) {
            out[k] = AverageOfSamples(sums[k], header.count);
        }
    }
}

} // namespace

void WarpFootprint::Gather(const std::uint8_t* input, std::uint8_t* output) const {
    assert(Built());
    const std::uint8_t* records = records_.get();
    const std::size_t rowBytes = std::size_t{3} * inputWidth_;
    for (std::size_t band = 0; band < bands_; ++band) {
        const std::uint32_t* starts = groupStarts_.get() + band * kGroups;
        for (std::size_t at = starts[kEmptyGroup]; at < starts[kEmptyGroup + 1];
             at += kEmptyRecordBytes) {
            std::uint32_t pixel;
            std::memcpy(&pixel, records + at, sizeof pixel);
            std::memset(output + std::size_t{3} * pixel, 0, 3);
        }
        for (std::size_t g = 0; g < kFixedBoxGathers.size(); ++g) {
            kFixedBoxGathers[g](records + starts[1 + g], records + starts[2 + g], input, rowBytes,
                                output);
        }
        GatherOtherBoxes(records + starts[kOtherGroup], records + starts[kOtherGroup + 1], input,
                         rowBytes, output);
    }
}

std::size_t WarpFootprint::KeptBytes() const {
    return Built() ? recordBytes_ + (bands_ * kGroups + 1) * sizeof(std::uint32_t) : 0;
}

void WarpFootprint::Clear() noexcept {
    records_.reset();
    recordBytes_ = 0;
    groupStarts_.reset();
    bands_ = 0;
    inputWidth_ = 0;
}

} // namespace qor
