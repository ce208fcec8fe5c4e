// What the commands share: option parsing in the GNU style, exit statuses and
// the way errors reach standard error.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <getopt.h>

#include "image.h"

namespace kovra_tool {

constexpr int exit_success = 0;
constexpr int exit_failure = 1; // the image cannot be opened, read or verified
constexpr int exit_usage = 2;   // the command line is wrong

struct CommandSyntax {
    std::string_view name;
    std::string_view help; // the text of --help
    const char *short_options;
    const option *long_options; // ends with an all-zero entry
};

// Called for every option with its id (the short option character or the long
// option's value) and its argument (null without one); returns an error text
// for a bad argument, empty when the argument is fine.
using OptionHandler = std::function<std::string(int id, const char *argument)>;

// Parses argv (argv[0] is the command name). Options may stand before or after
// the operand; "--" ends them. The single operand, the cue sheet, is stored in
// cue_sheet. Returns the exit status when the command must stop at once (after
// --help, or after a usage error that it has reported), nothing otherwise.
std::optional<int> parse_command_line(const CommandSyntax &syntax, int argc, char **argv,
                                      const OptionHandler &handle, std::string &cue_sheet);

// "kovra COMMAND: MESSAGE" and a hint at --help on standard error. Returns
// exit_usage.
int usage_error(const CommandSyntax &syntax, const std::string &message);

// A byte count or offset: decimal digits only, at most the largest signed
// 64-bit value.
std::optional<uint64_t> parse_byte_count(const char *text);

// "kovra: WHAT" on standard error, followed by the library's backtrace, one
// indented message per line. Returns exit_failure.
int report(std::string_view what, const Error &error);
// "kovra: WHAT" on standard error. Returns exit_failure.
int report(std::string_view what);

// Opens the cue sheet and its data files and reads the layout, reporting a
// failure. Returns the exit status on failure, nothing on success.
std::optional<int> open_for_reading(const std::string &cue_sheet, Image &image, Layout &layout);

int run_info(int argc, char **argv);
int run_read(int argc, char **argv);
int run_verify(int argc, char **argv);

} // namespace kovra_tool
