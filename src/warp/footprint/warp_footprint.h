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
// Per PGU pixel one footprint record: the box of input pixels the pixel's samples read and, for
// every input pixel of the box, row after row, how many of them read it. The records are grouped
// by the size of their box, so that the gather goes through each group with one fixed loop: the
// pixels no sample reaches, then every box up to kFootprintFixedBoxSide on each side whose pixel
// averages at most 255 samples (one byte each), then all others (two bytes each where a pixel
// averages more). Every record names its output pixel. The records take at most
// kFootprintMostBytesPerPixel per PGU pixel on average, what the straightforward warp allocates in
// every Run anyway.
inline constexpr std::size_t kFootprintMostBytesPerPixel = 24;
inline constexpr std::uint32_t kFootprintMostSamples = 0xFFFFu;
inline constexpr std::uint32_t kFootprintMostBoxSide = 0xFFu;
inline constexpr std::uint32_t kFootprintFixedBoxSide = 4;
inline constexpr std::uint32_t kFootprintBandPixels = 32768;
// Counts up to this one average by a product with a reciprocal from a table, larger ones divide.
inline constexpr std::uint32_t kFootprintReciprocalCounts = 4096;

// The integer quotient of a sum of `count` samples by `count` (1 to kFootprintMostSamples): the
// average the gather writes.
std::uint8_t AverageOfSamples(std::uint32_t sum, std::uint32_t count);

enum class FootprintBuild {
    Built,
    DoesNotFit,  // the records would pass their bound or a record's fields
    OutOfMemory, // the records or the build's working memory cannot be allocated
};

class WarpFootprint {
  public:
    // Finds the runs of samples of every column, as the warp does, and records them per PGU pixel:
    // one walk for each record's box and size that also counts the samples of every box of up to
    // kFootprintFixedBoxSide input pixels a side, a second one only for the boxes that outgrow
    // that. Its working memory is 32 bytes per PGU pixel (40 with the second walk) besides the
    // records and the per-sample-row tables. The inputs must have passed CheckWarpInputs; the input
    // pixels are not read. On any result but Built the footprint is empty.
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
    std::unique_ptr<std::uint8_t[]> records_;
    std::size_t recordBytes_ = 0;
    // The records of each band of PGU rows (kFootprintBandPixels PGU pixels or the next row
    // beyond) come together, so that the input rows a band reads stay in the cache while its
    // groups pass; within a band, the groups: the
    // pixels without samples, the fixed boxes of width w and height h at 1 + (w - 1) x side +
    // (h - 1), the others. Where each group of each band starts in records_, and where the last
    // ends.
    static constexpr std::size_t kGroups = 2 + kFootprintFixedBoxSide * kFootprintFixedBoxSide;
    std::unique_ptr<std::uint32_t[]> groupStarts_;
    std::size_t bands_ = 0;
};

} // namespace qor
