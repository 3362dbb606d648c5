#pragma once

#include "warp/warp_inputs.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace qor {

// Which input pixels a PGU pixel's samples read, and how many samples each: for one grid, four
// resolutions and one algorithm this never depends on the pixel values, so a frame sequence keeps
// it and warps each later frame by gathering alone.
//
// Per PGU pixel one footprint record, in the order of the output image: its kind, the box of input
// pixels the pixel's samples read (as a move from the last box) and, for every input pixel of the
// box, how many of them read it (footprint_records.h). Boxes of up to four input pixels a side
// whose input pixels are each read by at most 255 samples are gathered by vector operations, two
// input pixels of a row or four of two rows at a time; all others one by one. The records take at
// most kFootprintMostBytesPerPixel per PGU pixel on average, what the straightforward warp
// allocates in every Run anyway.
inline constexpr std::size_t kFootprintMostBytesPerPixel = 24;
inline constexpr std::uint32_t kFootprintMostSamples = 0xFFFFu;
inline constexpr std::uint32_t kFootprintMostBoxSide = 0xFFu;
// The side up to which the first walk counts a box's samples itself.
inline constexpr std::uint32_t kFootprintFixedBoxSide = 4;
// The rows of a box gathered in pairs of input pixels.
inline constexpr std::uint32_t kFootprintPairedRows = 4;
// The average the gather writes of a sum of `count` samples (1 to kFootprintMostSamples), as each
// lane of the gather forms it: the single-precision quotient truncated, which is the integer
// quotient.
std::uint8_t AverageOfSamples(std::uint32_t sum, std::uint32_t count);

enum class FootprintBuild {
    Built,
    DoesNotFit,  // the records would pass their bound or a record's fields
    OutOfMemory, // the records or the build's working memory cannot be allocated
};

class WarpFootprint {
  public:
    // Finds the runs of samples of every column, as the warp does, and records them per PGU pixel:
    // one walk for each record's box and size that counts the samples of every box, in place for
    // boxes of up to kFootprintFixedBoxSide input pixels a side, in arrays of their own for the
    // boxes that outgrow that. Its working memory is 32 bytes per PGU pixel (two bits more under
    // "Nearest"; where some box outgrows, 12 more and the outgrown counts, at most 144)
    // besides the records and the per-sample-row tables. The inputs must have
    // passed CheckWarpInputs; the input pixels are not read. On any result but Built the footprint
    // is empty.
    FootprintBuild Build(const WarpInputs& inputs, std::int32_t algorithm);

    // Writes the warp of `input` (of the resolutions of the build) into `output`, byte for byte
    // what WarpImageReference writes for the same inputs. The footprint must be built.
    void Gather(const std::uint8_t* input, std::uint8_t* output) const;

    bool Built() const { return records_ != nullptr; }
    void Clear() noexcept;
    // The bytes the footprint keeps.
    std::size_t KeptBytes() const;

  private:
    std::uint32_t inputWidth_ = 0;
    std::size_t pixels_ = 0; // of the PGU
    std::unique_ptr<std::uint8_t[]> records_;
    std::size_t recordBytes_ = 0;
    std::uint8_t commonKind_ = 1; // the kind most records take, read in the gather's own loop
    // The input rows, from the origin of each record of the common kind, that the next PGU row's
    // boxes read and this one's do not: the gather asks the cache for them while it gathers this
    // row (0 and 0: none).
    std::int32_t rowsAhead_[2] = {0, 0};
};

} // namespace qor
