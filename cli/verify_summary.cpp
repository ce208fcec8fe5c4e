// SPDX-License-Identifier: MIT
// The summary of a verify over several sheets.
#include "verify_summary.h"

#include <algorithm>

#include "text.h"

namespace kovra_tool {

namespace {

struct OutcomeNames {
    SheetOutcome outcome;
    const char *words; // in the text summary
    const char *name;  // in JSON
};

constexpr OutcomeNames outcomes[] = {
    {SheetOutcome::verified, "verified", "verified"},
    {SheetOutcome::mismatched, "mismatched", "mismatched"},
    {SheetOutcome::unknown, "unknown", "unknown"},
    {SheetOutcome::failed_to_read, "failed to read", "failed_to_read"},
};

} // namespace

std::string_view outcome_name(SheetOutcome outcome) {
    return outcomes[static_cast<size_t>(outcome)].name;
}

void VerifySummary::add(const std::string &cue_sheet, SheetOutcome outcome) {
    sheets_.emplace_back(cue_sheet, outcome);
}

void VerifySummary::print(FILE *stream) const {
    std::string counts;
    for (const auto &entry : outcomes) {
        const auto count = std::count_if(sheets_.begin(), sheets_.end(), [&](const auto &sheet) {
            return sheet.second == entry.outcome;
        });
        counts += (counts.empty() ? "" : ", ") + std::to_string(count) + " " + entry.words;
    }
    std::fprintf(stream, "\nSummary of %s: %s\n",
                 counted(sheets_.size(), "cue sheet", "cue sheets").c_str(), counts.c_str());
    for (const auto &entry : outcomes) {
        if (entry.outcome == SheetOutcome::verified) continue;
        for (const auto &[sheet, outcome] : sheets_) {
            if (outcome == entry.outcome) {
                std::fprintf(stream, "  %s: %s\n", entry.words, printable(sheet).c_str());
            }
        }
    }
}

} // namespace kovra_tool
