// SPDX-License-Identifier: MIT
// Picking the kept statements out of a cue sheet's lines by their keyword.
#include "sheet_lines.h"

#include <array>
#include <cerrno>

#include "platform.h"

namespace kovra_tool {

namespace {

constexpr std::array<std::string_view, 7> kept_keywords = {
    "CATALOG", "FLAGS", "ISRC", "PERFORMER", "SONGWRITER", "TITLE", "REM"};
constexpr std::array<std::string_view, 3> layout_remarks = {"SESSION", "LEAD-OUT", "RUN-OUT"};
constexpr size_t largest_sheet = 4 * 1024 * 1024;

bool is_space(char character) {
    return character == ' ' || character == '\t';
}

// The first word of text, and text after it with its spaces, in upper case
// for the comparison.
std::string_view first_word(std::string_view text, std::string_view &rest) {
    size_t end = 0;
    while (end < text.size() && !is_space(text[end]))
        end++;
    rest = text.substr(end);
    while (!rest.empty() && is_space(rest.front()))
        rest.remove_prefix(1);
    return text.substr(0, end);
}

bool same_keyword(std::string_view word, std::string_view keyword) {
    if (word.size() != keyword.size()) return false;
    for (size_t index = 0; index < word.size(); index++) {
        char character = word[index];
        if (character >= 'a' && character <= 'z') character = static_cast<char>(character - 32);
        if (character != keyword[index]) return false;
    }
    return true;
}

bool is_kept(std::string_view line) {
    // A control character could end the line early in the new sheet and
    // start a statement of its own there.
    for (const char character : line) {
        if (static_cast<unsigned char>(character) < 0x20 && character != '\t') return false;
    }
    std::string_view rest;
    const std::string_view word = first_word(line, rest);
    for (const std::string_view keyword : kept_keywords) {
        if (!same_keyword(word, keyword)) continue;
        if (keyword != "REM") return true;
        std::string_view ignored;
        const std::string_view remark = first_word(rest, ignored);
        for (const std::string_view layout : layout_remarks) {
            if (same_keyword(remark, layout)) return false;
        }
        return true;
    }
    return false;
}

} // namespace

SheetLines kept_sheet_lines(std::string_view text) {
    SheetLines lines;
    while (!text.empty()) {
        // A line ends at LF, CR or CR LF, as the library reads it.
        const size_t end = text.find_first_of("\r\n");
        std::string_view line = text.substr(0, end);
        if (end == std::string_view::npos) {
            text = {};
        } else {
            const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
            text.remove_prefix(end + (crlf ? 2 : 1));
        }
        while (!line.empty() && is_space(line.front()))
            line.remove_prefix(1);
        std::string_view rest;
        if (same_keyword(first_word(line, rest), "TRACK")) {
            lines.tracks.emplace_back();
        } else if (is_kept(line)) {
            (lines.tracks.empty() ? lines.disc : lines.tracks.back()).emplace_back(line);
        }
    }
    return lines;
}

std::optional<std::string> read_sheet_text(const std::string &path) {
    ProbedFile file(path);
    if (file.error() != 0) {
        errno = file.error();
        return std::nullopt;
    }
    std::string text;
    char buffer[65536];
    while (text.size() <= largest_sheet) {
        const int64_t count = file.read(buffer, sizeof(buffer));
        if (count < 0) return std::nullopt;
        if (count == 0) return text;
        text.append(buffer, static_cast<size_t>(count));
    }
    errno = EFBIG;
    return std::nullopt;
}

} // namespace kovra_tool
