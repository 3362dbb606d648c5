/*
 * Chooses between a cold warp and a gather from a recorded footprint by comparing each call's key
 * with the previous one. Key, footprint and stage are cleared together, so a footprint is not used
 * with another key.
 */
#include "plugin/frame_sequence.h"

#include "warp/warp_image.h"

#include <cassert>

namespace qor {

std::uint32_t FrameSequence::Warp(const FrameKey& key, const WarpInputs& inputs,
                                  std::uint8_t* output) {
    if (stage_ == Stage::Nothing || !(key == key_)) {
        // Must come before the new key is stored, because it also resets key_.
        Forget();
        key_ = key;
        stage_ = Stage::Seen;
    } else if (stage_ == Stage::Seen) {
        const FootprintBuild build = footprint_.Build(inputs, key.algorithm);
        if (build == FootprintBuild::Built) {
            stage_ = Stage::Recorded;
        } else if (build == FootprintBuild::DoesNotFit) {
            stage_ = Stage::DoesNotFit;
        }
    }
    assert(footprint_.Built() == (stage_ == Stage::Recorded));
    if (stage_ == Stage::Recorded) {
        footprint_.Gather(inputs.input, output);
        return 0;
    }
    return WarpImage(inputs, key.algorithm, output);
}

void FrameSequence::Forget() noexcept {
    footprint_.Clear();
    key_ = FrameKey{};
    stage_ = Stage::Nothing;
}

} // namespace qor
