// SPDX-License-Identifier: MIT
// Finding the codepage of a cue sheet whose names are not UTF-8.
#include "codepage_search.h"

#include <kovra.h>

#include "image.h"

namespace kovra_tool {

namespace {

// The Windows codepages of cue sheets, most written first. One that the
// library does not support is passed over.
constexpr int searched_codepages[] = {1252, 1251, 1250, 932,  936,  949,  950,
                                      1253, 1254, 1255, 1256, 1257, 1258, 874};

} // namespace

CodepageSearch search_codepage(const std::string &cue_sheet) {
    CodepageSearch search;
    for (const int codepage : searched_codepages) {
        if (kovra_set_codepage(codepage, nullptr) != 1) {
            continue;
        }
        Image trial;
        Error error;
        if (!trial.open(cue_sheet, error)) {
            continue;
        }
        search.text_codepages.push_back(codepage);
        if (trial.open_data_files(error)) {
            search.found = codepage;
            break;
        }
    }
    kovra_set_codepage(0, nullptr);
    return search;
}

std::string codepage_hint(const CodepageSearch &search) {
    if (search.text_codepages.empty()) {
        return "they are text in none of the codepages that kovra knows";
    }
    std::string list;
    for (const int codepage : search.text_codepages) {
        list += (list.empty() ? "" : ", ") + std::to_string(codepage);
    }
    return "they are text in codepage" +
           std::string(search.text_codepages.size() == 1 ? " " : "s ") + list +
           ", but under none is every data file found; try --codepage with the one the "
           "sheet was written in";
}

} // namespace kovra_tool
