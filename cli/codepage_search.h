// SPDX-License-Identifier: MIT
// Finding the codepage of a cue sheet whose names are not UTF-8: the one
// under which the library finds every data file that the sheet names.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kovra_tool {

struct CodepageSearch {
    std::optional<int> found;        // the first codepage under which every data file is found
    std::vector<int> text_codepages; // those under which the names are text, in the order tried
};

// Tries the codepages that the library supports, in a fixed order (Western,
// Cyrillic and Central European first, then East Asian, then the others),
// opening cue_sheet and its data files under each. Leaves the library-wide
// codepage at UTF-8.
CodepageSearch search_codepage(const std::string &cue_sheet);

// The hint for a cue sheet whose names are not UTF-8 when no codepage finds
// its data files.
std::string codepage_hint(const CodepageSearch &search);

} // namespace kovra_tool
