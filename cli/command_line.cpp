// SPDX-License-Identifier: MIT
// Option parsing shared by the commands: their own options and those that
// every command takes.
#include "command_line.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

#include <kovra.h>

#include "codepage.h"
#include "platform.h"
#include "suggestion.h"
#include "text.h"

namespace kovra_tool {

Settings &settings() {
    static Settings values;
    return values;
}

int usage_error(const CommandSyntax &syntax, const std::string &message) {
    // The message echoes the arguments: their controls reach no terminal.
    std::fprintf(stderr, "kovra %.*s: %s\nTry 'kovra %.*s --help' for more information.\n",
                 static_cast<int>(syntax.name.size()), syntax.name.data(),
                 printable(message).c_str(), static_cast<int>(syntax.name.size()),
                 syntax.name.data());
    return exit_usage;
}

namespace {

// The long option that the name part of a "--name[=value]" element selects:
// an exact name or the one name that it abbreviates; null when it selects
// none. candidates receives every name that it abbreviates.
const option *long_option(const option *options, std::string_view element,
                          std::vector<std::string> &candidates) {
    std::string_view name = element.substr(2);
    name = name.substr(0, name.find('='));
    if (name.empty()) {
        return nullptr;
    }
    const option *selected = nullptr;
    for (const option *entry = options; entry->name != nullptr; entry++) {
        const std::string_view candidate = entry->name;
        if (candidate == name) {
            candidates = {std::string(candidate)};
            return entry;
        }
        if (candidate.starts_with(name)) {
            candidates.emplace_back(candidate);
            selected = entry;
        }
    }
    return candidates.size() == 1 ? selected : nullptr;
}

// The options that every command takes, after the command's own.
constexpr option common_options[] = {
    {"codepage", required_argument, nullptr, option_codepage},
    {"max-open-files", required_argument, nullptr, option_max_open_files},
    {"quiet", no_argument, nullptr, 'q'},
    {"strict", no_argument, nullptr, option_strict},
    {"verbose", no_argument, nullptr, 'v'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
};
constexpr char common_short_options[] = "qvhV";

constexpr std::string_view common_help =
    R"(      --codepage=NAME  the codepage of the names in the cue sheet: a number
                       such as 1252, cpNNN, windows-NNN, iso-8859-N, koi8-r,
                       koi8-u, shift_jis, gbk, euc-kr, big5, tis-620, ascii,
                       utf-8 (the default)
      --max-open-files=N
                       keep at most N data files open at once (default 0:
                       no limit)
  -q, --quiet          show no progress bar and no warnings
      --strict         read the cue sheet only in the exact form of the
                       grammar, not leniently as rippers write it
  -v, --verbose        follow every error with the library's messages
  -h, --help           show this help
  -V, --version        show the version
)";

void print_help(const CommandSyntax &syntax) {
    std::string text(syntax.usage);
    text += '\n';
    text += syntax.options;
    text += common_help;
    if (!syntax.notes.empty()) {
        text += '\n';
        text += syntax.notes;
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
}

// Applies an option that every command takes; returns an error text for a
// bad argument.
std::string apply_common_option(int id, const char *argument) {
    switch (id) {
    case option_codepage: {
        const auto number = codepage_number(argument);
        if (!number || kovra_set_codepage(*number, nullptr) != 1) {
            return std::string("unsupported codepage '") + argument + "'";
        }
        settings().codepage = *number == 0 ? std::string() : std::string(argument);
        settings().codepage_given = true;
        return {};
    }
    case option_max_open_files: {
        const auto value = parse_byte_count(argument);
        if (!value || *value > static_cast<uint64_t>(std::numeric_limits<int>::max())) {
            return std::string("invalid number of files '") + argument + "' for --max-open-files";
        }
        settings().max_open_files = static_cast<int>(*value);
        return {};
    }
    case 'q':
        settings().quiet = true;
        return {};
    case option_strict:
        settings().strict = true;
        return {};
    default:
        settings().verbose = true;
        return {};
    }
}

} // namespace

void print_version() {
    std::printf("kovra %s\nlibrary version %s\n", KOVRA_TOOL_VERSION, kovra_get_version());
}

std::string option_error(const option *long_options, int id, std::string_view written) {
    std::vector<std::string> candidates;
    const option *selected =
        written.starts_with("--") ? long_option(long_options, written, candidates) : nullptr;
    // In a cluster of short options ("-xq") the element before the cluster may
    // be a long option; getopt sets optopt to the short option's character,
    // to 0 for a long option that it cannot select, and to the selected long
    // option's value otherwise.
    const bool is_long = written.starts_with("--") &&
                         (optopt == 0 || (selected != nullptr && selected->val == optopt));
    if (!is_long) {
        return std::string(id == ':' ? "option requires an argument -- '" : "invalid option -- '") +
               static_cast<char>(optopt) + "'";
    }
    // A long option by its full name, as GNU tools name it.
    const std::string shown = selected != nullptr
                                  ? std::string("--") + selected->name
                                  : std::string(written.substr(0, written.find('=')));
    // The getopt_long of some hosts (mingw-w64's) reports an argument given
    // to an option that takes none as a missing argument, ':'.
    if (id == ':' && (selected == nullptr || selected->has_arg != no_argument)) {
        return "option '" + shown + "' requires an argument";
    }
    if (candidates.size() > 1) {
        std::string message = "option '" + shown + "' is ambiguous; possibilities:";
        for (const std::string &candidate : candidates) {
            message += " '--" + candidate + "'";
        }
        return message;
    }
    if (selected != nullptr) {
        return "option '" + shown + "' doesn't allow an argument";
    }
    std::string message = "unrecognized option '" + printable(written) + "'";
    std::vector<std::string_view> names;
    for (const option *entry = long_options; entry->name != nullptr; entry++) {
        names.emplace_back(entry->name);
    }
    const std::string_view name = written.substr(2, written.find('=') - 2);
    if (const auto closest = closest_name(name, names)) {
        message += "; did you mean '--" + std::string(*closest) + "'?";
    }
    return message;
}

std::optional<int> parse_command_line(const CommandSyntax &syntax, int argc, char **argv,
                                      const OptionHandler &handle, std::string &cue_sheet) {
    std::vector<std::string> cue_sheets;
    if (const auto status = parse_command_line(syntax, argc, argv, handle, cue_sheets)) {
        return status;
    }
    if (cue_sheets.size() > 1) {
        return usage_error(syntax, "extra operand '" + cue_sheets[1] + "'");
    }
    cue_sheet = cue_sheets.front();
    return std::nullopt;
}

std::optional<int> parse_command_line(const CommandSyntax &syntax, int argc, char **argv,
                                      const OptionHandler &handle,
                                      std::vector<std::string> &cue_sheets) {
    std::vector<option> long_options(syntax.long_options.begin(), syntax.long_options.end());
    long_options.insert(long_options.end(), std::begin(common_options), std::end(common_options));
    long_options.push_back({nullptr, 0, nullptr, 0});
    // A leading ':' makes getopt report a missing argument as ':', and opterr 0
    // leaves every message to us.
    const std::string short_options =
        std::string(":") + syntax.short_options + common_short_options;
    opterr = 0;
    // 0, not 1: getopt starts again from argument 1 and also forgets where it
    // stopped inside a cluster of short options of an earlier argument
    // vector, which may be gone (glibc's and mingw's getopt both reset so).
    optind = 0;
    while (true) {
        const int id = getopt_long(argc, argv, short_options.c_str(), long_options.data(), nullptr);
        if (id == -1) {
            break;
        }
        if (id == '?' || id == ':') {
            // After a missing argument at the end optind may point past the
            // last element.
            return usage_error(
                syntax, option_error(long_options.data(), id, argv[std::min(optind, argc) - 1]));
        }
        if (id == 'h') {
            print_help(syntax);
            return exit_success;
        }
        if (id == 'V') {
            print_version();
            return exit_success;
        }
        const bool common = std::any_of(std::begin(common_options), std::end(common_options),
                                        [&](const option &entry) { return entry.val == id; });
        const std::string problem = common ? apply_common_option(id, optarg) : handle(id, optarg);
        if (!problem.empty()) {
            return usage_error(syntax, problem);
        }
    }
    cue_sheets.clear();
    for (int index = optind; index < argc; index++) {
        cue_sheets.push_back(native_path(argv[index]));
    }
    if (cue_sheets.empty()) {
        return usage_error(syntax, "missing cue sheet operand");
    }
    return std::nullopt;
}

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
        if (value > (maximum - next) / 10) {
            return std::nullopt;
        }
        value = value * 10 + next;
    }
    return value;
}

} // namespace kovra_tool
