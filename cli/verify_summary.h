// SPDX-License-Identifier: MIT
// The summary that ends a verify of several sheets: how many were verified,
// mismatched, unknown to the datafile or failed to read, with their names.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace kovra_tool {

enum class SheetOutcome { verified, mismatched, unknown, failed_to_read };

class VerifySummary {
  public:
    void add(const std::string &cue_sheet, SheetOutcome outcome);
    void print(FILE *stream) const;

  private:
    std::vector<std::pair<std::string, SheetOutcome>> sheets_;
};

} // namespace kovra_tool
