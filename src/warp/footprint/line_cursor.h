#pragma once

#include "warp/fast/axis_line.h"

#include <cstdint>

namespace qor {

// Where one line of a column stands in a row segment [first, end): the category of the samples
// since the last boundary passed and the first sample past the next one (end past the last). The
// three move on together, boundary by boundary, each boundary found from the line's estimate.
class LineCursor {
  public:
    // A cursor on no line, to be assigned one before use (members of a fixed array).
    LineCursor() = default;
    LineCursor(const AxisLine& line, const float* ty, std::uint32_t first, std::uint32_t end)
        : line_(&line), ty_(ty), segment_(first, end), category_(line.firstCategory),
          change_(NextChange()) {}

    const AxisLine& Line() const { return *line_; }
    std::uint32_t Category() const { return category_; }
    // The first sample of the next category (the segment's end after the last boundary).
    std::uint32_t Change() const { return change_; }

    // On past every boundary up to sample j: the category of sample j (of the last sample where j
    // is the segment's end).
    void MoveTo(std::uint32_t j) {
        while (change_ <= j && change_ < segment_.end) {
            category_ = line_->CategoryAfter(++passed_);
            change_ = NextChange();
        }
    }

    // To the category of sample j, found from the line's value there: a jump over boundaries
    // without finding them.
    void JumpTo(std::uint32_t j) {
        category_ = line_->Category(line_->At(ty_[j]));
        passed_ =
            line_->rising ? category_ - line_->firstCategory : line_->firstCategory - category_;
        change_ = NextChange();
    }

  private:
    std::uint32_t NextChange() const {
        return passed_ < line_->changes ? Boundary(*line_, ty_, segment_, passed_ + 1u)
                                        : segment_.end;
    }

    const AxisLine* line_ = nullptr;
    const float* ty_ = nullptr;
    SearchedSegment segment_{0, 0};
    std::uint32_t passed_ = 0;
    std::uint32_t category_ = 0;
    std::uint32_t change_ = 0;
};

} // namespace qor
