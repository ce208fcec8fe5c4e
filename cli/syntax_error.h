// SPDX-License-Identifier: MIT
// A cue sheet that does not parse, said in one line with its place, and
// hints for the common causes.
#pragma once

#include <string>
#include <vector>

#include "image.h"

namespace kovra_tool {

struct SyntaxErrorReport {
    std::string line;               // "SHEET:LINE:COLUMN: syntax error at TOKEN"
    std::vector<std::string> hints; // one sentence each
};

// The report of the syntax error that place marks in cue_sheet, whose text
// the tool reads again for the token and its line.
SyntaxErrorReport describe_syntax_error(const std::string &cue_sheet,
                                        const SyntaxErrorPlace &place);

} // namespace kovra_tool
