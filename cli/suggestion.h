// SPDX-License-Identifier: MIT
// "Did you mean": the known name closest to a misspelled one.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace kovra_tool {

// The name of names closest to written by edit distance (insertions,
// deletions, substitutions and swaps of neighbours, one step each), when it
// is close enough to be the one meant: at most a step for every three
// characters written, and two at most. The first of equally close names.
std::optional<std::string_view> closest_name(std::string_view written,
                                             std::span<const std::string_view> names);

} // namespace kovra_tool
