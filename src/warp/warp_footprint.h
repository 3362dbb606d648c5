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
// Per PGU pixel, in PGU order, one footprint record: a FootprintHeader, then the samples of every
// input pixel of the box that holds the pixel's input pixels, row after row, boxWidth to a row:
// one byte each when the pixel averages at most 255 samples, two otherwise. Records are at most
// kFootprintMostBytesPerPixel per PGU pixel on average, what the straightforward warp allocates in
// every Run anyway.
struct FootprintHeader {
    std::uint32_t origin;   // input pixel index (y x input width + x) of the box's top left
    std::uint16_t count;    // the samples the pixel averages; 0 when none reaches it
    std::uint8_t boxWidth;  // input columns of the box, 0 when no sample reaches the pixel
    std::uint8_t boxHeight; // input rows of the box
};
static_assert(sizeof(FootprintHeader) == 8);

inline constexpr std::size_t kFootprintMostBytesPerPixel = 24;
inline constexpr std::uint32_t kFootprintMostSamples = 0xFFFFu;
inline constexpr std::uint32_t kFootprintMostBoxSide = 0xFFu;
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
    // one walk for each record's box and size, one to fill them. The inputs must have passed
    // CheckWarpInputs; the input pixels are not read. On any result but Built the footprint is
    // empty.
    FootprintBuild Build(const WarpInputs& inputs, std::int32_t algorithm);

    // Writes the warp of `input` (of the resolutions of the build) into `output`, byte for byte
    // what WarpImageReference writes for the same inputs. The footprint must be built.
    void Gather(const std::uint8_t* input, std::uint8_t* output) const;

    bool Built() const { return records_ != nullptr; }
    void Clear() noexcept;
    // The bytes the footprint keeps.
    std::size_t KeptBytes() const { return recordBytes_; }

  private:
    std::uint32_t pguWidth_ = 0;
    std::uint32_t pguHeight_ = 0;
    std::uint32_t inputWidth_ = 0;
    std::unique_ptr<std::uint8_t[]> records_;
    std::size_t recordBytes_ = 0;
};

} // namespace qor
