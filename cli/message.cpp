// SPDX-License-Identifier: MIT
// Failures, hints and warnings on standard error.
#include "message.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "captured_output.h"
#include "json_writer.h"
#include "platform.h"
#include "settings.h"
#include "text.h"

namespace kovra_tool {

namespace {

// The library names its messages' function first, then a colon and a blank.
std::string_view without_function_name(std::string_view message) {
    // The first ": " ends the candidate name; a message without one, or starting with one, is
    // returned unchanged.
    const size_t colon = message.find(": ");
    if (colon == std::string_view::npos || colon == 0) {
        return message;
    }
    for (const char letter : message.substr(0, colon)) {
        // A space or capital before the colon means that the prefix belongs to the message.
        // "kovra_handle_open: no such file: a.bin" loses its first part, while "no such file:
        // a.bin" stays whole, as cause_in_words needs to recognise it.
        if (!((letter >= 'a' && letter <= 'z') || (letter >= '0' && letter <= '9') ||
              letter == '_')) {
            return message;
        }
    }
    return message.substr(colon + 2);
}

std::string_view without_final_stop(std::string_view text) {
    // Strips a whole run of these characters, so a stop followed by a carriage return goes too.
    while (!text.empty() && (text.back() == '.' || text.back() == ' ' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

} // namespace

std::string cause_in_words(const Error &error) {
    if (const auto code = error.system_error_code()) {
        return system_error_text(*code);
    }
    // The platform file reports these two without the system's number.
    if (error.is(KOVRA_ERROR_DOMAIN_IO, KOVRA_IO_ERROR_NO_SUCH_FILE)) {
        return std::strerror(ENOENT);
    }
    if (error.is(KOVRA_ERROR_DOMAIN_IO, KOVRA_IO_ERROR_ACCESS_DENIED)) {
        return std::strerror(EACCES);
    }
    const std::string innermost = error.innermost();
    return std::string(without_final_stop(without_function_name(innermost)));
}

Failure describe(std::string_view what, std::string_view cause, const Error &error) {
    // The backtrace is kept whole even when the cause shortens the line, so --verbose and the JSON
    // report still have the full messages.
    Failure failure{std::string(what), error.backtrace()};
    if (!cause.empty()) {
        failure.line += ": ";
        failure.line += cause;
    }
    return failure;
}

Failure describe(std::string_view what, const Error &error) {
    return describe(what, cause_in_words(error), error);
}

int report(const Failure &failure) {
    write_error_text("kovra: " + printable(failure.line) + "\n");
    if (!settings().verbose) {
        return exit_failure;
    }
    const std::string_view backtrace = failure.backtrace;
    size_t start = 0;
    while (start < backtrace.size()) {
        size_t end = backtrace.find('\n', start);
        if (end == std::string_view::npos) {
            end = backtrace.size();
        }
        write_error_text("  " + printable(backtrace.substr(start, end - start)) + "\n");
        start = end + 1;
    }
    return exit_failure;
}

int report(std::string_view what, const Error &error) {
    return report(describe(what, error));
}

int report(std::string_view what) {
    // With an empty backtrace, --verbose has nothing to add.
    return report(Failure{std::string(what), {}});
}

void write_failure_members(JsonWriter &json, const std::optional<Failure> &failure) {
    // Needs an object open in json. Both keys are written in either case, so a reader finds the
    // same members with or without a failure.
    json.key("message");
    if (failure) {
        json.string(failure->line);
    } else {
        json.null();
    }
    json.key("error");
    if (failure && !failure->backtrace.empty()) {
        json.string(failure->backtrace);
    } else if (failure) {
        // A failure that the tool found itself has no library messages.
        json.string(failure->line);
    } else {
        json.null();
    }
}

void print_hints(const std::vector<std::string> &hints) {
    for (const std::string &hint : hints) {
        write_error_text("kovra: " + printable(hint) + "\n");
    }
}

void print_warnings(const std::vector<std::string> &warnings) {
    if (settings().quiet) {
        return;
    }
    for (const std::string &warning : warnings) {
        write_error_text("kovra: warning: " + printable(warning) + "\n");
    }
}

} // namespace kovra_tool
