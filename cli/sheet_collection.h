// SPDX-License-Identifier: MIT
// A collection of disc images: the cue sheets below folders, found for
// verify -r.
#pragma once

#include <string>
#include <vector>

namespace kovra_tool {

// The cue sheets (files whose name ends in .cue, in any case) in the folders
// and all the folders below them, in the order of the folders given and by
// path within each; symbolic links to folders are not followed. A folder
// that cannot be read is named in problems.
std::vector<std::string> find_cue_sheets(const std::vector<std::string> &folders,
                                         std::vector<std::string> &problems);

} // namespace kovra_tool
