// SPDX-License-Identifier: MIT
// The cue sheets that split and merge write, with CRLF line ends as dump
// databases ship them: one FILE per track, or one FILE for the whole disc.
#pragma once

#include <string>
#include <vector>

#include "image.h"
#include "sheet_lines.h"

namespace kovra_tool {

// One FILE per track, file_names[i] holding the own extent of track i: its
// INDEX 00 at 00:00:00 and its INDEX 01 at the pregap's length when it has a
// pregap, else its INDEX 01 at 00:00:00.
std::string per_file_sheet(const Layout &layout, const SheetLines &lines,
                           const std::vector<std::string> &file_names);

// One FILE, file_name, holding the tracks' own extents end to end.
std::string single_file_sheet(const Layout &layout, const SheetLines &lines,
                              const std::string &file_name);

} // namespace kovra_tool
