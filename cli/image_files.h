// SPDX-License-Identifier: MIT
// The files of an image (its cue sheet and data files), which no command may
// write over, and the names that track files take beside a cue sheet.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "image.h"
#include "platform.h"

namespace kovra_tool {

// The file of the image (the cue sheet or a data file) that output is, which
// writing to it would destroy; nothing when it is none of them.
std::optional<std::string> image_file_at(const FileIdentity &output, const std::string &cue_sheet,
                                         const Layout &layout);
std::optional<std::string> image_file_at(const std::string &path, const std::string &cue_sheet,
                                         const Layout &layout);

// The name of a cue sheet's file without its directory and without a final
// ".cue" (in any case).
std::string sheet_stem(std::string_view cue_sheet);

// The directory part of a cue sheet's path, with its separator; empty for a
// sheet in the current directory.
std::string sheet_directory(std::string_view cue_sheet);

// Whether a cue sheet's FILE statement can name name: no '"' and no control
// character in it, which would end the name or the line early.
bool quotable_in_sheet(std::string_view name);

// "STEM (Track N).EXTENSION", as dump databases name track files: N with two
// digits when the disc has 10 tracks or more.
std::string track_file_name(std::string_view stem, size_t number, size_t number_of_tracks,
                            std::string_view extension);

} // namespace kovra_tool
