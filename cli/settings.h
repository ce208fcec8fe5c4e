// SPDX-License-Identifier: MIT
// The options that every command takes. parse_command_line fills them in
// before a command runs; the messages, the progress bars and the opening of
// data files follow them.
#pragma once

#include <string>

namespace kovra_tool {

struct Settings {
    bool quiet = false;     // no progress bar, no warnings
    bool verbose = false;   // the library's messages after every failure
    int max_open_files = 0; // data files open at once, 0 for no limit
    std::string codepage;   // of the names in the cue sheet as --codepage gives it; empty for UTF-8
    bool codepage_given = false; // --codepage was given, so that no other codepage is tried
    bool strict = false;         // the cue sheet's exact reading, not the lenient one
};

Settings &settings();

} // namespace kovra_tool
