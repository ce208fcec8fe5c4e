// SPDX-License-Identifier: MIT
// The summary of a verify over several sheets.
#include "verify_summary.h"

#include "text.h"

namespace kovra_tool {

void VerifySummary::add(const std::string &cue_sheet, SheetOutcome outcome) {
    sheets_.emplace_back(cue_sheet, outcome);
}

void VerifySummary::print(FILE *stream) const {
    const struct {
        SheetOutcome outcome;
        const char *name;
    } outcomes[] = {{SheetOutcome::verified, "verified"},
                    {SheetOutcome::mismatched, "mismatched"},
                    {SheetOutcome::unknown, "unknown"},
                    {SheetOutcome::failed_to_read, "failed to read"}};
    std::string counts;
    for (const auto &entry : outcomes) {
        uint64_t count = 0;
        for (const auto &sheet : sheets_)
            count += sheet.second == entry.outcome ? 1 : 0;
        counts += (counts.empty() ? "" : ", ") + std::to_string(count) + " " + entry.name;
    }
    std::fprintf(stream, "\nSummary of %s: %s\n",
                 counted(sheets_.size(), "cue sheet", "cue sheets").c_str(), counts.c_str());
    for (const auto &entry : outcomes) {
        if (entry.outcome == SheetOutcome::verified) continue;
        for (const auto &[sheet, outcome] : sheets_) {
            if (outcome == entry.outcome) {
                std::fprintf(stream, "  %s: %s\n", entry.name, printable(sheet).c_str());
            }
        }
    }
}

} // namespace kovra_tool
