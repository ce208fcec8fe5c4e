// SPDX-License-Identifier: MIT
// What the commands share: option parsing in the GNU style with the options
// that every command takes, and their help.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <getopt.h>

#include "diagnosis.h"
#include "image.h"
#include "message.h"
#include "open_image.h"
#include "settings.h"

namespace kovra_tool {

struct CommandSyntax {
    std::string_view name;
    std::string_view usage;    // the start of --help: the usage line and what the command does
    std::string_view options;  // the command's own options as --help lists them
    std::string_view notes;    // the end of --help, after the options
    const char *short_options; // of the command's own options
    std::span<const option> long_options; // the command's own options
};

// Ids of the options that every command takes besides -h, -V, -q and -v;
// the commands number their own from 1000.
enum : int { option_codepage = 900, option_max_open_files, option_strict };

// Called for every option of the command's own with its id (the short option
// character or the long option's value) and its argument (null without one);
// returns an error text for a bad argument, empty when the argument is fine.
using OptionHandler = std::function<std::string(int id, const char *argument)>;

// Parses argv (argv[0] is the command name). Options may stand before or after
// the operand; "--" ends them. The options that every command takes go to
// settings() (--codepage selects the library-wide codepage at once); the
// single operand, the cue sheet, is stored in cue_sheet. Returns the exit
// status when the command must stop at once (after --help or --version, or
// after a usage error that it has reported), nothing otherwise.
std::optional<int> parse_command_line(const CommandSyntax &syntax, int argc, char **argv,
                                      const OptionHandler &handle, std::string &cue_sheet);
// The same for a command that takes one or more cue sheets.
std::optional<int> parse_command_line(const CommandSyntax &syntax, int argc, char **argv,
                                      const OptionHandler &handle,
                                      std::vector<std::string> &cue_sheets);

// The message for getopt_long's '?' or ':' (id) on the command-line element
// written, worded as GNU tools word it: an unknown or ambiguous option, an
// argument that an option does not take or lacks. long_options ends with an
// all-zero entry.
std::string option_error(const option *long_options, int id, std::string_view written);

// "kovra COMMAND: MESSAGE" and a hint at --help on standard error. Returns
// exit_usage.
int usage_error(const CommandSyntax &syntax, const std::string &message);

// A byte count or offset: decimal digits only, at most the largest signed
// 64-bit value.
std::optional<uint64_t> parse_byte_count(const char *text);

// "kovra VERSION" and the library's version on standard output.
void print_version();

int run_info(int argc, char **argv);
int run_read(int argc, char **argv);
int run_verify(int argc, char **argv);
int run_split(int argc, char **argv);
int run_merge(int argc, char **argv);
int run_extract(int argc, char **argv);

} // namespace kovra_tool
