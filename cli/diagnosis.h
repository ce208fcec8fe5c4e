// SPDX-License-Identifier: MIT
// Plain words for failures that the library reports in its own terms, and
// warnings about layouts under which data of a data file is never read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "image.h"
#include "message.h"

namespace kovra_tool {

// A data file that ends before a track placed in it starts: the library then
// cannot size the disc stream and opens none of the data files.
struct ShortDataFile {
    std::string description; // which file, where its data ends, which track starts beyond
    std::string name;        // of the data file, as the cue sheet gives it
    uint64_t stream_end = 0; // the offset in the disc stream where its data ends
};

// The first track of a layout read from the cue sheet alone that starts at or
// beyond the end of its data file, described; nothing when every track starts
// inside its data file.
std::optional<ShortDataFile> find_short_data_file(const Layout &layout);

struct Explanation {
    std::vector<std::string> hints; // one sentence each
    std::optional<ShortDataFile> short_data_file;
};

// What a failure of the library to open the data files of cue_sheet means
// in plain words, told by the error's code and the layout that the handle
// kept: a data file too short for its tracks, a track of a type the library
// does not know. No hints when there is nothing to add.
Explanation explain_failure(const std::string &cue_sheet, const Layout &layout, const Error &error);

struct CueSheetExplanation {
    std::optional<std::string> line;  // the whole failure line, for a syntax error
    std::optional<std::string> cause; // the cause in words, after "cannot open SHEET: "
    std::vector<std::string> hints;   // one sentence each
};

// What a failure of the library to open the cue sheet of image means in
// plain words: a syntax error in one line with its place and hints, a name
// that the codepage of the names cannot decode (with codepage_hint, of
// --codepage). Nothing when there is nothing to add.
CueSheetExplanation explain_cue_sheet_failure(
    const Image &image, const Error &error,
    const std::string &codepage_hint = "for a cue sheet written on Windows try --codepage 1252");

// True when the library could not decode a name of the cue sheet of image in
// the codepage of the names, as its error's code says.
bool names_not_decoded(const Image &image, const Error &error);

// Warnings about a layout read with the data files open: tracks of 0 sectors,
// data files that no track covers (as when the positions restart in each FILE
// and fit no reading of them), data files of which the disc stream reads only
// a part, and bytes at the end of the last data file that are not a whole
// stored sector. The disc stream leaves all of these out.
std::vector<std::string> layout_warnings(const Layout &layout);

} // namespace kovra_tool
