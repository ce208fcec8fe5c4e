// SPDX-License-Identifier: MIT
// kovra: inspect, read and verify disc images kept as a cue sheet plus BIN
// data files, through the kovra library's public interface.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <string_view>

#include <kovra.h>

#include "command_line.h"
#include "platform.h"
#include "suggestion.h"
#include "text.h"
#include "write_failure.h"

namespace {

constexpr std::string_view general_help = R"(Usage: kovra COMMAND [OPTION]... SHEET.cue
Inspect and read optical disc images kept as a cue sheet plus BIN data files.

Commands:
  info    show the layout: data files, sessions, tracks, lead-outs, sizes
  read    write the disc stream's 2048-byte user data, such as an ISO image,
          or a track as stored or as a WAV file
  verify  read the whole image and report per track whether every sector
          converts and every raw data sector's EDC and ECC match
  split   write one BIN per track and a cue sheet for them, as dump
          databases ship discs
  merge   write the tracks end to end into one BIN with a cue sheet
  extract write every track at once: data tracks as ISO images, audio
          tracks as WAV files

Options:
  -h, --help     show this help
  -V, --version  show the version

'kovra COMMAND --help' shows the options of a command; every command takes
--codepage, --max-open-files, --quiet and --verbose. 'man kovra' has the rest.
Exit status: 0 on success, 1 when the image cannot be opened, read or
verified, 2 on a usage error.
)";

// The row of zeros ends the table for getopt_long, which is given no length.
constexpr option general_options[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

struct Command {
    std::string_view name;
    // Called with the command's own name as argv[0].
    int (*run)(int argc, char **argv);
};

constexpr Command commands[] = {
    {"info", kovra_tool::run_info},     {"read", kovra_tool::run_read},
    {"verify", kovra_tool::run_verify}, {"split", kovra_tool::run_split},
    {"merge", kovra_tool::run_merge},   {"extract", kovra_tool::run_extract},
};

// The message for a first argument that names no command: a cue sheet
// given without its command, or a misspelled command.
std::string unknown_command(std::string_view first) {
    const std::string shown = kovra_tool::printable(first);
    constexpr std::string_view extension = ".cue";
    const bool is_cue_name =
        first.size() > extension.size() &&
        std::equal(extension.begin(), extension.end(), first.end() - extension.size(),
                   [](char wanted, char letter) {
                       return wanted ==
                              (letter >= 'A' && letter <= 'Z' ? letter - 'A' + 'a' : letter);
                   });
    if (is_cue_name && kovra_tool::file_size(kovra_tool::native_path(first))) {
        return "missing command; did you mean 'kovra info " + shown + "'?";
    }
    std::string message = "unknown command '" + shown + "'";
    std::string_view names[std::size(commands)];
    std::transform(std::begin(commands), std::end(commands), names,
                   [](const Command &entry) { return entry.name; });
    if (const auto name = kovra_tool::closest_name(first, names)) {
        message += "; did you mean '" + std::string(*name) + "'?";
    }
    return message;
}

int usage_error(const char *format, std::string_view word) {
    // The word comes from the command line: its controls reach no terminal.
    const std::string shown = kovra_tool::printable(word);
    std::fprintf(stderr, "kovra: ");
    std::fprintf(stderr, format, static_cast<int>(shown.size()), shown.data());
    std::fprintf(stderr, "\nTry 'kovra --help' for more information.\n");
    return kovra_tool::exit_usage;
}

} // namespace

int main(int argc, char **argv) {
    kovra_tool::prepare_process(argc, argv);
    kovra_tool::use_utf8_character_types();
    // Names in cue sheets are UTF-8 unless --codepage says otherwise.
    kovra_tool::Error error;
    if (kovra_set_codepage(0, error.out()) != 1) {
        return kovra_tool::report("cannot select UTF-8 names", error);
    }
    if (argc < 2) {
        return usage_error("missing command%.*s", "");
    }
    const std::string_view first = argv[1];
    int status = kovra_tool::exit_success;
    const auto command = std::find_if(std::begin(commands), std::end(commands),
                                      [&](const Command &entry) { return entry.name == first; });
    if (command != std::end(commands)) {
        status = command->run(argc - 1, argv + 1);
    } else if (first.starts_with("-") && first != "-" && first != "--") {
        // Only the first argument counts: the options of the tool itself.
        opterr = 0;
        optind = 0; // a full reset, as the commands' parse does
        char *option_argv[] = {argv[0], argv[1], nullptr};
        const int id = getopt_long(2, option_argv, "+:hV", general_options, nullptr);
        if (id == 'h') {
            std::fwrite(general_help.data(), 1, general_help.size(), stdout);
        } else if (id == 'V') {
            kovra_tool::print_version();
        } else {
            return usage_error("%.*s", kovra_tool::option_error(general_options, id, first));
        }
    } else {
        return usage_error("%.*s", unknown_command(first));
    }
    // A report that did not reach standard output is a failure, with the
    // cause of the failed write.
    if (int cause = 0; kovra_tool::standard_output_failed(cause)) {
        return kovra_tool::report(kovra_tool::write_failure("-", cause));
    }
    return status;
}
