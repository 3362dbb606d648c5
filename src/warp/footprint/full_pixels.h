#pragma once

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace qor {

// The PGU pixels that take no more samples (under "Nearest", those holding their first five), one
// bit each along both axes: per PGU column its rows, and the pixels in the order of their index
// (row after row), so that a walk along either axis passes over a word of full pixels at once.
// Two bits per PGU pixel.
class FullPixels {
  public:
    // False where the bits cannot be allocated.
    bool Allocate(std::uint32_t width, std::uint32_t height) {
        width_ = width;
        height_ = height;
        wordsPerColumn_ = WordsFor(height);
        const std::size_t words = std::size_t{width} * wordsPerColumn_ +
                                  (std::size_t{width} * height + kWordBits - 1u) / kWordBits;
        bits_.reset(new (std::nothrow) std::uint64_t[words]());
        return bits_ != nullptr;
    }

    void Mark(std::size_t pixel) {
        const auto y = static_cast<std::uint32_t>(pixel / width_);
        const auto x = static_cast<std::uint32_t>(pixel - std::size_t{y} * width_);
        Set(AlongY(x), y);
        Set(ByIndex(), pixel);
    }

    bool Full(std::size_t pixel) const {
        return (ByIndex()[pixel / kWordBits] >> (pixel % kWordBits) & 1u) != 0;
    }

    // The first of the pixels from..to (inclusive, rising or falling) of PGU column `fixed`
    // (alongY) or row `fixed` that is not full; kNone where all are.
    std::uint32_t FirstTaking(bool alongY, std::uint32_t fixed, std::uint32_t from,
                              std::uint32_t to, bool rising) const {
        assert(fixed < (alongY ? width_ : height_));
        assert(std::max(from, to) < (alongY ? height_ : width_));
        // Along a row, the row's pixels by their index.
        const std::uint64_t* line = alongY ? AlongY(fixed) : ByIndex();
        const std::size_t origin = alongY ? 0 : std::size_t{fixed} * width_;
        const std::size_t k = rising ? FirstClearUp(line, origin + from, origin + to)
                                     : FirstClearDown(line, origin + from, origin + to);
        return k == kNoBit ? kNone : static_cast<std::uint32_t>(k - origin);
    }

    static constexpr std::uint32_t kNone = ~0u;

  private:
    static constexpr std::uint32_t kWordBits = 64;

    static std::uint32_t WordsFor(std::uint32_t bits) {
        return (bits + kWordBits - 1u) / kWordBits;
    }

    std::uint64_t* AlongY(std::uint32_t x) const {
        return bits_.get() + std::size_t{x} * wordsPerColumn_;
    }
    std::uint64_t* ByIndex() const { return bits_.get() + std::size_t{width_} * wordsPerColumn_; }

    static void Set(std::uint64_t* line, std::size_t k) {
        line[k / kWordBits] |= std::uint64_t{1} << (k % kWordBits);
    }

    static constexpr std::size_t kNoBit = ~std::size_t{0};

    // The lowest clear bit from `from` up to `to`.
    static std::size_t FirstClearUp(const std::uint64_t* line, std::size_t from, std::size_t to) {
        std::size_t word = from / kWordBits;
        // The bits below `from` taken as set.
        std::uint64_t clear = ~line[word] & (~std::uint64_t{0} << (from % kWordBits));
        while (clear == 0) {
            if (++word > to / kWordBits) {
                return kNoBit;
            }
            clear = ~line[word];
        }
        const std::size_t k = word * kWordBits + static_cast<std::size_t>(std::countr_zero(clear));
        return k <= to ? k : kNoBit;
    }

    // The highest clear bit from `from` down to `to`.
    static std::size_t FirstClearDown(const std::uint64_t* line, std::size_t from, std::size_t to) {
        std::size_t word = from / kWordBits;
        // The bits above `from` taken as set.
        std::uint64_t clear =
            ~line[word] & (~std::uint64_t{0} >> (kWordBits - 1u - from % kWordBits));
        while (clear == 0) {
            if (word-- == to / kWordBits) {
                return kNoBit;
            }
            clear = ~line[word];
        }
        const std::size_t k =
            word * kWordBits + kWordBits - 1u - static_cast<std::size_t>(std::countl_zero(clear));
        return k >= to ? k : kNoBit;
    }

    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    std::uint32_t wordsPerColumn_ = 0;
    std::unique_ptr<std::uint64_t[]> bits_;
};

} // namespace qor
