// SPDX-License-Identifier: MIT
// The closest known name to a misspelled one, by edit distance.
#include "suggestion.h"

#include <algorithm>
#include <vector>

namespace kovra_tool {

namespace {

// The optimal string alignment distance: Levenshtein's with the swap of two
// neighbouring characters as one step, the commonest slip of a typist.
size_t edit_distance(std::string_view from, std::string_view to) {
    const size_t width = to.size() + 1;
    std::vector<size_t> rows(3 * width);
    size_t *before = rows.data();      // the row of from[row - 2]
    size_t *previous = before + width; // the row of from[row - 1]
    size_t *current = previous + width;
    for (size_t column = 0; column < width; column++) {
        previous[column] = column;
    }
    for (size_t row = 1; row <= from.size(); row++) {
        current[0] = row;
        for (size_t column = 1; column < width; column++) {
            const size_t cost = from[row - 1] == to[column - 1] ? 0 : 1;
            current[column] = std::min(
                {previous[column] + 1, current[column - 1] + 1, previous[column - 1] + cost});
            if (row > 1 && column > 1 && from[row - 1] == to[column - 2] &&
                from[row - 2] == to[column - 1]) {
                current[column] = std::min(current[column], before[column - 2] + 1);
            }
        }
        std::swap(before, previous);
        std::swap(previous, current);
    }
    return previous[to.size()];
}

} // namespace

std::optional<std::string_view> closest_name(std::string_view written,
                                             std::span<const std::string_view> names) {
    const size_t allowed = std::clamp<size_t>(written.size() / 3, 1, 2);
    std::optional<std::string_view> closest;
    size_t closest_distance = allowed + 1;
    for (const std::string_view name : names) {
        const size_t distance = edit_distance(written, name);
        if (distance < closest_distance) {
            closest = name;
            closest_distance = distance;
        }
    }
    return closest;
}

} // namespace kovra_tool
