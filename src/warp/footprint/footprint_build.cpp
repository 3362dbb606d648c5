#include "warp/footprint/footprint_records.h"
#include "warp/footprint/full_pixels.h"
#include "warp/footprint/outgrown_counts.h"
#include "warp/footprint/sample_run_walker.h"
#include "warp/footprint/warp_footprint.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <limits>
#include <new>

namespace qor {
namespace {

constexpr std::uint32_t kNoSampleYet = 0xFFFFFFFFu;

// What the build knows of a PGU pixel: the box's top-left input pixel, its size (0 until a sample
// reaches it) and the samples taken. Columns come in increasing u, so the first input column is the
// box's left edge; a later column may reach the pixel from a higher input row, and the box grows
// up. While the box is at most kFootprintFixedBoxSide on each side and none of its input pixels is
// read by more than 255 of the pixel's samples (held), their counts are kept here too, row dy and
// column dx at dy x side + dx; the counts of the others (outgrown) are kept in OutgrownCounts.
constexpr std::uint32_t kHeldSide = kFootprintFixedBoxSide;
struct PixelInBuild {
    std::uint32_t x0;
    std::uint32_t y0;
    std::uint16_t count;
    std::uint8_t width;
    std::uint8_t height;
    bool outgrown; // the box passed kHeldSide on a side or a count 255: counts is stale, the
                   // pixel's counts are in OutgrownCounts
    std::uint8_t counts[kHeldSide * kHeldSide];
    // Chosen once the walk is done (RecordLayout::Size): the code of the pixel's record (its kind,
    // and kFullOrigin where its origin does not follow as a move), the move byte where it does, and
    // the rows its record's box starts above the pixel's box.
    std::uint8_t code;
    std::uint8_t move;
    std::uint8_t lift;
    std::uint8_t Kind() const { return code & kKindBits; }

    bool Reached() const { return width != 0; }
};
static_assert(sizeof(PixelInBuild) == 32); // the working bytes per PGU pixel the header names
static_assert(kFootprintMostBoxSide <= 0xFFu && kFootprintMostSamples <= 0xFFFFu);

// The walk: each PGU pixel's box and count, and the counts of its input pixels, in place while
// the box is held, in `outgrown` once it is not.
struct BoxWalk {
    const SampleRows& rows;
    PixelInBuild* pixels;
    FullPixels* full; // under "Nearest": the pixels that hold five
    OutgrownCounts& outgrown;
    bool fits = true;
    bool allHeld = true;

    // Under "Nearest", a pixel holding its first five samples takes no more.
    bool Passes(std::size_t pixel) const { return full != nullptr && full->Full(pixel); }
    std::uint32_t FirstTaking(bool alongY, std::uint32_t fixed, std::uint32_t from,
                              std::uint32_t to, bool rising) const {
        return full->FirstTaking(alongY, fixed, from, to, rising);
    }

    bool Run(std::size_t pixel, std::uint32_t ix, std::uint32_t first, std::uint32_t end) {
        if (full == nullptr) {
            return Rows(pixel, ix, RowsOfSamples(rows, first, end));
        }
        const std::uint32_t held = pixels[pixel].count;
        if (held >= kNearestSampleLimit) {
            return true; // the pixel holds its first five samples
        }
        end = std::min(end, first + (kNearestSampleLimit - held));
        const bool taken = Rows(pixel, ix, RowsOfSamples(rows, first, end));
        if (pixels[pixel].count >= kNearestSampleLimit) {
            full->Mark(pixel);
        }
        return taken;
    }

    bool Rows(std::size_t pixel, std::uint32_t ix, const RowsOfRun& samples) {
        PixelInBuild& p = pixels[pixel];
        // Nearly always the samples stay within a held box that stays held, on one input row or
        // two.
        if (!p.outgrown &&
            (samples.lastRun - samples.firstRun <= 1u ? TakeHeldOnTwoRows(p, ix, samples)
                                                      : TakeHeld(p, ix, samples))) {
            return true;
        }
        auto take = [&](std::uint32_t iy, std::uint64_t taken) { Take(p, pixel, ix, iy, taken); };
        TakeRows(rows, samples, take);
        return fits;
    }

    // TakeHeld for samples on one input-row run or two, written out.
    bool TakeHeldOnTwoRows(PixelInBuild& p, std::uint32_t ix, const RowsOfRun& samples) {
        const std::uint32_t iy = rows.inputRowRuns[samples.firstRun].iy;
        const std::uint32_t x0 = p.Reached() ? p.x0 : ix;
        const std::uint32_t y0 = p.Reached() ? p.y0 : iy;
        const std::uint32_t dx = ix - x0;
        const std::uint32_t dy = iy - y0; // wraps above the box
        const std::uint32_t dyLast = rows.inputRowRuns[samples.lastRun].iy - y0;
        if (dx >= kHeldSide || dy >= kHeldSide || dyLast >= kHeldSide ||
            p.counts[dy * kHeldSide + dx] + samples.onFirst > 0xFFu ||
            p.counts[dyLast * kHeldSide + dx] + samples.onLast > 0xFFu) {
            return false;
        }
        p.x0 = x0;
        p.y0 = y0;
        p.width = static_cast<std::uint8_t>(std::max<std::uint32_t>(p.width, dx + 1u));
        p.height = static_cast<std::uint8_t>(std::max<std::uint32_t>(p.height, dyLast + 1u));
        std::uint8_t& onFirst = p.counts[dy * kHeldSide + dx];
        onFirst = static_cast<std::uint8_t>(onFirst + samples.onFirst);
        std::uint8_t& onLast = p.counts[dyLast * kHeldSide + dx];
        onLast = static_cast<std::uint8_t>(onLast + samples.onLast);
        p.count = static_cast<std::uint16_t>(p.count + samples.onFirst + samples.onLast);
        return true;
    }

    // The samples to a held box that stays held, grown right or down at most (only its size and
    // counts change); false, the pixel unchanged, where they do not fit it so.
    bool TakeHeld(PixelInBuild& p, std::uint32_t ix, const RowsOfRun& samples) {
        const InputRowRun* runs = rows.inputRowRuns.get();
        const std::uint32_t x0 = p.Reached() ? p.x0 : ix;
        const std::uint32_t y0 = p.Reached() ? p.y0 : runs[samples.firstRun].iy;
        const std::uint32_t dx = ix - x0;
        const std::uint32_t dyLast = runs[samples.lastRun].iy - y0;
        // The rows between lie between: iy grows with the run. Wraps above the box.
        if (dx >= kHeldSide || runs[samples.firstRun].iy - y0 >= kHeldSide || dyLast >= kHeldSide) {
            return false;
        }
        // At most kHeldSide runs: each reads another input row of the box.
        std::uint8_t* held[kHeldSide];
        std::uint64_t shares[kHeldSide];
        std::uint64_t total = 0;
        for (std::uint32_t run = samples.firstRun, k = 0; run <= samples.lastRun; ++run, ++k) {
            assert(k < kHeldSide);
            held[k] = p.counts + (runs[run].iy - y0) * kHeldSide + dx;
            shares[k] = run == samples.firstRun ? samples.onFirst
                        : run == samples.lastRun
                            ? samples.onLast
                            : std::uint64_t{samples.members} * (runs[run].end - runs[run - 1u].end);
            if (*held[k] + shares[k] > 0xFFu) {
                return false;
            }
            total += shares[k];
        }
        // Counts outside the box are 0; a held box's count stays below 16 x 255, far from
        // kFootprintMostSamples.
        p.x0 = x0;
        p.y0 = y0;
        p.width = static_cast<std::uint8_t>(std::max<std::uint32_t>(p.width, dx + 1u));
        p.height = static_cast<std::uint8_t>(std::max<std::uint32_t>(p.height, dyLast + 1u));
        p.count = static_cast<std::uint16_t>(p.count + total);
        for (std::uint32_t k = 0; k <= samples.lastRun - samples.firstRun; ++k) {
            *held[k] = static_cast<std::uint8_t>(*held[k] + shares[k]);
        }
        return true;
    }

    // Samples of input pixel (ix, iy) to the pixel: its box grows to take them.
    void Take(PixelInBuild& p, std::size_t pixel, std::uint32_t ix, std::uint32_t iy,
              std::uint64_t samples) {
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
        std::uint32_t heldY0 = p.y0; // of the held counts' first row
        p.y0 = y0;
        p.width = static_cast<std::uint8_t>(width);
        p.height = static_cast<std::uint8_t>(height);
        p.count = static_cast<std::uint16_t>(count);
        if (!p.outgrown && width <= kHeldSide && height <= kHeldSide) {
            if (grownUp > 0) {
                std::memmove(p.counts + grownUp * kHeldSide, p.counts,
                             (kHeldSide - grownUp) * kHeldSide);
                std::memset(p.counts, 0, grownUp * kHeldSide);
            }
            heldY0 = y0;
            std::uint8_t& held = p.counts[(iy - y0) * kHeldSide + (ix - p.x0)];
            if (held + samples <= 0xFFu) {
                held = static_cast<std::uint8_t>(held + samples);
                return;
            }
        }
        allHeld = false;
        const OutgrownBox box{p.x0, p.y0, p.width, p.height};
        if (!p.outgrown) {
            // The held counts move to the pixel's outgrown counts.
            p.outgrown = true;
            for (std::uint32_t k = 0; k < kHeldSide * kHeldSide; ++k) {
                fits = (p.counts[k] == 0 || outgrown.Take(pixel, box, p.x0 + k % kHeldSide,
                                                          heldY0 + k / kHeldSide, p.counts[k])) &&
                       fits;
            }
        }
        fits = outgrown.Take(pixel, box, ix, iy, static_cast<std::uint32_t>(samples)) && fits;
    }
};

// Where an outgrown pixel's counts go in its record, from samplesAt on.
struct RecordPlace {
    std::uint32_t samplesAt;
    std::uint32_t taken;
};

// Every held box fits a paired kind and a row-paired box.
static_assert(kHeldSide <= 2 * kMostPairs && kHeldSide <= kFootprintPairedRows);
static_assert(kHeldSide <= kRowPairedColumns && kHeldSide <= kRowPairedRows);

// The records of every PGU pixel in the order of the output image: their kinds, their origins as
// moves where the last origin is near, the counts of every held box; the places of the others'
// outgrown counts. Size chooses each record's kind, the input row its box starts on and how its
// origin follows, keeps them in the pixel and gives the records' bytes; Write writes the records
// so chosen. Each record's bytes follow from its choice and its box alone, so that sizing and
// writing agree.
class RecordLayout {
  public:
    RecordLayout(const WarpInputs& inputs, PixelInBuild* pixels)
        : in_(inputs), pixels_(pixels),
          inputBytes_(std::uint64_t{3} * inputs.inputWidth * inputs.inputHeight) {}

    // Also sums how far the origins of held boxes move from a PGU row to the next in the order of
    // the output image, for ChooseRowsAhead.
    std::uint64_t Size() {
        std::uint64_t bytes = 0;
        x0_ = 0;
        y0_ = 0;
        moves_ = 0;
        movedPairs_ = 0;
        InOutputOrder([&](PixelInBuild& p, std::size_t pixel) {
            bytes += Choose(p);
            if (pixel >= in_.pguWidth) {
                const PixelInBuild& next = pixels_[pixel - in_.pguWidth];
                if (IsHeld(p) && IsHeld(next)) {
                    moves_ += std::int64_t{next.y0} - p.y0;
                    ++movedPairs_;
                }
            }
        });
        return bytes;
    }

    // Into `records` (zeroed, of the bytes Size gave), the places of outgrown counts into
    // `places` (null where no box outgrew); the bytes written.
    std::uint64_t Write(std::uint8_t* records, RecordPlace* places) {
        at_ = 0;
        records_ = records;
        InOutputOrder([&](const PixelInBuild& p, std::size_t pixel) {
            WritePixel(p, places != nullptr ? &places[pixel] : nullptr);
        });
        return at_;
    }

    // The common kind, which the boxes that fit in it take, the others keeping their own: the one
    // that leaves the gather the least work, counted in pairs of input pixels, with kOwnKindCost
    // more for a record of another kind (a search for its kind) and kCommonKindCost for each
    // record.
    void ChooseCommonKind() {
        std::uint64_t boxes[kMostPairs][kFootprintPairedRows] = {};
        for (std::size_t p = 0; p < std::size_t{in_.pguWidth} * in_.pguHeight; ++p) {
            if (IsHeld(pixels_[p])) {
                ++boxes[PairsOf(pixels_[p]) - 1u][pixels_[p].height - 1u];
                if (FitsColumnPair(pixels_[p])) {
                    ++(pixels_[p].height == 1 ? columnBoxes_.oneRow : columnBoxes_.twoRows);
                }
            }
        }
        std::uint64_t least = std::numeric_limits<std::uint64_t>::max();
        for (std::uint32_t pairs = 1; pairs <= kMostPairs; ++pairs) {
            for (std::uint32_t rows = 1; rows <= kFootprintPairedRows; ++rows) {
                std::uint64_t work = 0;
                for (std::uint32_t boxPairs = 1; boxPairs <= kMostPairs; ++boxPairs) {
                    for (std::uint32_t boxRows = 1; boxRows <= kFootprintPairedRows; ++boxRows) {
                        const bool fits = boxPairs <= pairs && boxRows <= rows;
                        const std::uint64_t each =
                            fits ? pairs * rows + kCommonKindCost
                                 : boxPairs * boxRows + kCommonKindCost + kOwnKindCost;
                        work += each * boxes[boxPairs - 1u][boxRows - 1u];
                    }
                }
                if (work < least) {
                    least = work;
                    common_ = PairedKind(pairs, rows);
                }
            }
        }
        // A column pair gathers one pair where a paired box gathers at least two rows of one; a
        // row-paired box takes every held box.
        std::uint64_t work = 0;
        std::uint64_t rowPairedWork = 0;
        for (std::uint32_t boxPairs = 1; boxPairs <= kMostPairs; ++boxPairs) {
            for (std::uint32_t boxRows = 1; boxRows <= kFootprintPairedRows; ++boxRows) {
                work += (boxPairs * boxRows + kCommonKindCost + kOwnKindCost) *
                        boxes[boxPairs - 1u][boxRows - 1u];
                rowPairedWork +=
                    (kRowPairedCost + kCommonKindCost) * boxes[boxPairs - 1u][boxRows - 1u];
            }
        }
        // Each box it fits saves the cost of its own kind and the rows past the first.
        work -= kOwnKindCost * columnBoxes_.oneRow + (kOwnKindCost + 1u) * columnBoxes_.twoRows;
        if (work < least) {
            least = work;
            common_ = kColumnPair;
        }
        if (rowPairedWork < least) {
            common_ = kRowPairedBox;
        }
    }

    std::uint8_t CommonKind() const { return common_; }

    // The rows the gather asks the cache for ahead (WarpFootprint::rowsAhead_), from how far the
    // origins of held boxes move from a PGU row to the next in the order of the output image, on
    // average (summed by Size): the two rows past the common kind's the way they move, or none
    // where they do not move (a picture turned a quarter, whose PGU rows go along the input's
    // columns).
    void ChooseRowsAhead(std::int32_t (&rows)[2]) const {
        const std::int64_t moves = moves_;
        const std::int64_t pairs = movedPairs_;
        // Rounded to the nearest row, halves away from 0.
        const std::int64_t half = pairs / 2;
        const std::int64_t move =
            pairs == 0 ? 0 : (moves >= 0 ? moves + half : moves - half) / pairs;
        const auto kindRows =
            static_cast<std::int32_t>(common_ == kColumnPair     ? kColumnPairRows
                                      : common_ == kRowPairedBox ? kRowPairedRows
                                                                 : RowsOfKind(common_));
        rows[0] = move > 0 ? kindRows : move < 0 ? -1 : 0;
        rows[1] = move > 0 ? kindRows + 1 : move < 0 ? -2 : 0;
    }

  private:
    static constexpr std::uint64_t kCommonKindCost = 2;
    static constexpr std::uint64_t kOwnKindCost = 8;
    // A row-paired box gathers its 16 input pixels in about the time of this many pairs (its 16
    // counts read included): measured against 4 x 4 and 2 x 3 paired boxes. It is more than a
    // paired box of 4 x 3 costs, so that it is the common kind only where some box has 4 rows.
    static constexpr std::uint64_t kRowPairedCost = 7;
    static_assert(kRowPairedCost > kMostPairs * (kRowPairedRows - 1));

    static std::uint32_t PairsOf(const PixelInBuild& p) { return (p.width + 1u) / 2u; }
    static bool IsHeld(const PixelInBuild& p) { return p.Reached() && !p.outgrown; }

    // Calls lay(pixel's state, pixel) for every PGU pixel in the order of the output image.
    template <class Lay> void InOutputOrder(Lay lay) const {
        for (std::uint32_t row = 0; row < in_.pguHeight; ++row) {
            const std::size_t first = std::size_t{in_.pguHeight - 1u - row} * in_.pguWidth;
            for (std::size_t p = first; p < first + in_.pguWidth; ++p) {
                lay(pixels_[p], p);
            }
        }
    }

    // A record's kind and the input row its box starts on.
    struct Choice {
        std::uint8_t kind;
        std::uint32_t top;
    };

    // The pixel's record chosen and kept in it; its bytes.
    std::uint64_t Choose(PixelInBuild& p) {
        if (!p.Reached()) {
            p.code = kNoSamples;
            return 1;
        }
        Choice choice{kAnyBox, p.y0};
        if (!p.outgrown) {
            choice = ChooseHeld(p);
        }
        // A kind has at most kFootprintPairedRows rows and starts above the box only to hold them.
        assert(p.y0 - choice.top < kFootprintPairedRows);
        p.lift = static_cast<std::uint8_t>(p.y0 - choice.top);
        if (choice.kind == kAnyBox) {
            p.code = kAnyBox; // its origin always in full
            x0_ = p.x0;
            y0_ = p.y0;
            return 1 + kAnyBoxHeadBytes + std::uint64_t{p.width} * p.height * SampleBytes(p.count);
        }
        const std::int64_t columns = std::int64_t{p.x0} - x0_;
        const std::int64_t rows = std::int64_t{choice.top} - y0_;
        x0_ = p.x0;
        y0_ = choice.top;
        const bool moves = columns >= kLeastMove && columns <= kMostMove && rows >= kLeastMove &&
                           rows <= kMostMove;
        p.code = moves ? choice.kind : choice.kind | kFullOrigin;
        p.move = moves
                     ? MoveByte(static_cast<std::int32_t>(columns), static_cast<std::int32_t>(rows))
                     : std::uint8_t{0};
        return 1 + (moves ? 1 : kOriginBytes) + CountBytes(choice.kind);
    }

    // A held box in the common kind where it fits, else in its own paired kind or as a column pair;
    // kAnyBox where none of them keeps its reads within the input image.
    Choice ChooseHeld(const PixelInBuild& p) const {
        Choice choice{kAnyBox, p.y0};
        switch (common_) {
        case kColumnPair:
            if ((FitsColumnPair(p) && ColumnPair(p, choice)) ||
                Paired(p, PairsOf(p), p.height, choice)) {
                return choice;
            }
            break;
        case kRowPairedBox:
            if (RowPaired(p, choice) || OwnKind(p, choice)) {
                return choice;
            }
            break;
        default:
            if (Paired(p, std::max(PairsOf(p), PairsOfKind(common_)),
                       std::max<std::uint32_t>(p.height, RowsOfKind(common_)), choice) ||
                OwnKind(p, choice)) {
                return choice;
            }
            break;
        }
        return {kAnyBox, p.y0};
    }

    bool OwnKind(const PixelInBuild& p, Choice& choice) const {
        return Paired(p, PairsOf(p), p.height, choice) ||
               (FitsColumnPair(p) && ColumnPair(p, choice));
    }

    // A held box as a row-paired box, its rows added below it or, at the input's last rows, above
    // it; false where its reads would leave the input image.
    bool RowPaired(const PixelInBuild& p, Choice& choice) const {
        // The common kind, so some box has kRowPairedRows rows, and the input as many.
        assert(in_.inputHeight >= kRowPairedRows);
        const std::uint32_t top = std::min(p.y0, in_.inputHeight - kRowPairedRows);
        if (OriginOf(p.x0, top + kRowPairedRows - 1u) + kRowPairReadBytes > inputBytes_) {
            return false;
        }
        choice = {kRowPairedBox, top};
        return true;
    }

    // A held box as a paired box of 2 x pairs columns and `rows` rows, the rows added below it or,
    // at the input's last rows, above it; false where its reads would leave the input image. No
    // kind has more rows than the input: the common kind is never taller than every box (a taller
    // one costs more for each box it fits and fits no more of them).
    bool Paired(const PixelInBuild& p, std::uint32_t pairs, std::uint32_t rows,
                Choice& choice) const {
        assert(rows <= in_.inputHeight);
        const std::uint32_t top = std::min(p.y0, in_.inputHeight - rows);
        const std::uint64_t lastRow = OriginOf(p.x0, top + rows - 1u);
        if (lastRow + kPairBytes * pairs + kPairReadsPast > inputBytes_) {
            return false;
        }
        choice = {PairedKind(pairs, rows), top};
        return true;
    }

    static bool FitsColumnPair(const PixelInBuild& p) {
        return p.width == 1 && p.height <= kColumnPairRows;
    }

    // A held box of one input column as a column pair, its second row added below it or, at the
    // input's last row, above it; false where its reads would leave the input image.
    bool ColumnPair(const PixelInBuild& p, Choice& choice) const {
        if (in_.inputHeight < kColumnPairRows) {
            return false;
        }
        const std::uint32_t top = std::min(p.y0, in_.inputHeight - kColumnPairRows);
        if (OriginOf(p.x0, top + 1u) + kPairBytes / 2u + kPairReadsPast > inputBytes_) {
            return false;
        }
        choice = {kColumnPair, top};
        return true;
    }

    // The count bytes of a record of a kind with a fixed box.
    static std::size_t CountBytes(std::uint32_t kind) {
        return kind == kColumnPair     ? kColumnPairRows
               : kind == kRowPairedBox ? kRowPairedCountBytes
                                       : std::size_t{2} * PairsOfKind(kind) * RowsOfKind(kind);
    }

    void WritePixel(const PixelInBuild& p, RecordPlace* place) {
        const std::uint32_t top = p.y0 - p.lift;
        switch (p.Kind()) {
        case kNoSamples:
            ++at_; // the records are zeroed: a code of kNoSamples
            return;
        case kAnyBox:
            WriteAnyBox(p, place);
            return;
        case kColumnPair:
            // The box's rows from the lift on, the others left as zeroed.
            PutOrigin(p, top);
            assert(p.lift + p.height <= kColumnPairRows);
            for (std::uint32_t dy = 0; dy < p.height; ++dy) {
                records_[at_ + p.lift + dy] = p.counts[dy * kHeldSide];
            }
            at_ += kColumnPairRows;
            return;
        case kRowPairedBox:
            PutOrigin(p, top);
            for (std::uint32_t y = top; y < top + kRowPairedRows; y += 2) {
                for (std::uint32_t dx = 0; dx < kRowPairedColumns; ++dx) {
                    Put(HeldCount(p, dx, y));
                    Put(HeldCount(p, dx, y + 1u));
                }
            }
            return;
        default:
            WritePaired(p, top);
            return;
        }
    }

    // The rows of a held box copied whole into its paired record: the counts of a held box past its
    // width are 0, and its record's other rows are left as zeroed.
    void WritePaired(const PixelInBuild& p, std::uint32_t top) {
        PutOrigin(p, top);
        const std::size_t rowBytes = std::size_t{2} * PairsOfKind(p.Kind());
        assert(p.width <= rowBytes && p.lift + p.height <= RowsOfKind(p.Kind()));
        for (std::uint32_t dy = 0; dy < p.height; ++dy) {
            const std::uint8_t* row = p.counts + dy * kHeldSide;
            assert(
                std::all_of(row + p.width, row + kHeldSide, [](std::uint8_t c) { return c == 0; }));
            // A row of 2 or 4 counts, each copied at a size the compiler knows.
            static_assert(2 * kMostPairs == kHeldSide);
            std::uint8_t* to = records_ + at_ + (p.lift + dy) * rowBytes;
            if (rowBytes == kHeldSide) {
                std::memcpy(to, row, kHeldSide);
            } else {
                std::memcpy(to, row, kHeldSide / 2u);
            }
        }
        at_ += rowBytes * RowsOfKind(p.Kind());
    }

    void WriteAnyBox(const PixelInBuild& p, RecordPlace* place) {
        Put(kAnyBox);
        PutWord(OriginOf(p.x0, p.y0));
        const auto count = static_cast<std::uint16_t>(p.count);
        PutBytes(&count, sizeof count);
        Put(p.width);
        Put(p.height);
        const std::size_t sampleBytes = SampleBytes(p.count);
        if (p.outgrown) {
            if (place != nullptr) {
                *place = {static_cast<std::uint32_t>(at_), 0};
            }
            at_ += std::size_t{p.width} * p.height * sampleBytes;
            return;
        }
        for (std::uint32_t dy = 0; dy < p.height; ++dy) {
            for (std::uint32_t dx = 0; dx < p.width; ++dx) {
                const std::uint16_t wide = p.counts[dy * kHeldSide + dx];
                if (sampleBytes == 1) {
                    Put(static_cast<std::uint8_t>(wide));
                } else {
                    PutBytes(&wide, sizeof wide);
                }
            }
        }
    }

    // The count of input pixel (dx, y) of a held box, 0 outside it.
    static std::uint8_t HeldCount(const PixelInBuild& p, std::uint32_t dx, std::uint32_t y) {
        const bool inBox = y >= p.y0 && y - p.y0 < p.height && dx < p.width;
        return inBox ? p.counts[(y - p.y0) * kHeldSide + dx] : std::uint8_t{0};
    }

    // The byte offset of input pixel (x, y): below 2^32, as the input check requires.
    std::uint32_t OriginOf(std::uint32_t x, std::uint32_t y) const {
        return static_cast<std::uint32_t>(3 * (std::uint64_t{y} * in_.inputWidth + x));
    }

    // The record's code, then its origin (x0, top) as the move Size found or in full.
    void PutOrigin(const PixelInBuild& p, std::uint32_t top) {
        Put(p.code);
        if ((p.code & kFullOrigin) != 0) {
            PutWord(OriginOf(p.x0, top));
        } else {
            Put(p.move);
        }
    }

    void Put(std::uint32_t byte) { records_[at_++] = static_cast<std::uint8_t>(byte); }
    void PutWord(std::uint32_t word) { PutBytes(&word, sizeof word); }
    void PutBytes(const void* bytes, std::size_t size) {
        std::memcpy(records_ + at_, bytes, size);
        at_ += size;
    }

    const WarpInputs& in_;
    PixelInBuild* pixels_;
    std::uint64_t inputBytes_;
    std::uint8_t* records_ = nullptr;
    std::uint64_t at_ = 0;
    std::uint32_t x0_ = 0; // the last origin while sizing, as the gather follows it
    std::uint32_t y0_ = 0;
    std::uint8_t common_ = kPairedBox;
    std::int64_t moves_ = 0;      // the origins' moves summed by Size
    std::int64_t movedPairs_ = 0; // the pairs of held boxes they are summed over
    struct {
        std::uint64_t oneRow = 0;
        std::uint64_t twoRows = 0;
    } columnBoxes_; // the held boxes that fit a column pair
};

// The walk through every column of samples: each pixel's box and counts, under "Nearest" its first
// five samples only. Built, or why not.
FootprintBuild WalkBoxes(const WarpInputs& inputs, const SampleRows& rows, bool limitToFive,
                         PixelInBuild* pixels, OutgrownCounts& outgrown, bool& allHeld) {
    FullPixels full;
    ColumnLines columnLines;
    if (limitToFive &&
        (!full.Allocate(inputs.pguWidth, inputs.pguHeight) || !columnLines.Allocate(inputs))) {
        return FootprintBuild::OutOfMemory;
    }
    const SampleRunWalker walker(inputs, rows);
    BoxWalk boxWalk{rows, pixels, limitToFive ? &full : nullptr, outgrown};
    if (!(limitToFive ? walker.Walk(columnLines, boxWalk) : walker.WalkInGroups(boxWalk))) {
        return outgrown.OutOfMemory() ? FootprintBuild::OutOfMemory : FootprintBuild::DoesNotFit;
    }
    allHeld = boxWalk.allHeld;
    return FootprintBuild::Built;
}

// Every outgrown pixel's counts, where the layout placed them.
void WriteOutgrown(const OutgrownCounts& outgrown, const PixelInBuild* pixels,
                   const RecordPlace* places, std::uint8_t* records) {
    for (std::size_t k = 0; k < outgrown.Pixels(); ++k) {
        const std::size_t pixel = outgrown.PixelAt(k);
        const PixelInBuild& p = pixels[pixel];
        outgrown.Write(pixel, {p.x0, p.y0, p.width, p.height}, SampleBytes(p.count),
                       records + places[pixel].samplesAt);
    }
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
    // The outgrown boxes hold at most as many input pixels as the records may take bytes.
    OutgrownCounts outgrown(pixelCount, kFootprintMostBytesPerPixel * pixelCount);
    bool allHeld = true;
    const FootprintBuild walked =
        WalkBoxes(inputs, rows, TakesFirstSamplesOnly(algorithm), pixels.get(), outgrown, allHeld);
    if (walked != FootprintBuild::Built) {
        return walked;
    }

    // The records' size, then the records, in the order of the output image.
    RecordLayout layout(inputs, pixels.get());
    layout.ChooseCommonKind();
    const std::uint64_t recordsEnd = layout.Size();
    const std::uint64_t bytes = recordsEnd + kRecordsTail;
    if (bytes > kFootprintMostBytesPerPixel * pixelCount || bytes > kNoSampleYet) {
        return FootprintBuild::DoesNotFit;
    }
    const auto recordBytes = static_cast<std::size_t>(bytes);
    std::unique_ptr<std::uint8_t[]> records(new (std::nothrow) std::uint8_t[recordBytes]());
    std::unique_ptr<RecordPlace[]> places;
    if (!allHeld) {
        places.reset(new (std::nothrow) RecordPlace[pixelCount]);
    }
    if (!records || (!allHeld && !places)) {
        return FootprintBuild::OutOfMemory;
    }
    [[maybe_unused]] const std::uint64_t written = layout.Write(records.get(), places.get());
    assert(written == recordsEnd);
    WriteOutgrown(outgrown, pixels.get(), places.get(), records.get());

    inputWidth_ = inputs.inputWidth;
    records_ = std::move(records);
    recordBytes_ = recordBytes;
    pixels_ = pixelCount;
    commonKind_ = layout.CommonKind();
    layout.ChooseRowsAhead(rowsAhead_);
    return FootprintBuild::Built;
}

} // namespace qor
