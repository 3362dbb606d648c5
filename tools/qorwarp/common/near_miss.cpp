/*
 * Finds a suggestion for a mistyped name by measuring its edit distance to each known name and
 * keeping the closest one within the limits.
 */
#include "common/near_miss.h"

#include <algorithm>

namespace qorwarp {
namespace {

// The optimal string alignment distance: insertions, deletions, substitutions and swaps of two
// neighbouring letters.
std::size_t EditDistance(const std::string& a, const std::string& b) {
    // d[i][j] is the distance between the first i letters of a and the first j of b; row and
    // column 0 stand for the empty prefix.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) {
        d[i][0] = i;
    }
    for (std::size_t j = 0; j <= b.size(); ++j) {
        d[0][j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // Two swapped neighbours cost one edit instead of two substitutions, so "ab" to "ba"
            // is 1.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

} // namespace

std::optional<std::string> NearestName(const std::string& given,
                                       const std::vector<std::string>& known) {
    std::optional<std::string> nearest;
    std::size_t best = 3;
    for (const std::string& name : known) {
        const std::size_t distance = EditDistance(given, name);
        // The strict comparison keeps the earlier of two equally near names. The length test stops
        // short names from matching anything: "ab" and "ac" are one edit apart, but 2 < 2 fails.
        if (distance < best && 2 * distance < std::max(given.size(), name.size())) {
            best = distance;
            nearest = name;
        }
    }
    return nearest;
}

} // namespace qorwarp
