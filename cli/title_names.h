// SPDX-License-Identifier: MIT
// extract --names title: track files named "NN - TITLE.EXTENSION" after the
// cue sheet's TITLE of each track, made safe for every file system.
#pragma once

#include <string>
#include <vector>

#include "sheet_metadata.h"

namespace kovra_tool {

// The file name of each track: "NN - TITLE.EXTENSION" (NN the track number
// in two digits) where the track has a title, the default track_file_name
// otherwise. The characters that file systems refuse (/ \ : * ? " < > | and
// control characters) become '_', blanks and dots are trimmed at both ends,
// a name stays within 242 bytes, so that its temporary name fits in the 255
// of common file systems (the title cut between UTF-8 characters),
// and a name that another track has already taken is numbered
// "NN - TITLE (2).EXTENSION".
std::vector<std::string> title_file_names(const std::string &stem, const SheetMetadata &metadata,
                                          const std::vector<std::string> &extensions);

} // namespace kovra_tool
