// Option parsing and error reporting shared by the commands.
#include "command_line.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

#include <kovra.h>

#include "diagnosis.h"
#include "platform.h"
#include "text.h"

namespace kovra_tool {

int usage_error(const CommandSyntax &syntax, const std::string &message) {
    std::fprintf(stderr, "kovra %.*s: %s\nTry 'kovra %.*s --help' for more information.\n",
                 static_cast<int>(syntax.name.size()), syntax.name.data(), message.c_str(),
                 static_cast<int>(syntax.name.size()), syntax.name.data());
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
    return "unrecognized option '" + std::string(written) + "'";
}

std::optional<int> parse_command_line(const CommandSyntax &syntax, int argc, char **argv,
                                      const OptionHandler &handle, std::string &cue_sheet) {
    // A leading ':' makes getopt report a missing argument as ':', and opterr 0
    // leaves every message to us.
    const std::string short_options = std::string(":") + syntax.short_options;
    opterr = 0;
    optind = 1;
    std::vector<std::string> operands;
    while (true) {
        const int id = getopt_long(argc, argv, short_options.c_str(), syntax.long_options, nullptr);
        if (id == -1) {
            break;
        }
        if (id == '?' || id == ':') {
            // After a missing argument at the end optind may point past the
            // last element.
            return usage_error(
                syntax, option_error(syntax.long_options, id, argv[std::min(optind, argc) - 1]));
        }
        if (id == 'h') {
            std::fwrite(syntax.help.data(), 1, syntax.help.size(), stdout);
            return exit_success;
        }
        if (id == 'V') {
            print_version();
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
    cue_sheet = native_path(operands[0]);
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

int report(std::string_view what) {
    std::fprintf(stderr, "kovra: %s\n", printable(what).c_str());
    return exit_failure;
}

int report(std::string_view what, const Error &error) {
    report(what);
    const std::string backtrace = error.backtrace();
    size_t start = 0;
    while (start < backtrace.size()) {
        size_t end = backtrace.find('\n', start);
        if (end == std::string::npos) {
            end = backtrace.size();
        }
        std::fprintf(stderr, "  %s\n",
                     printable(std::string_view(backtrace).substr(start, end - start)).c_str());
        start = end + 1;
    }
    return exit_failure;
}

std::optional<int> open_for_reading(const std::string &cue_sheet, Image &image, Layout &layout,
                                    Explanation *explanation) {
    Error error;
    if (!image.open(cue_sheet, error)) {
        return report("cannot open the cue sheet " + cue_sheet, error);
    }
    if (!image.open_data_files(error)) {
        report("cannot open the data files of " + cue_sheet, error);
        Explanation found = explain_failure(cue_sheet, error);
        print_hints(found.hints);
        if (explanation != nullptr) {
            *explanation = std::move(found);
        }
        return exit_failure;
    }
    if (!image.read_layout(layout, error)) {
        return report("cannot read the layout of " + cue_sheet, error);
    }
    print_warnings(layout_warnings(layout));
    return std::nullopt;
}

} // namespace kovra_tool
