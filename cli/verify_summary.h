// SPDX-License-Identifier: MIT
// The summary that ends a verify of several sheets: how many were verified,
// mismatched, unknown to the datafile or failed to read, with their names.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace kovra_tool {

enum class SheetOutcome { verified, mismatched, unknown, failed_to_read };

// The outcome as a JSON value: "verified", "mismatched", "unknown" or
// "failed_to_read".
std::string_view outcome_name(SheetOutcome outcome);

class VerifySummary {
  public:
    void add(const std::string &cue_sheet, SheetOutcome outcome);
    // The counts in one line, then the sheets that were not verified.
    void print(FILE *stream) const;

  private:
    std::vector<std::pair<std::string, SheetOutcome>> sheets_;
};

} // namespace kovra_tool
