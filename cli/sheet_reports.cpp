// SPDX-License-Identifier: MIT
// Reports over several cue sheets.
#include "sheet_reports.h"

#include <algorithm>
#include <cstdio>

#include "message.h"
#include "write_failure.h"

namespace kovra_tool {

int report_each_sheet(
    const std::vector<std::string> &cue_sheets, bool json,
    const std::function<int(const std::string &cue_sheet, std::string &json_text)> &run_one) {
    int status = exit_success;
    std::vector<std::string> objects;
    for (size_t index = 0; index < cue_sheets.size(); index++) {
        if (!json && index > 0) {
            std::printf("\n");
        }
        std::string text;
        status = std::max(status, run_one(cue_sheets[index], text));
        flush_standard_output();
        // Each object ends with its line end.
        if (!text.empty()) {
            text.pop_back();
            objects.push_back(std::move(text));
        }
    }
    if (!json) {
        return status;
    }
    std::string output;
    for (const std::string &object : objects) {
        output += (output.empty() ? "" : ",\n") + object;
    }
    output = cue_sheets.size() > 1 ? "[" + output + "]\n" : output + "\n";
    std::fwrite(output.data(), 1, output.size(), stdout);
    return status;
}

} // namespace kovra_tool
