// SPDX-License-Identifier: MIT
// Opening an image for a command: the cue sheet, checked first to be one,
// then its data files, with every failure described in one plain line.
#pragma once

#include <optional>
#include <string>

#include "diagnosis.h"
#include "image.h"
#include "message.h"

namespace kovra_tool {

// How far an opening got.
struct Opening {
    bool cue_sheet_open = false;    // layout holds at least what the cue sheet gives
    bool data_files_open = false;   // and the lengths that the data files give
    std::optional<Failure> failure; // of the step that failed
    Explanation explanation;        // of a failure to open the data files
};

// Opens cue_sheet in image and, with data_files, its data files; reads the
// layout as far as it can be read. Reports nothing.
Opening open_image(const std::string &cue_sheet, bool data_files, Image &image, Layout &layout);

// Opens the cue sheet and its data files and reads the layout, reporting a
// failure in one plain line (stored in failure when that is given; the
// explanation of a failure to open the data files in explanation) and the
// layout's warnings. Returns the exit status on failure, nothing on success.
std::optional<int> open_for_reading(const std::string &cue_sheet, Image &image, Layout &layout,
                                    Explanation *explanation = nullptr, Failure *failure = nullptr);

} // namespace kovra_tool
