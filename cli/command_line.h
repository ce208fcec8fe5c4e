// What the commands share: option parsing in the GNU style, exit statuses and
// the way errors reach standard error.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <getopt.h>

#include "diagnosis.h"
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
// --help or --version, or after a usage error that it has reported), nothing
// otherwise. The option ids 'h' and 'V' stand for --help and --version.
std::optional<int> parse_command_line(const CommandSyntax &syntax, int argc, char **argv,
                                      const OptionHandler &handle, std::string &cue_sheet);

// The message for getopt_long's '?' or ':' (id) on the command-line element
// written, worded as GNU tools word it: an unknown or ambiguous option, an
// argument that an option does not take or lacks.
std::string option_error(const option *long_options, int id, std::string_view written);

// "kovra COMMAND: MESSAGE" and a hint at --help on standard error. Returns
// exit_usage.
int usage_error(const CommandSyntax &syntax, const std::string &message);

// A byte count or offset: decimal digits only, at most the largest signed
// 64-bit value.
std::optional<uint64_t> parse_byte_count(const char *text);

// "kovra VERSION" and the library's version on standard output.
void print_version();

// "kovra: WHAT" on standard error, followed by the library's backtrace, one
// indented message per line; control characters are escaped. Returns
// exit_failure.
int report(std::string_view what, const Error &error);
// "kovra: WHAT" on standard error. Returns exit_failure.
int report(std::string_view what);

// Opens the cue sheet and its data files and reads the layout, reporting a
// failure with what it means in plain words (stored in explanation when that
// is given) and the layout's warnings. Returns the exit status on failure,
// nothing on success.
std::optional<int> open_for_reading(const std::string &cue_sheet, Image &image, Layout &layout,
                                    Explanation *explanation = nullptr);

int run_info(int argc, char **argv);
int run_read(int argc, char **argv);
int run_verify(int argc, char **argv);

} // namespace kovra_tool
