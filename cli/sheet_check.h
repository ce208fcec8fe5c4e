// SPDX-License-Identifier: MIT
// Refusing, before the library reads it whole, a file that cannot be a cue
// sheet: one that cannot be opened, is not a regular file, holds zero bytes in
// its first block, as a disc image does, or is larger than any cue sheet.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kovra_tool {

// Larger than the cue sheet of any disc: 99 tracks with long names and
// comments take a few KiB.
constexpr uint64_t maximum_cue_sheet_size = 4 * 1024 * 1024;

// Why path cannot be a cue sheet, as a failure line; nothing when it may be
// one.
std::optional<std::string> refuse_as_cue_sheet(const std::string &path);

} // namespace kovra_tool
