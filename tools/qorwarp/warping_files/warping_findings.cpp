/*
 * Examines warping data that has already been read, summarizing each section's value ranges and
 * listing the problems a warp with it would meet. FindWarpProblems drives the checks: it looks at
 * the grid size first, then at each section's points and folds, and last at the labels, which have
 * to be compared across sections. The helpers share one findings vector and append to it, so the
 * order of the calls is the order of the report. Problems are returned as values with a finished
 * message; the data is never changed.
 */
#include "warping_files/warping_findings.h"

#include "common/text_format.h"
#include "warping/section_search.h"

#include <algorithm>
#include <map>
#include <utility>

namespace qorwarp {
namespace {

// Row and column access to a flat grid that stores each point as a horizontal and a vertical
// value, row by row. With 5 columns, row 2, column 3 is point 13, at indexes 26 and 27. It holds a
// reference, so the grid must outlive the view, and indexes are not checked.
struct GridView {
    const qor::WarpGrid& grid;
    std::uint32_t columns;
    std::uint32_t rows;

    std::uint32_t Horizontal(std::uint32_t row, std::uint32_t column) const {
        // Widening the row to size_t first keeps the product from being computed in 32 bits where
        // size_t is wider.
        return grid[2 * (std::size_t{row} * columns + column)];
    }
    std::uint32_t Vertical(std::uint32_t row, std::uint32_t column) const {
        return grid[2 * (std::size_t{row} * columns + column) + 1];
    }
};

std::string LabelText(const qor::WarpingData& data, std::uint32_t section) {
    return "rotation " + FormatFloat(data.MirrorRotations[section]) + " deg, height " +
           FormatFloat(data.DriverHeights[section]) + " mm";
}

// Index of the first step that goes against the direction of the earlier steps, or nothing when
// the positions advance one way (steps of 0 neither fold nor set the direction).
template <typename Position>
std::optional<std::uint32_t> FirstTurnBack(std::uint32_t count, Position position) {
    // 0 means that no direction is set yet. Positions 10, 20, 20, 15 set it to 1, pass over the
    // equal pair and return 3. Fewer than two positions return nothing.
    int direction = 0;
    for (std::uint32_t i = 1; i < count; ++i) {
        const std::uint32_t before = position(i - 1);
        const std::uint32_t after = position(i);
        // Compared rather than subtracted, because an unsigned difference would wrap on a step
        // backwards.
        const int step = after > before ? 1 : (after < before ? -1 : 0);
        if (step != 0 && direction != 0 && step != direction) {
            return i;
        }
        if (step != 0) {
            direction = step;
        }
    }
    return std::nullopt;
}

// Adds at most one finding per section, with counts for all folded rows and columns but details of
// only the first. Rows are followed by their horizontal values and columns by their vertical ones.
// Each line sets its own direction, so a grid that runs steadily right to left is not reported as
// folded.
void FindFolds(const qor::WarpingData& data, std::uint32_t section,
               std::vector<Finding>& findings) {
    const GridView view{data.Grids[section], data.GridColumns, data.GridRows};
    std::uint32_t foldedRows = 0;
    std::uint32_t foldedColumns = 0;
    std::string first;
    for (std::uint32_t row = 0; row < view.rows; ++row) {
        const auto turn = FirstTurnBack(
            view.columns, [&](std::uint32_t column) { return view.Horizontal(row, column); });
        if (turn) {
            // The increment comes first in the condition so that every folded row is counted,
            // while the text is written only for the first.
            if (foldedRows++ == 0 && first.empty()) {
                first = "grid row " + std::to_string(row) + " turns back at column " +
                        std::to_string(*turn) + " (horizontal " +
                        std::to_string(view.Horizontal(row, *turn - 1)) + " then " +
                        std::to_string(view.Horizontal(row, *turn)) + ")";
            }
        }
    }
    for (std::uint32_t column = 0; column < view.columns; ++column) {
        const auto turn =
            FirstTurnBack(view.rows, [&](std::uint32_t row) { return view.Vertical(row, column); });
        if (turn) {
            // Rows were examined before, so a column becomes the example only when no row turned
            // back; it is counted either way.
            if (foldedColumns++ == 0 && first.empty()) {
                first = "grid column " + std::to_string(column) + " turns back at row " +
                        std::to_string(*turn) + " (vertical " +
                        std::to_string(view.Vertical(*turn - 1, column)) + " then " +
                        std::to_string(view.Vertical(*turn, column)) + ")";
            }
        }
    }
    if (foldedRows + foldedColumns > 0) {
        findings.push_back({FindingKind::Folded, section,
                            "section " + std::to_string(section) + " is folded: " + first + "; " +
                                std::to_string(foldedRows) + " rows and " +
                                std::to_string(foldedColumns) +
                                " columns turn back, so the picture overlaps itself there"});
    }
}

// Adds one finding with a count instead of one per point, since a grid that is too large can have
// very many.
void FindBeyondPgu(const qor::WarpingData& data, std::uint32_t section, const Dimensions& pgu,
                   std::vector<Finding>& findings) {
    const qor::WarpGrid& grid = data.Grids[section];
    std::uint64_t outside = 0;
    // Writing the bound as i + 1 < size also covers an empty grid, where size - 1 would wrap
    // around.
    for (std::size_t i = 0; i + 1 < grid.size(); i += 2) {
        // A value equal to the width or height still counts as inside: with a width of 1920, 1920
        // passes and 1921 does not. A point beyond both limits is counted once.
        if (grid[i] > pgu.width || grid[i + 1] > pgu.height) {
            ++outside;
        }
    }
    if (outside > 0) {
        findings.push_back({FindingKind::BeyondPgu, section,
                            "section " + std::to_string(section) + ": " + std::to_string(outside) +
                                " grid points lie beyond the " + std::to_string(pgu.width) + " x " +
                                std::to_string(pgu.height) + " PGU (horizontal above " +
                                std::to_string(pgu.width) + " or vertical above " +
                                std::to_string(pgu.height) + "); samples there are dropped"});
    }
}

// Looks up each section by its own label, as a caller would who passes exactly those values, and
// reports where that does not lead to one clear section.
void FindLabelProblems(const qor::WarpingData& data, std::vector<Finding>& findings) {
    std::map<std::pair<float, float>, std::uint32_t> firstWithLabel;
    for (std::uint32_t section = 0; section < data.SectionCount; ++section) {
        const float rotation = data.MirrorRotations[section];
        const float height = data.DriverHeights[section];
        // try_emplace leaves an existing entry alone, so the map keeps the earliest section with a
        // label. If sections 0, 1 and 2 share one, both 1 and 2 are reported against 0. Labels
        // match only when both floats are equal.
        const auto [entry, added] = firstWithLabel.try_emplace({rotation, height}, section);
        if (!added) {
            findings.push_back({FindingKind::DuplicateLabel, section,
                                "sections " + std::to_string(entry->second) + " and " +
                                    std::to_string(section) + " share the label " +
                                    LabelText(data, section) + "; section " +
                                    std::to_string(section) + " can never be chosen"});
            // The searches would get the same inputs as for the earlier section, so going on could
            // only repeat its result.
            continue;
        }
        // Each search sees just one of the two labels. Two sections with the same height but
        // different rotations give the height search the same input, so it returns the same
        // section for both, while the rotation search can tell them apart.
        const std::uint32_t byHeight =
            qor::FindNearestSection(data.DriverHeights, data.SectionCount, height);
        const std::uint32_t byRotation =
            qor::FindNearestSection(data.MirrorRotations, data.SectionCount, rotation);
        if (byHeight != byRotation) {
            findings.push_back(
                {FindingKind::SearchMismatch, section,
                 "at the label of section " + std::to_string(section) + " (" +
                     LabelText(data, section) + ") the height search picks section " +
                     std::to_string(byHeight) + " and the rotation search section " +
                     std::to_string(byRotation) +
                     ", so Run returns 12 when both values are given; give only one of them"});
        }
    }
}

} // namespace

// Returns one summary per section in file order, so a summary's index is also its position in the
// vector. Without sections the result is empty.
std::vector<SectionSummary> SummarizeSections(const qor::WarpingData& data) {
    std::vector<SectionSummary> summaries;
    for (std::uint32_t section = 0; section < data.SectionCount; ++section) {
        SectionSummary summary;
        summary.index = section;
        summary.mirrorRotation = data.MirrorRotations[section];
        summary.driverHeight = data.DriverHeights[section];
        const qor::WarpGrid& grid = data.Grids[section];
        // The ranges start from the first point, because a minimum left at its default of 0 could
        // never rise to the real one. A grid without a full point keeps all four at 0.
        if (grid.size() >= 2) {
            summary.horizontalMin = summary.horizontalMax = grid[0];
            summary.verticalMin = summary.verticalMax = grid[1];
        }
        for (std::size_t i = 0; i + 1 < grid.size(); i += 2) {
            summary.horizontalMin = std::min(summary.horizontalMin, grid[i]);
            summary.horizontalMax = std::max(summary.horizontalMax, grid[i]);
            summary.verticalMin = std::min(summary.verticalMin, grid[i + 1]);
            summary.verticalMax = std::max(summary.verticalMax, grid[i + 1]);
        }
        summaries.push_back(summary);
    }
    return summaries;
}

const char* FindingName(FindingKind kind) {
    switch (kind) {
    case FindingKind::NoSections:
        return "no-sections";
    case FindingKind::GridTooSmall:
        return "grid-too-small";
    case FindingKind::BeyondPgu:
        return "beyond-pgu";
    case FindingKind::Folded:
        return "folded";
    case FindingKind::DuplicateLabel:
        return "duplicate-label";
    case FindingKind::SearchMismatch:
        break;
    }
    // SearchMismatch breaks out of the switch to reach this line, which gives the function a
    // return on every path.
    return "search-mismatch";
}

std::vector<Finding> FindWarpProblems(const qor::WarpingData& data,
                                      const std::optional<Dimensions>& pgu) {
    std::vector<Finding> findings;
    // Returns early because the later checks all work on sections; the finding carries no section
    // number for the same reason.
    if (data.SectionCount == 0) {
        findings.push_back({FindingKind::NoSections, std::nullopt,
                            "the file has no sections, so there is nothing to warp with"});
        return findings;
    }
    // Does not return, so the remaining problems are listed in the same run. The later checks cope
    // with such grids: a line of fewer than two points cannot turn back.
    if (data.GridColumns < 2 || data.GridRows < 2) {
        findings.push_back({FindingKind::GridTooSmall, std::nullopt,
                            "the grid has " + std::to_string(data.GridColumns) + " x " +
                                std::to_string(data.GridRows) +
                                " points; a warp needs at least 2 x 2, so Run returns 4"});
    }
    for (std::uint32_t section = 0; section < data.SectionCount; ++section) {
        if (pgu) {
            FindBeyondPgu(data, section, *pgu, findings);
        }
        FindFolds(data, section, findings);
    }
    // Runs once after the loop, as it goes through all sections itself.
    FindLabelProblems(data, findings);
    return findings;
}

} // namespace qorwarp
