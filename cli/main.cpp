// kovra: inspect, read and verify disc images kept as a cue sheet plus BIN
// data files, through the kovra library's public interface.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string_view>

#include <kovra.h>

#include "command_line.h"
#include "platform.h"

namespace {

constexpr std::string_view general_help = R"(Usage: kovra COMMAND [OPTION]... SHEET.cue
Inspect and read optical disc images kept as a cue sheet plus BIN data files.

Commands:
  info    show the layout: data files, sessions, tracks, lead-outs, sizes
  read    write the disc stream's 2048-byte user data, such as an ISO image,
          or a track as stored or as a WAV file
  verify  read the whole image and report per track whether every sector
          converts and every raw data sector's EDC and ECC match

Options:
  -h, --help     show this help
  -V, --version  show the version

'kovra COMMAND --help' shows the options of a command.
Exit status: 0 on success, 1 when the image cannot be opened, read or
verified, 2 on a usage error.
)";

constexpr option general_options[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

struct Command {
    std::string_view name;
    int (*run)(int argc, char **argv);
};

constexpr Command commands[] = {
    {"info", kovra_tool::run_info},
    {"read", kovra_tool::run_read},
    {"verify", kovra_tool::run_verify},
};

int usage_error(const char *format, std::string_view word) {
    std::fprintf(stderr, "kovra: ");
    std::fprintf(stderr, format, static_cast<int>(word.size()), word.data());
    std::fprintf(stderr, "\nTry 'kovra --help' for more information.\n");
    return kovra_tool::exit_usage;
}

} // namespace

int main(int argc, char **argv) {
    kovra_tool::prepare_process(argc, argv);
    // The tool's names are UTF-8 on every host (on Windows its arguments are
    // made so): file names from the command line and from cue sheets pass
    // through the library unchanged.
    kovra_error_t *error = nullptr;
    if (kovra_set_codepage(0, &error) != 1) {
        std::fprintf(stderr, "kovra: cannot select UTF-8 names:\n");
        kovra_error_backtrace_fprint(error, stderr);
        kovra_error_free(&error);
        return kovra_tool::exit_failure;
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
        optind = 1;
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
        return usage_error("unknown command '%.*s'", first);
    }
    // A report that did not reach standard output is a failure.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        std::fprintf(stderr, "kovra: cannot write to standard output\n");
        return kovra_tool::exit_failure;
    }
    return status;
}
