// SPDX-License-Identifier: MIT
// The reports of info and verify over several cue sheets: each under its own
// name, one after another, and with --json one object for one sheet or an
// array of them for several.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kovra_tool {

// Runs run_one for each cue sheet in turn. run_one prints a text report
// itself, or with json leaves its JSON object in json_text; those are printed
// at the end, as an array when there are several sheets. Returns the worst
// exit status.
int report_each_sheet(
    const std::vector<std::string> &cue_sheets, bool json,
    const std::function<int(const std::string &cue_sheet, std::string &json_text)> &run_one);

} // namespace kovra_tool
