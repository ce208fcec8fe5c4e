// SPDX-License-Identifier: MIT
// Positions of a cue sheet that the exact reading takes as they stand
// although no disc has them: seconds of 60 or more, frames of 75 or more.
#pragma once

#include <string>
#include <vector>

namespace kovra_tool {

// One warning per such mm:ss:ff position in the cue sheet at path, naming
// it as SHEET:LINE and the sector that the exact reading makes of it.
std::vector<std::string> position_warnings(const std::string &path);

} // namespace kovra_tool
