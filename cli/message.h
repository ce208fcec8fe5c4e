// SPDX-License-Identifier: MIT
// How the tool speaks on standard error: one plain line per failure, "kovra:
// WHAT: CAUSE", where CAUSE is the innermost failure in words (the system's
// text for a system error); under --verbose the library's messages follow,
// one indented line each. Warnings are left out under --quiet.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "image.h"

namespace kovra_tool {

class JsonWriter;

constexpr int exit_success = 0;
constexpr int exit_failure = 1; // the image cannot be opened, read or verified
constexpr int exit_usage = 2;   // the command line is wrong

// A failure as the tool reports it.
struct Failure {
    std::string line;      // what could not be done, to what, and why
    std::string backtrace; // the library's messages, innermost first; may be empty
};

// "WHAT: CAUSE" with the cause taken from the library's error.
Failure describe(std::string_view what, const Error &error);
// "WHAT: CAUSE" with a cause of the tool's own words and the library's
// messages behind it.
Failure describe(std::string_view what, std::string_view cause, const Error &error);

// The innermost failure of error in words: the system's text for a system
// call's failure and for a file that does not exist or may not be opened,
// chosen by the error's code and system error number; else its message
// without the reporting function's name and the final full stop.
std::string cause_in_words(const Error &error);

// "kovra: LINE" on standard error, then the backtrace under --verbose.
// Returns exit_failure.
int report(const Failure &failure);
int report(std::string_view what, const Error &error);
// "kovra: WHAT" on standard error. Returns exit_failure.
int report(std::string_view what);

// The members "message" (the failure's line) and "error" (the library's
// messages, one per line) of a JSON report; null without a failure.
void write_failure_members(JsonWriter &json, const std::optional<Failure> &failure);

// "kovra: HINT" lines: explanations that belong to a failure, always shown.
void print_hints(const std::vector<std::string> &hints);
// "kovra: warning: WARNING" lines, unless --quiet.
void print_warnings(const std::vector<std::string> &warnings);

} // namespace kovra_tool
