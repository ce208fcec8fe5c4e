// SPDX-License-Identifier: MIT
// Opening an image, and its failures in plain words.
#include "open_image.h"

#include <cerrno>
#include <cstring>

#include "codepage_search.h"
#include "platform.h"
#include "position_check.h"
#include "settings.h"
#include "sheet_check.h"

namespace kovra_tool {

namespace {

// The first data file that cannot be opened for reading, as a failure line;
// the library says only that one of them failed, the system says why.
std::optional<std::string> unopenable_data_file(const Layout &layout) {
    for (const DataFile &data_file : layout.data_files) {
        // The library keeps what follows the last separator of a name: a
        // name that ends in one leaves nothing to open.
        if (!data_file.name.empty() &&
            data_file_name_separators.find(data_file.name.back()) != std::string_view::npos) {
            return "cannot open the data file " + data_file.name + ": the name ends in '" +
                   data_file.name.back() + "', so it names a directory, not a file";
        }
        const int reason = ProbedFile(library_path(data_file.path)).error();
        // Out of descriptors, every probe fails alike: that says nothing of
        // the file.
        if (reason == EMFILE || reason == ENFILE) {
            return std::nullopt;
        }
        if (reason != 0) {
            return "cannot open the data file " + data_file.path + ": " + std::strerror(reason);
        }
    }
    return std::nullopt;
}

Failure data_files_failure(const std::string &cue_sheet, const Layout &layout,
                           Explanation &explanation, const Error &error) {
    explanation = explain_failure(cue_sheet, layout, error);
    const std::string what = "cannot open the data files of " + cue_sheet;
    if (!explanation.hints.empty()) {
        // The first explanation is the cause; the others follow as hints.
        Failure failure = describe(what, explanation.hints.front(), error);
        explanation.hints.erase(explanation.hints.begin());
        return failure;
    }
    if (const auto line = unopenable_data_file(layout)) {
        return Failure{*line, error.backtrace()};
    }
    Failure failure = describe(what, error);
    if (const auto code = error.system_error_code(); code && is_out_of_descriptors(*code)) {
        failure.line += "; --max-open-files N keeps at most N data files open at once";
    }
    return failure;
}

} // namespace

Opening open_image(const std::string &cue_sheet, bool data_files, Image &image, Layout &layout) {
    Opening opening;
    if (const auto refusal = refuse_as_cue_sheet(cue_sheet)) {
        opening.failure = Failure{*refusal, {}};
        return opening;
    }
    Error error;
    bool opened = image.open(cue_sheet, error);
    std::string hint = "for a cue sheet written on Windows try --codepage 1252";
    // Names that are not UTF-8 are read in the codepage under which the data
    // files are found, unless --codepage names one.
    if (!opened && !settings().codepage_given && names_not_decoded(image, error)) {
        const CodepageSearch search = search_codepage(cue_sheet);
        if (search.found) {
            kovra_set_codepage(*search.found, nullptr);
            settings().codepage = std::to_string(*search.found);
            Error retried;
            opened = image.open(cue_sheet, retried);
            if (opened) {
                image.add_reading_warning(
                    "the names in " + cue_sheet + " are not UTF-8: read in codepage " +
                    settings().codepage + ", under which every data file is found");
            }
        } else {
            hint = codepage_hint(search);
        }
    }
    if (!opened) {
        CueSheetExplanation explanation = explain_cue_sheet_failure(image, error, hint);
        const std::string what = "cannot open " + cue_sheet;
        // The sheet opened under its own name: a failure of the library's
        // path (one too long for the system) is the system's to explain.
        const int reason = ProbedFile(library_path(cue_sheet)).error();
        Failure failure = explanation.line    ? describe(*explanation.line, "", error)
                          : explanation.cause ? describe(what, *explanation.cause, error)
                          : reason != 0       ? describe(what, std::strerror(reason), error)
                                              : describe(what, error);
        // The library's own line on standard error comes first under --verbose.
        std::string lines = image.library_lines();
        while (!lines.empty() && lines.back() == '\n') {
            lines.pop_back();
        }
        if (!lines.empty()) {
            failure.backtrace = lines + "\n" + failure.backtrace;
        }
        opening.failure = std::move(failure);
        opening.explanation.hints = std::move(explanation.hints);
        return opening;
    }
    opening.cue_sheet_open = true;
    // The lenient reading refuses such positions itself.
    if (settings().strict) {
        for (std::string &warning : position_warnings(cue_sheet)) {
            image.add_reading_warning(std::move(warning));
        }
    }
    const bool data_files_failed = data_files && !image.open_data_files(error);
    // Without the data files the layout is still what the cue sheet gives.
    Error layout_error;
    if (!image.read_layout(layout, layout_error)) {
        opening.cue_sheet_open = false;
        opening.failure = describe("cannot read the layout of " + cue_sheet, layout_error);
    }
    if (data_files_failed) {
        opening.failure = data_files_failure(cue_sheet, layout, opening.explanation, error);
    } else {
        opening.data_files_open = data_files && opening.cue_sheet_open;
    }
    return opening;
}

std::optional<int> open_for_reading(const std::string &cue_sheet, Image &image, Layout &layout,
                                    Explanation *explanation, Failure *failure) {
    Opening opening = open_image(cue_sheet, true, image, layout);
    if (opening.failure) {
        report(*opening.failure);
        print_hints(opening.explanation.hints);
        if (explanation != nullptr) {
            *explanation = std::move(opening.explanation);
        }
        if (failure != nullptr) {
            *failure = std::move(*opening.failure);
        }
        return exit_failure;
    }
    print_warnings(image.reading_warnings());
    print_warnings(layout_warnings(layout));
    return std::nullopt;
}

} // namespace kovra_tool
