#pragma once

#include "warp/footprint/warp_footprint.h"
#include "warp/warp_inputs.h"

#include <cstdint>

namespace qor {

// What decides which input pixels reach which PGU pixel: the selected section of the loaded
// warping data and its grid size, the four resolutions as Run read them and the algorithm. The
// input pixels and the buffers' places are not part of it.
struct FrameKey {
    std::uint32_t section = 0;
    std::uint32_t gridColumns = 0;
    std::uint32_t gridRows = 0;
    std::uint32_t pguWidth = 0;
    std::uint32_t pguHeight = 0;
    std::uint32_t inputWidth = 0;
    std::uint32_t inputHeight = 0;
    std::int32_t algorithm = 0;
    bool operator==(const FrameKey&) const = default;
};

// The frames of a video warped through one unchanged key. The first Run with a key warps cold and
// keeps only the key; the second with the same key records the footprint of every PGU pixel (at
// most 24 bytes each on average) and gathers, as does every later one. A footprint that does not
// fit is not tried again for that key; one that cannot be allocated is tried again at the next Run.
// Either way the Run warps cold, with the same output and status. A new key drops what was kept.
class FrameSequence {
  public:
    // The warp of one Run: 0, or 15 when a cold warp cannot allocate its working memory. The
    // inputs must have passed CheckWarpInputs and match the key.
    std::uint32_t Warp(const FrameKey& key, const WarpInputs& inputs, std::uint8_t* output);

    // Drops the key and the footprint: at Release, at every load of a warping file and at unload.
    void Forget() noexcept;

  private:
    enum class Stage {
        Nothing,   // no key: the next Run is the first of its sequence
        Seen,      // one Run with key_ went cold; the next with it records the footprint
        Recorded,  // footprint_ holds the footprint of key_
        DoesNotFit // key_'s footprint outgrows its records: its Runs go cold
    };
    Stage stage_ = Stage::Nothing;
    FrameKey key_;
    WarpFootprint footprint_; // built exactly when stage_ is Recorded
};

} // namespace qor
