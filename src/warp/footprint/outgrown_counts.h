#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace qor {

// An outgrown pixel's box: its top-left input pixel and its size.
struct OutgrownBox {
    std::uint32_t x0;
    std::uint32_t y0;
    std::uint32_t width;
    std::uint32_t height;
};

// The samples per input pixel of the PGU pixels whose box outgrew the counts the build holds in
// place: each pixel's 16-bit counts over a frame of input pixels that holds its box and grows with
// it, by half the box's side more in the way it grows, so that a box grown row by row is copied a
// few times only (a frame is at most 1.5 times its box's width and twice its height: the slack
// below a box grown up stays). A pixel's frame is found from an index kept per PGU pixel,
// allocated with the first outgrown pixel. The boxes hold at most `mostCounts` input pixels
// together (Take is false past it: the records could not hold them either).
class OutgrownCounts {
  public:
    OutgrownCounts(std::size_t pixelCount, std::uint64_t mostCounts)
        : pixelCount_(pixelCount), countsLeft_(mostCounts) {}

    // Adds `samples` to input pixel (ix, iy) of the pixel, whose box (input pixel (ix, iy) in it)
    // is `box`; false where the memory cannot be had or the boxes pass their bound (the counts are
    // then incomplete). A box's left edge is that of its first samples: the columns come in
    // increasing u.
    bool Take(std::size_t pixel, const OutgrownBox& box, std::uint32_t ix, std::uint32_t iy,
              std::uint32_t samples) {
        Frame* frame = FrameOf(pixel);
        if (frame == nullptr) {
            frame = NewFrame(pixel, box);
        }
        if (frame == nullptr || (!Holds(*frame, box) && !Grow(*frame, box))) {
            return false;
        }
        std::uint16_t& count = frame->counts[Place(*frame, ix, iy)];
        // A pixel's samples are at most kFootprintMostSamples, which 16 bits hold.
        assert(count + std::uint64_t{samples} <= 0xFFFFu);
        count = static_cast<std::uint16_t>(count + samples);
        return true;
    }

    // Writes the counts of the pixel's box, row after row, `bytes` (1 or 2) each, at `at`.
    void Write(std::size_t pixel, const OutgrownBox& box, std::size_t bytes,
               std::uint8_t* at) const {
        const Frame* frame = FrameOf(pixel);
        assert(frame != nullptr && Holds(*frame, box));
        for (std::uint32_t dy = 0; dy < box.height; ++dy) {
            const std::uint16_t* row = frame->counts.get() + Place(*frame, box.x0, box.y0 + dy);
            for (std::uint32_t dx = 0; dx < box.width; ++dx, at += bytes) {
                if (bytes == 1) {
                    *at = static_cast<std::uint8_t>(row[dx]);
                } else {
                    std::memcpy(at, row + dx, sizeof row[dx]);
                }
            }
        }
    }

    // Whether a Take was false for want of memory.
    bool OutOfMemory() const { return outOfMemory_; }

    // The pixels with counts here, in the order they outgrew.
    std::size_t Pixels() const { return frameCount_; }
    std::size_t PixelAt(std::size_t k) const { return frames_[k].pixel; }

  private:
    struct Frame {
        std::size_t pixel;
        OutgrownBox frame;   // the input pixels the counts cover
        std::uint64_t boxed; // the input pixels of the pixel's box, counted in the bound
        std::unique_ptr<std::uint16_t[]> counts;
    };

    static bool Holds(const Frame& frame, const OutgrownBox& box) {
        const OutgrownBox& f = frame.frame;
        return box.x0 == f.x0 && box.width <= f.width && box.y0 >= f.y0 &&
               box.y0 - f.y0 + box.height <= f.height;
    }

    static std::size_t Place(const Frame& frame, std::uint32_t ix, std::uint32_t iy) {
        return std::size_t{iy - frame.frame.y0} * frame.frame.width + (ix - frame.frame.x0);
    }

    Frame* FrameOf(std::size_t pixel) const {
        return frameOf_ && frameOf_[pixel] != 0 ? &frames_[frameOf_[pixel] - 1u] : nullptr;
    }

    // A frame without counts (Grow makes them), or none where the memory cannot be had.
    Frame* NewFrame(std::size_t pixel, const OutgrownBox& box) {
        if (!frameOf_) {
            frameOf_.reset(new (std::nothrow) std::uint32_t[pixelCount_]());
        }
        if (frameCount_ == frameCapacity_) {
            MoreFrames();
        }
        // Frames are numbered in 32 bits, from 1.
        const bool made = frameOf_ && frameCount_ < frameCapacity_ && frameCount_ < kMostFrames;
        outOfMemory_ = outOfMemory_ || !made;
        return made ? AddFrame(pixel, box) : nullptr;
    }

    Frame* AddFrame(std::size_t pixel, const OutgrownBox& box) {
        Frame& frame = frames_[frameCount_++];
        frame = {pixel, {box.x0, box.y0, 0, 0}, 0, nullptr};
        frameOf_[pixel] = static_cast<std::uint32_t>(frameCount_);
        return &frame;
    }

    void MoreFrames() {
        const std::size_t capacity = std::max<std::size_t>(2 * frameCapacity_, kFirstFrames);
        std::unique_ptr<Frame[]> frames(new (std::nothrow) Frame[capacity]);
        if (frames) {
            std::move(frames_.get(), frames_.get() + frameCount_, frames.get());
            frames_ = std::move(frames);
            frameCapacity_ = capacity;
        }
    }

    // The frame grown to hold the box: on each side where the box passes it, to the box's edge
    // and half the box's side beyond (up to the input's row 0).
    bool Grow(Frame& frame, const OutgrownBox& box) {
        const OutgrownBox& old = frame.frame;
        const std::uint64_t boxed = std::uint64_t{box.width} * box.height;
        OutgrownBox grown = old;
        grown.width = box.width <= old.width ? old.width : box.width + box.width / 2u;
        const std::uint32_t bottom = std::max(old.y0 + old.height, box.y0 + box.height);
        const std::uint32_t end =
            box.y0 + box.height <= old.y0 + old.height ? bottom : bottom + box.height / 2u;
        grown.y0 = box.y0 >= old.y0 ? old.y0 : box.y0 - std::min(box.y0, box.height / 2u);
        grown.height = end - grown.y0;
        const std::size_t counts = std::size_t{grown.width} * grown.height;
        const bool withinBound = boxed - frame.boxed <= countsLeft_;
        std::unique_ptr<std::uint16_t[]> grownCounts(
            withinBound ? new (std::nothrow) std::uint16_t[counts]() : nullptr);
        outOfMemory_ = outOfMemory_ || (withinBound && !grownCounts);
        if (!grownCounts) {
            return false;
        }
        for (std::uint32_t dy = 0; dy < old.height; ++dy) {
            std::copy_n(frame.counts.get() + std::size_t{dy} * old.width, old.width,
                        grownCounts.get() + std::size_t{old.y0 - grown.y0 + dy} * grown.width);
        }
        countsLeft_ -= boxed - frame.boxed;
        frame.boxed = boxed;
        frame.frame = grown;
        frame.counts = std::move(grownCounts);
        return true;
    }

    static constexpr std::size_t kFirstFrames = 64;
    static constexpr std::size_t kMostFrames = 0xFFFFFFFFu;

    std::size_t pixelCount_;
    std::uint64_t countsLeft_;
    std::unique_ptr<std::uint32_t[]> frameOf_;
    std::unique_ptr<Frame[]> frames_;
    std::size_t frameCount_ = 0;
    std::size_t frameCapacity_ = 0;
    bool outOfMemory_ = false;
};

} // namespace qor
