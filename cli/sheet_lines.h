// SPDX-License-Identifier: MIT
// The statements of a cue sheet that a new sheet of the same disc keeps as
// they stand: CATALOG, FLAGS, ISRC, PERFORMER, SONGWRITER, TITLE and REM
// lines, those before the first TRACK for the disc and those after each
// TRACK for its track. The REM lines that place sessions, lead-outs and
// run-outs are left out: their positions would not fit the new sheet; so is
// a line with a control character other than a tab in it. Lines end at LF,
// CR or CR LF.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovra_tool {

struct SheetLines {
    std::vector<std::string> disc;                // before the first TRACK
    std::vector<std::vector<std::string>> tracks; // after each TRACK, in order
};

// The kept lines of a cue sheet's text, each without its indentation and
// line end.
SheetLines kept_sheet_lines(std::string_view text);

// The text of the cue sheet at path (at most 4 MiB, as the tool accepts);
// nothing with errno set when it cannot be read.
std::optional<std::string> read_sheet_text(const std::string &path);

} // namespace kovra_tool
