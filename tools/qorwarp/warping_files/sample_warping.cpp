/*
 * Builds synthetic warping data from a formula and writes warping data as text. MakeSampleWarping
 * first runs Distort for every grid point of every section to find the largest offsets, and only
 * then scales the points to PGU pixels, because the scale depends on all sections. Points are kept
 * row by row as x, y pairs, the order that FormatWarpingText relies on when it indexes a grid.
 */
#include "warping_files/sample_warping.h"

#include "common/text_format.h"
#include "warping/warping_reader.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace qorwarp {
namespace {

struct Offset {
    double x;
    double y; // upwards
};

// The distorted position of input point (x, y) in [-1, 1]^2 (y upwards) for a section at t in
// [-1, 1] (lowest to highest driver height).
Offset Distort(double x, double y, double t) {
    // All coefficients are linear in t; radial, for example, runs from 0.04 at t = -1 to 0.10 at t
    // = 1. At t = 0 the corner (1, 1) has r2 = 2 and moves to x = 1.14 * 1.05 = 1.197 and y = 1.14
    // + 0.02 = 1.16.
    const double radial = 0.07 + 0.03 * t;   // pincushion, stronger for taller drivers
    const double keystone = 0.05 - 0.04 * t; // the top row wider than the bottom row
    const double smile = 0.04 + 0.03 * t;    // rows bow upwards towards the sides
    const double roll = 0.012 * t;           // radians, from the mirror rotation
    const double shift = 0.05 * t;           // the picture rises with the eyes
    const double r2 = x * x + y * y;
    const double dx = x * (1.0 + radial * r2) * (1.0 + keystone * y);
    // Subtracting 0.5 splits the smile around zero: the middle of a row sinks by half the
    // coefficient and its ends rise by half.
    const double dy = y * (1.0 + radial * r2) + smile * (x * x - 0.5) + shift;
    // The rotation comes last and therefore also turns the shifted and bowed picture.
    return {dx * std::cos(roll) - dy * std::sin(roll), dx * std::sin(roll) + dy * std::cos(roll)};
}

} // namespace

qor::WarpingData MakeSampleWarping(const SampleSettings& settings) {
    qor::WarpingData data;
    data.SectionCount = settings.sections;
    data.GridColumns = settings.grid.width;
    data.GridRows = settings.grid.height;
    const auto sectionT = [&](std::uint32_t section) {
        // Five sections give -1, -0.5, 0, 0.5 and 1; a single section takes the middle, which
        // avoids dividing by zero.
        return settings.sections > 1 ? 2.0 * section / (settings.sections - 1) - 1.0 : 0.0;
    };

    // The same scale for every section keeps their differences; it is set by the largest offset.
    std::vector<std::vector<Offset>> offsets(settings.sections);
    double largestX = 0.0;
    double largestY = 0.0;
    for (std::uint32_t section = 0; section < settings.sections; ++section) {
        for (std::uint32_t row = 0; row < data.GridRows; ++row) {
            for (std::uint32_t column = 0; column < data.GridColumns; ++column) {
                // Needs at least two columns, and the next line two rows, or the divisor is zero.
                // With 33 columns, column 16 gives 0.
                const double x = 2.0 * column / (data.GridColumns - 1) - 1.0;
                const double y = 1.0 - 2.0 * row / (data.GridRows - 1); // grid row 0: input top
                const Offset offset = Distort(x, y, sectionT(section));
                largestX = std::max(largestX, std::abs(offset.x));
                largestY = std::max(largestY, std::abs(offset.y));
                offsets[section].push_back(offset);
            }
        }
    }

    const double width = settings.pgu.width;
    const double height = settings.pgu.height;
    for (std::uint32_t section = 0; section < settings.sections; ++section) {
        const double t = sectionT(section);
        // Rotation and height both rise with t, so they order the sections alike: t = -0.5 gives
        // -0.75 degrees and 1125 mm.
        data.MirrorRotations.push_back(static_cast<float>(1.5 * t));
        data.DriverHeights.push_back(static_cast<float>(1200.0 + 150.0 * t));
        qor::WarpGrid grid;
        for (const Offset& offset : offsets[section]) {
            // The largest offset lands 45 % of the width from the centre, so 800 pixels give a
            // span within 40 to 760. Vertical values are scaled likewise and grow upwards, as in
            // Distort.
            const double x = width / 2.0 + offset.x / largestX * 0.45 * width;
            const double y = height / 2.0 + offset.y / largestY * 0.45 * height;
            grid.push_back(static_cast<std::uint32_t>(
                std::clamp(std::lround(x), 0L, static_cast<long>(width))));
            grid.push_back(static_cast<std::uint32_t>(
                std::clamp(std::lround(y), 0L, static_cast<long>(height))));
        }
        data.Grids.push_back(std::move(grid));
    }
    return data;
}

// The description takes a line of its own, so a line break in it would push the counts and
// everything after them down.
std::string FormatWarpingText(const qor::WarpingData& data, const std::string& description) {
    std::string text = std::string(qor::kWarpingFileHeaders[4]) + "\n" + description + "\n0\n";
    text += std::to_string(data.SectionCount) + " " + std::to_string(data.GridColumns) + " " +
            std::to_string(data.GridRows) + "\n";
    for (const float rotation : data.MirrorRotations) {
        text += FormatFloat(rotation) + " ";
    }
    text += "mirror rotations (degrees)\n";
    for (const float height : data.DriverHeights) {
        text += FormatFloat(height) + " ";
    }
    text += "driver heights (mm)\n";
    for (const qor::WarpGrid& grid : data.Grids) {
        for (std::uint32_t row = 0; row < data.GridRows; ++row) {
            for (std::uint32_t column = 0; column < data.GridColumns; ++column) {
                // Each point takes two values: with 33 columns, row 1 and column 2 start at 2 *
                // (33 + 2) = 70.
                const std::size_t at = 2 * (std::size_t{row} * data.GridColumns + column);
                if (column > 0) {
                    text += ' ';
                }
                text += std::to_string(grid[at]) + " " + std::to_string(grid[at + 1]);
            }
            text += "\n";
        }
        text += "\n";
    }
    return text;
}

} // namespace qorwarp
