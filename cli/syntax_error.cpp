// SPDX-License-Identifier: MIT
// The one-line syntax error and its hints: a name with blanks that is not
// quoted, a keyword written in lower case.
#include "syntax_error.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>

#include "settings.h"

namespace kovra_tool {

namespace {

// The statements' and types' keywords, which the library reads in upper case only.
constexpr std::array<std::string_view, 22> statement_keywords = {
    "CATALOG",   "CDTEXTFILE", "FILE",      "FLAGS",     "INDEX",      "ISRC",
    "POSTGAP",   "PREGAP",     "TRACK",     "ARRANGER",  "COMPOSER",   "DISC_ID",
    "GENRE",     "MESSAGE",    "PERFORMER", "SIZE_INFO", "SONGWRITER", "TITLE",
    "TOC_INFO1", "TOC_INFO2",  "UPC_EAN",   "REM"};

// The lenient reading takes both as they stand.
std::string lenient_note() {
    return settings().strict ? " (or read without --strict)" : "";
}

std::string upper_case(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char letter) { return static_cast<char>(std::toupper(letter)); });
    return result;
}

bool is_keyword(const std::string &word) {
    if (std::find(statement_keywords.begin(), statement_keywords.end(), word) !=
        statement_keywords.end()) {
        return true;
    }
    for (uint8_t type = 1; type <= 10; type++) {
        if (track_type_name(type) == word) {
            return true;
        }
    }
    for (uint8_t type = 1; type <= 5; type++) {
        if (file_type_name(type) == word) {
            return true;
        }
    }
    return false;
}

// The line of text that holds offset, without its line end.
std::string_view line_at(std::string_view text, size_t offset) {
    offset = std::min(offset, text.size());
    size_t start = offset;
    while (start > 0 && text[start - 1] != '\n' && text[start - 1] != '\r') {
        start--;
    }
    const size_t end = text.find_first_of("\r\n", offset);
    return text.substr(start, (end == std::string_view::npos ? text.size() : end) - start);
}

std::vector<std::string> words_of(std::string_view line) {
    std::istringstream stream{std::string(line)};
    return {std::istream_iterator<std::string>(stream), std::istream_iterator<std::string>()};
}

// FILE Game Name (USA).bin BINARY: more words than a name and a type, the
// first not quoted.
std::optional<std::string> unquoted_name_hint(std::string_view line) {
    const std::vector<std::string> words = words_of(line);
    if (words.size() < 4 || upper_case(words[0]) != "FILE" || words[1][0] == '"' ||
        words[1][0] == '\'') {
        return std::nullopt;
    }
    std::string name = words[1];
    for (size_t index = 2; index + 1 < words.size(); index++) {
        name += ' ' + words[index];
    }
    return "a name with blanks must be quoted: FILE \"" + name + "\" " + words.back() +
           lenient_note();
}

std::optional<std::string> lower_case_keyword_hint(const std::string &token) {
    const std::string upper = upper_case(token);
    if (upper == token || !is_keyword(upper)) {
        return std::nullopt;
    }
    return "keywords are written in upper case: " + upper + ", not " + token + lenient_note();
}

} // namespace

SyntaxErrorReport describe_syntax_error(const std::string &cue_sheet,
                                        const SyntaxErrorPlace &place) {
    std::ifstream stream(cue_sheet, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(stream),
                           std::istreambuf_iterator<char>()};
    const size_t offset = static_cast<size_t>(std::min<uint64_t>(place.offset, text.size()));
    const std::string token = text.substr(
        offset, static_cast<size_t>(std::min<uint64_t>(place.length, text.size() - offset)));
    std::string shown = token;
    if (token.empty()) {
        shown = "the end of the file";
    } else if (token == "\n" || token == "\r" || token == "\r\n") {
        shown = "the end of the line";
    }
    SyntaxErrorReport report;
    report.line = cue_sheet + ":" + std::to_string(place.line) + ":" +
                  std::to_string(place.column) + ": syntax error at " + shown;
    const std::string_view line = line_at(text, offset);
    if (const auto hint = unquoted_name_hint(line)) {
        report.hints.push_back(*hint);
    }
    if (const auto hint = lower_case_keyword_hint(token)) {
        report.hints.push_back(*hint);
    }
    return report;
}

} // namespace kovra_tool
