// SPDX-License-Identifier: MIT
// Codepage names as --codepage takes them.
#include "codepage.h"

#include <string>

namespace kovra_tool {

namespace {

// Turns a codepage name into its number. Letters are folded to lower case, then the name is tried
// against the table, the ISO 8859 prefixes, the windows- and cp prefixes, and last as a bare
// number. The first form that matches decides, even when what follows its prefix is malformed and
// the result is nothing.
struct NamedCodepage {
    std::string_view name;
    int number;
};

// The names besides the numbered forms; the bash completion offers the same.
constexpr NamedCodepage named_codepages[] = {
    {"utf-8", 0},      {"utf8", 0},       {"ascii", 20127},   {"us-ascii", 20127},
    {"koi8-r", 20866}, {"koi8-u", 21866}, {"shift_jis", 932}, {"sjis", 932},
    {"gbk", 936},      {"euc-kr", 949},   {"big5", 950},      {"tis-620", 874},
};

std::optional<int> decimal(std::string_view digits) {
    // Five digits at most keep the value within 99999, so the int cannot overflow.
    if (digits.empty() || digits.size() > 5) {
        return std::nullopt;
    }
    int value = 0;
    for (const char digit : digits) {
        if (digit < '0' || digit > '9') {
            return std::nullopt;
        }
        value = value * 10 + (digit - '0');
    }
    return value;
}

} // namespace

std::optional<int> codepage_number(std::string_view name) {
    std::string lower(name);
    for (char &letter : lower) {
        if (letter >= 'A' && letter <= 'Z') {
            letter = static_cast<char>(letter - 'A' + 'a');
        }
    }
    const std::string_view text = lower;
    for (const NamedCodepage &entry : named_codepages) {
        // Only lower is folded, so names in the table must be in lower case to match.
        if (text == entry.name) {
            return entry.number;
        }
    }
    // ISO 8859 part N is codepage 28590 + N.
    for (const std::string_view prefix : {"iso-8859-", "iso8859-"}) {
        if (text.starts_with(prefix)) {
            const auto part = decimal(text.substr(prefix.size()));
            // For example, iso-8859-2 gives 28592, while iso-8859-17 gives nothing.
            return part && *part >= 1 && *part <= 16 ? std::optional<int>(28590 + *part)
                                                     : std::nullopt;
        }
    }
    for (const std::string_view prefix : {"windows-", "cp"}) {
        if (text.starts_with(prefix)) {
            // The number is not looked up anywhere: cp1252 gives 1252, and cp0 gives 0, as utf-8
            // does.
            return decimal(text.substr(prefix.size()));
        }
    }
    return decimal(text);
}

} // namespace kovra_tool
