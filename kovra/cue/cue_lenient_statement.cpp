// SPDX-License-Identifier: MIT
// The lenient reading's statements: each line's words read as the statements
// that they begin, in any case, with their values in the exact form, and
// every assumption a warning with its line.
#include <cstdio>
#include <string_view>

#include "kovra/cue/cue_lenient_rewriter.h"

namespace cue_lenient {

int rewriter::read_statements(const word *words, size_t count) {
    size_t index = 0;
    bool first = true;
    while (index < count) {
        if (!first) {
            warn(line_, "line %d: a second statement on the line (%s) read as a line of its own",
                 words[index].value);
        }
        first = false;
        const int result = read_statement(words, count, &index);
        if (result != 1) return result;
    }
    return 1;
}

// The command that an unquoted word names, in any case.
const command_keyword *command_of(const word &value) {
    if (value.quoted) return nullptr;
    for (const command_keyword &entry : commands) {
        if (equals_ignoring_case(value.value, entry.keyword)) return &entry;
    }
    return nullptr;
}

// True for a word that is a command in upper case: an unquoted value runs up
// to such a word, so that words of other cases stay part of the value.
bool starts_statement(const word &value) {
    const command_keyword *entry = command_of(value);
    return entry != nullptr && entry->keyword == value.value;
}

bool is_file_type(const word &value) {
    if (value.quoted) return false;
    for (const std::string_view type : file_types) {
        if (equals_ignoring_case(value.value, type)) return true;
    }
    return false;
}

// True for a word that, in upper case, the scanner reads as a keyword that
// names no statement: a track type or a flag.
bool scans_as_keyword(const word &value) {
    const std::string_view text = value.value;
    if (value.quoted || text.empty() || command_of(value) != nullptr) return false;
    size_t digits = 0;
    for (const char byte : text) {
        const char letter = upper(byte);
        if (!is_digit(letter) && (letter < 'A' || letter > 'Z') && letter != '/') return false;
        if (is_digit(letter)) digits++;
    }
    // A number, a catalog number and an ISRC code are tokens of their own.
    if (digits == text.size() && (digits == 2 || digits == 13)) return false;
    if (text.size() == 12 && all_digits(slice(text, 5)) &&
        text.find('/') == std::string_view::npos) {
        return false;
    }
    return true;
}

int rewriter::read_number(const word &value, int32_t *number) {
    if (value.quoted || !all_digits(value.value) || value.value.size() > 3) return 0;
    int32_t result = 0;
    for (const char byte : value.value)
        result = result * 10 + (byte - '0');
    if (result > 99) return refuse(line_, "the number %s has more than two digits", value.value);
    if (value.value.size() != 2) {
        warn(line_, "line %d: the number %s read as a number of two digits", value.value);
    }
    *number = result;
    return 1;
}

// The number that words[start] gives a TRACK or INDEX statement, which one
// more word of the statement must follow before end; refusal names the
// statement's form.
int rewriter::read_leading_number(const word *words, size_t start, size_t end, const char *refusal,
                                  int32_t *number) {
    const int read = start < end ? read_number(words[start], number) : 0;
    if (read == -1) return -1;
    if (read == 0 || start + 1 >= end) {
        return refuse(line_, refusal, start < end ? words[start].value : std::string_view());
    }
    return 1;
}

int rewriter::read_position(const word &value, uint32_t *sector) {
    const std::string_view text = value.value;
    if (value.quoted) return refuse(line_, "the position %s is quoted", text);
    if (all_digits(text)) {
        if (text.size() > 6) return refuse(line_, "the position %s lies beyond 99:59:74", text);
        uint32_t frames = 0;
        for (const char byte : text)
            frames = frames * 10 + static_cast<uint32_t>(byte - '0');
        if (frames > last_position) {
            return refuse(line_, "the position %s lies beyond 99:59:74", text);
        }
        warn(line_, "line %d: the position %s read as a count of frames", text);
        *sector = frames;
        return 1;
    }
    uint32_t parts[3] = {};
    size_t part = 0;
    size_t digits = 0;
    bool exact = true;
    for (size_t index = 0; index <= text.size(); index++) {
        if (index == text.size() || text[index] == ':') {
            if (digits == 0) {
                return refuse(line_, "the position %s is not mm:ss:ff", text);
            }
            if (digits != 2) exact = false;
            part++;
            digits = 0;
            continue;
        }
        if (!is_digit(text[index]) || part > 2 || digits == 3) {
            return refuse(line_, "the position %s is not mm:ss:ff", text);
        }
        parts[part] = parts[part] * 10 + static_cast<uint32_t>(text[index] - '0');
        digits++;
    }
    if (part != 3) return refuse(line_, "the position %s is not mm:ss:ff", text);
    if (parts[1] >= 60) return refuse(line_, "the position %s has seconds of 60 or more", text);
    if (parts[2] >= 75) return refuse(line_, "the position %s has frames of 75 or more", text);
    if (parts[0] > 99) return refuse(line_, "the position %s lies beyond 99:59:74", text);
    if (!exact) warn(line_, "line %d: the position %s read as mm:ss:ff", text);
    *sector = (parts[0] * 60 + parts[1]) * 75 + parts[2];
    return 1;
}

bool rewriter::write_value(std::string_view value) {
    // A double-quoted value may hold neither a double quote nor end in a
    // backslash (the scanner would read it as an escaped quote); single
    // quotes serve when they can, else double quotes become single ones.
    const auto fits = [value](char quote) {
        return value.find(quote) == std::string_view::npos && !value.ends_with('\\');
    };
    const char quote = fits('"') ? '"' : fits('\'') ? '\'' : 0;
    // Final backslashes are dropped only where no quote can hold them.
    size_t length = value.size();
    while (quote == 0 && length > 0 && value[length - 1] == '\\')
        length--;
    if (!arena_.push(quote == 0 ? '"' : quote)) return false;
    for (size_t index = 0; index < length; index++) {
        const char byte = value[index];
        if (!arena_.push(quote == 0 && byte == '"' ? '\'' : byte)) return false;
    }
    return arena_.push(quote == 0 ? '"' : quote);
}

bool rewriter::write_position(uint32_t sector) {
    char text[16];
    std::snprintf(text, sizeof(text), "%02u:%02u:%02u", sector / 4500, sector / 75 % 60,
                  sector % 75);
    return write(text);
}

int rewriter::add_statement(command kind, size_t text_offset, int32_t number, uint32_t sector,
                            remark_form form) {
    const statement record{
        kind,  line_, number, number, sector, text_offset, arena_.size() - text_offset,
        false, form,  0};
    if (!records_.push(record)) return out_of_memory();
    return 1;
}

// Reads the statement that begins at words[*index] and sets *index past it.
int rewriter::read_statement(const word *words, size_t count, size_t *index) {
    const word &keyword = words[*index];
    const command_keyword *entry = command_of(keyword);
    if (entry == nullptr) {
        warn(line_,
             keyword.quoted || *index > 0
                 ? "line %d: %s begins no statement: skipped to the line end"
                 : "line %d: unknown command %s skipped to the line end",
             keyword.value);
        *index = count;
        return 1;
    }
    if (entry->keyword != keyword.value) {
        warn(line_, "line %d: the keyword %s read as %s", keyword.value, entry->keyword);
    }
    const size_t start = *index + 1;
    // The words that follow up to the next statement in upper case.
    size_t end = start;
    while (end < count && !starts_statement(words[end]))
        end++;
    const size_t text_offset = arena_.size();
    const auto memory = [this]() { return out_of_memory(); };
    if (!write(entry->keyword)) return memory();
    *index = start;

    switch (entry->kind) {
    case command::remark: {
        // A remark runs to the line end. The known forms are written as the
        // grammar reads them; others keep their words.
        *index = count;
        if (start == count) return 1;
        const std::string_view form = words[start].value;
        if (!words[start].quoted && equals_ignoring_case(form, "SESSION") && start + 1 < count) {
            int32_t number = 0;
            const int read = read_number(words[start + 1], &number);
            if (read == -1) return -1;
            if (read == 1) {
                char text[24];
                std::snprintf(text, sizeof(text), " SESSION %02d", number);
                if (!write(text)) return memory();
                return add_statement(command::remark, text_offset, number, 0, remark_form::session);
            }
        }
        // The lead-in and pregap of a session are remarks to the grammar,
        // read here when they hold a position in the exact form.
        struct position_remark {
            std::string_view keyword;
            remark_form form;
            bool lenient;
        };
        static constexpr position_remark position_remarks[] = {
            {"LEAD-OUT", remark_form::lead_out, true},
            {"RUN-OUT", remark_form::other, true},
            {"LEAD-IN", remark_form::lead_in, false},
            {"PREGAP", remark_form::pregap, false},
        };
        for (const position_remark &remark : position_remarks) {
            if (words[start].quoted || !equals_ignoring_case(form, remark.keyword) ||
                start + 1 >= count || (!remark.lenient && !is_exact_msf(words[start + 1]))) {
                continue;
            }
            uint32_t sector = 0;
            if (read_position(words[start + 1], &sector) != 1) return -1;
            if (!write(" ") || !write(remark.keyword) || !write(" ") || !write_position(sector)) {
                return memory();
            }
            return add_statement(command::remark, text_offset, 0, sector, remark.form);
        }
        for (size_t other = start; other < count; other++) {
            if (!write(" ")) return memory();
            // Words that begin no quoted value stand as they are.
            const bool plain = !words[other].quoted && words[other].value[0] != '"' &&
                               words[other].value[0] != '\'';
            if (!(plain ? write(words[other].value) : write_value(words[other].value))) {
                return memory();
            }
        }
        return add_statement(command::remark, text_offset);
    }
    case command::catalog:
    case command::isrc: {
        const bool catalog = entry->kind == command::catalog;
        if (start == end) {
            warn(line_, "line %d: %s without a value skipped", entry->keyword);
            return 1;
        }
        *index = start + 1;
        const word &value = words[start];
        char code[16];
        size_t length = 0;
        bool malformed = false;
        bool hyphens = false;
        for (const char byte : value.value) {
            if (byte == '-' && !catalog) {
                hyphens = true;
                continue;
            }
            if (length == sizeof(code) - 1) {
                malformed = true;
                break;
            }
            code[length++] = byte;
        }
        const std::string_view digits(code, length);
        if (catalog) {
            malformed = malformed || length != 13 || !all_digits(digits);
        } else {
            malformed = malformed || length != 12 || !all_digits(slice(digits, 5));
            for (size_t character = 0; !malformed && character < 5; character++) {
                const char byte = upper(code[character]);
                malformed = !is_digit(byte) && (byte < 'A' || byte > 'Z');
            }
        }
        if (malformed) {
            warn(line_, "line %d: the malformed %s value %s skipped", entry->keyword, value.value);
            return 1;
        }
        if (value.quoted)
            warn(line_, "line %d: the quoted %s value %s read", entry->keyword, value.value);
        if (hyphens) warn(line_, "line %d: the ISRC %s read without its hyphens", value.value);
        if (!write(" ") || !write(digits)) return memory();
        return add_statement(entry->kind, text_offset);
    }
    case command::cdtext:
    case command::cdtextfile: {
        if (start == end) {
            warn(line_, "line %d: %s without a value skipped", entry->keyword);
            return 1;
        }
        // A quoted value is one word; an unquoted one runs to the next
        // statement.
        size_t last = words[start].quoted ? start + 1 : end;
        while (last > start + 1 && words[last - 1].quoted)
            last--;
        const std::string_view value =
            last == start + 1
                ? words[start].value
                : slice(text_, words[start].begin, words[last - 1].end - words[start].begin);
        if (last > start + 1) {
            warn(line_, "line %d: the unquoted value %s read as one value", value);
        }
        *index = last;
        if (!write(" ") || !write_value(value)) return memory();
        return add_statement(entry->kind, text_offset);
    }
    case command::file: {
        // The name runs to the file type keyword: a quoted name is one word,
        // an unquoted one may hold blanks or be a keyword itself.
        size_t type = start + 1;
        if (start < count && !words[start].quoted) {
            while (type < count && !is_file_type(words[type]) && !starts_statement(words[type]))
                type++;
        }
        if (start >= count || type >= count || !is_file_type(words[type])) {
            return refuse(line_,
                          "FILE %s without a file type (BINARY, MOTOROLA, AIFF, WAVE "
                          "or MP3)",
                          start < count ? words[start].value : std::string_view());
        }
        const std::string_view name =
            type == start + 1
                ? words[start].value
                : slice(text_, words[start].begin, words[type - 1].end - words[start].begin);
        if (!words[start].quoted) {
            bool keyword_like = true;
            for (const char byte : name) {
                keyword_like =
                    keyword_like && (is_digit(byte) || (byte >= 'A' && byte <= 'Z') || byte == '/');
            }
            if (type > start + 1) {
                warn(line_, "line %d: the unquoted file name %s read up to its file type", name);
            } else if (keyword_like) {
                warn(line_, "line %d: the keyword %s read as a file name", name);
            }
        }
        if (words[type].value != std::string_view(file_types[0]) &&
            !starts_statement(words[type])) {
            for (const std::string_view known : file_types) {
                if (equals_ignoring_case(words[type].value, known) && words[type].value != known) {
                    warn(line_, "line %d: the keyword %s read as %s", words[type].value, known);
                }
            }
        }
        *index = type + 1;
        if (!write(" ") || !write_value(name) || !write(" ")) return memory();
        for (const char byte : words[type].value) {
            if (!arena_.push(upper(byte))) return memory();
        }
        return add_statement(command::file, text_offset);
    }
    case command::track: {
        int32_t number = 0;
        if (read_leading_number(words, start, end, "TRACK %s without a track number and type",
                                &number) != 1) {
            return -1;
        }
        // A track's text is its type, a keyword, in upper case.
        const word &type = words[start + 1];
        if (!scans_as_keyword(type)) {
            return refuse(line_, "the track type %s is no keyword", type.value);
        }
        bool upper_case = true;
        arena_.truncate(text_offset);
        for (const char byte : type.value) {
            upper_case = upper_case && upper(byte) == byte;
            if (!arena_.push(upper(byte))) return memory();
        }
        if (!upper_case) {
            warn(line_, "line %d: the track type %s read in upper case", type.value);
        }
        *index = start + 2;
        return add_statement(command::track, text_offset, number);
    }
    case command::index: {
        int32_t number = 0;
        if (read_leading_number(words, start, end, "INDEX %s without an index number and position",
                                &number) != 1) {
            return -1;
        }
        uint32_t sector = 0;
        if (read_position(words[start + 1], &sector) != 1) return -1;
        arena_.truncate(text_offset);
        *index = start + 2;
        return add_statement(command::index, text_offset, number, sector);
    }
    case command::pregap:
    case command::postgap: {
        if (start == end) {
            return refuse(line_, "%s without a length", entry->keyword);
        }
        uint32_t sector = 0;
        if (read_position(words[start], &sector) != 1) return -1;
        *index = start + 1;
        if (!write(" ") || !write_position(sector)) return memory();
        return add_statement(entry->kind, text_offset);
    }
    case command::flags: {
        // Flags are keywords up to the next statement; anything else on the
        // line is skipped.
        end = start;
        while (end < count && command_of(words[end]) == nullptr)
            end++;
        for (size_t flag = start; flag < end; flag++) {
            if (!scans_as_keyword(words[flag])) {
                warn(line_, "line %d: the flag %s skipped", words[flag].value);
                continue;
            }
            if (!write(" ")) return memory();
            for (const char byte : words[flag].value) {
                if (!arena_.push(upper(byte))) return memory();
            }
        }
        *index = end;
        return add_statement(command::flags, text_offset);
    }
    }
    return 1;
}

} // namespace cue_lenient
