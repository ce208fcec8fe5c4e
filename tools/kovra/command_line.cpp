// Option parsing and error reporting shared by the commands.
#include "command_line.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

namespace kovra_tool {

// The name is printed with an explicit length because a string view need not end in a zero byte.
// Returning the exit code lets callers report and leave in one statement.
int usage_error(const CommandSyntax &syntax, const std::string &message) {
    std::fprintf(stderr, "kovra %.*s: %s\nTry 'kovra %.*s --help' for more information.\n",
                 static_cast<int>(syntax.name.size()), syntax.name.data(), message.c_str(),
                 static_cast<int>(syntax.name.size()), syntax.name.data());
    return exit_usage;
}

// A returned number is the exit code to stop with, after help or an error; an empty result means
// go on. The handler gets each option other than help and returns a problem text, empty if it
// accepted the option. cue_sheet is written only when exactly one operand was found.
std::optional<int> parse_command_line(const CommandSyntax &syntax, int argc, char **argv,
                                      const OptionHandler &handle, std::string &cue_sheet) {
    // A leading ':' makes getopt report a missing argument as ':', and opterr 0
    // leaves every message to us.
    const std::string short_options = std::string(":") + syntax.short_options;
    opterr = 0;
    // getopt keeps its position in a global, so it is set back to the first argument after the
    // program name before each parse.
    optind = 1;
    std::vector<std::string> operands;
    while (true) {
        int long_index = -1;
        const int id =
            getopt_long(argc, argv, short_options.c_str(), syntax.long_options, &long_index);
        if (id == -1) {
            break;
        }
        // The option as the user wrote it, for messages; after a missing
        // argument at the end optind may point past the last element.
        const std::string written = argv[std::min(optind, argc) - 1];
        if (id == '?') {
            // For an unknown short option getopt leaves its letter in optopt; for an unknown long
            // one optopt is 0 and the text as written is used.
            if (optopt != 0) {
                return usage_error(syntax, std::string("invalid option -- '") +
                                               static_cast<char>(optopt) + "'");
            }
            return usage_error(syntax, "unrecognized option '" + written + "'");
        }
        if (id == ':') {
            // optopt holds the option's id here, which names a short option only if it fits a
            // character and the user did not write the long form.
            if (optopt != 0 && optopt < 256 && written.rfind("--", 0) != 0) {
                return usage_error(syntax, std::string("option requires an argument -- '") +
                                               static_cast<char>(optopt) + "'");
            }
            return usage_error(syntax, "option '" + written.substr(0, written.find('=')) +
                                           "' requires an argument");
        }
        // Help ends parsing at once, so a missing operand or a later bad option is not reported.
        if (id == 'h') {
            std::fwrite(syntax.help.data(), 1, syntax.help.size(), stdout);
            return exit_success;
        }
        const std::string problem = handle(id, optarg);
        if (!problem.empty()) {
            return usage_error(syntax, problem);
        }
    }
    for (int index = optind; index < argc; index++) {
        operands.emplace_back(argv[index]);
    }
    if (operands.empty()) {
        return usage_error(syntax, "missing cue sheet operand");
    }
    if (operands.size() > 1) {
        return usage_error(syntax, "extra operand '" + operands[1] + "'");
    }
    cue_sheet = operands[0];
    return std::nullopt;
}

// Accepts decimal digits alone, so signs, spaces and unit suffixes give an empty result, as do
// null and empty text. The limit is the signed 64-bit maximum although the result is unsigned.
std::optional<uint64_t> parse_byte_count(const char *text) {
    if (text == nullptr || *text == '\0') {
        return std::nullopt;
    }
    constexpr auto maximum = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    uint64_t value = 0;
    for (const char *digit = text; *digit != '\0'; digit++) {
        if (*digit < '0' || *digit > '9') {
            return std::nullopt;
        }
        const auto next = static_cast<uint64_t>(*digit - '0');
        // Tests before multiplying, so value cannot overflow. With 922337203685477580 so far, a 7
        // gives exactly the maximum and passes, while an 8 lowers the bound to 922337203685477579
        // and is refused.
        if (value > (maximum - next) / 10) {
            return std::nullopt;
        }
        value = value * 10 + next;
    }
    return value;
}

int report(std::string_view what) {
    std::fprintf(stderr, "kovra: %.*s\n", static_cast<int>(what.size()), what.data());
    return exit_failure;
}

// Prints the heading, then each backtrace line indented by two spaces. A newline at the very end
// adds no blank line, and an empty backtrace leaves just the heading.
int report(std::string_view what, const Error &error) {
    report(what);
    const std::string backtrace = error.backtrace();
    size_t start = 0;
    while (start < backtrace.size()) {
        size_t end = backtrace.find('\n', start);
        if (end == std::string::npos) {
            end = backtrace.size();
        }
        std::fprintf(stderr, "  %.*s\n", static_cast<int>(end - start), backtrace.data() + start);
        start = end + 1;
    }
    return exit_failure;
}

// Each step works on what the one before it opened, so the first failure is reported and ends the
// call. As in parse_command_line, an empty result means go on, and only then is the layout ready
// to use.
std::optional<int> open_for_reading(const std::string &cue_sheet, Image &image, Layout &layout) {
    Error error;
    if (!image.open(cue_sheet, error)) {
        return report("cannot open the cue sheet " + cue_sheet, error);
    }
    if (!image.open_data_files(error)) {
        return report("cannot open the data files of " + cue_sheet, error);
    }
    if (!image.read_layout(layout, error)) {
        return report("cannot read the layout of " + cue_sheet, error);
    }
    return std::nullopt;
}

} // namespace kovra_tool
