// SPDX-License-Identifier: MIT
// The lenient reading of a cue sheet, as a rewrite of its text into the exact
// form that the cue sheet grammar reads.
//
// Design notes:
// - UTF-16 text (with its byte order mark) is decoded to UTF-8 first; a UTF-8
//   byte order mark is dropped.
// - Each line is cut into words and quoted values. A quote opens a value only
//   at the start of a word and never runs past its line end; "|" ends a
//   statement as a line end does, and "; " starts a comment.
// - Each statement becomes a record: keywords are taken in any case, numbers
//   of one to three digits, positions as mm:ss:ff with parts of one to three
//   digits or as a bare frame count. Unknown commands, words that begin no
//   statement and malformed CATALOG or ISRC values are skipped; several
//   statements on one line are cut apart.
// - The records are then put in the grammar's order, one track block at a
//   time: FLAGS, ISRC and PREGAP before the INDEX statements, POSTGAP after
//   them, a FILE that comes between a track's INDEX 00 and its INDEX 01
//   before the track (its INDEX 00 lies in the previous data file and is
//   dropped, so the gap stays at the end of that file), a second TRACK of the
//   same number merged into the first, an INDEX 00 alone read as INDEX 01,
//   tracks renumbered from 1 in order (their own numbers kept in the
//   warnings).
// - Every value is written back quoted in a form that the scanner reads as it
//   stands: no quote runs past its line end and none ends in a backslash.
// - Every assumption is one warning with its line; what cannot be read even
//   so (a position with frames of 75 or more, an INDEX before any TRACK, a
//   track that continues in a second data file past its INDEX 01) is refused
//   with a message that names the line.
#include "kovra/cue/cue_lenient_text.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "tesk/tesk_memory.h"

namespace {

constexpr char function[] = "cue_lenient_text_rewrite";

// A growable array of a trivial type in memory of the allocation layer.
template <typename T>
class growable {
  public:
    growable() = default;
    growable(const growable &) = delete;
    growable &operator=(const growable &) = delete;
    ~growable() { tesk_memory_free(data_); }

    [[nodiscard]] bool append(const T *values, size_t count) {
        if (count > capacity_ - count_) {
            size_t capacity = capacity_ < 16 ? 16 : capacity_ * 2;
            if (capacity < count_ + count) capacity = count_ + count;
            T *grown = tesk_memory_reallocate_array(data_, capacity);
            if (grown == nullptr) return false;
            data_ = grown;
            capacity_ = capacity;
        }
        if (count > 0) std::memcpy(data_ + count_, values, count * sizeof(T));
        count_ += count;
        return true;
    }
    [[nodiscard]] bool push(const T &value) { return append(&value, 1); }
    [[nodiscard]] bool append_all(const growable &other) {
        return append(other.data_, other.count_);
    }
    T &operator[](size_t index) { return data_[index]; }
    const T &operator[](size_t index) const { return data_[index]; }
    size_t size() const { return count_; }
    void clear() { count_ = 0; }
    void truncate(size_t count) {
        if (count < count_) count_ = count;
    }
    T *release() {
        T *data = data_;
        data_ = nullptr;
        count_ = capacity_ = 0;
        return data;
    }

  private:
    T *data_ = nullptr;
    size_t count_ = 0;
    size_t capacity_ = 0;
};

enum class command : uint8_t {
    catalog,
    cdtextfile,
    cdtext,
    file,
    flags,
    index,
    isrc,
    postgap,
    pregap,
    remark,
    track,
};

struct command_keyword {
    std::string_view keyword;
    command kind;
};

constexpr std::array<command_keyword, 22> commands = {{
    {"CATALOG", command::catalog},  {"CDTEXTFILE", command::cdtextfile},
    {"FILE", command::file},        {"FLAGS", command::flags},
    {"INDEX", command::index},      {"ISRC", command::isrc},
    {"POSTGAP", command::postgap},  {"PREGAP", command::pregap},
    {"REM", command::remark},       {"TRACK", command::track},
    {"ARRANGER", command::cdtext},  {"COMPOSER", command::cdtext},
    {"DISC_ID", command::cdtext},   {"GENRE", command::cdtext},
    {"MESSAGE", command::cdtext},   {"PERFORMER", command::cdtext},
    {"SIZE_INFO", command::cdtext}, {"SONGWRITER", command::cdtext},
    {"TITLE", command::cdtext},     {"TOC_INFO1", command::cdtext},
    {"TOC_INFO2", command::cdtext}, {"UPC_EAN", command::cdtext},
}};

constexpr std::array<std::string_view, 5> file_types = {"BINARY", "MOTOROLA", "AIFF", "WAVE",
                                                        "MP3"};

// The largest position that mm:ss:ff can write.
constexpr uint32_t last_position = (99 * 60 + 59) * 75 + 74;

bool is_blank(char byte) {
    return byte == ' ' || byte == '\t' || byte == '\a' || byte == '\b' || byte == '\v' ||
           byte == '\f';
}

bool is_digit(char byte) {
    return byte >= '0' && byte <= '9';
}

char upper(char byte) {
    return byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A') : byte;
}

bool equals_ignoring_case(std::string_view text, std::string_view keyword) {
    if (text.size() != keyword.size()) return false;
    for (size_t index = 0; index < text.size(); index++) {
        if (upper(text[index]) != keyword[index]) return false;
    }
    return true;
}

// Part of text, which holds it: without the range check of substr, which
// would throw.
std::string_view slice(std::string_view text, size_t begin,
                       size_t length = std::string_view::npos) {
    const size_t rest = text.size() - begin;
    return {text.data() + begin, length < rest ? length : rest};
}

// The first word of a statement's text: its keyword.
std::string_view first_word(std::string_view text) {
    return slice(text, 0, text.find(' '));
}

bool all_digits(std::string_view text) {
    if (text.empty()) return false;
    for (const char byte : text) {
        if (!is_digit(byte)) return false;
    }
    return true;
}

// One word or quoted value of a line: its value, and the bytes it spans in
// the text, quotes included.
struct word {
    std::string_view value;
    size_t begin;
    size_t end;
    bool quoted;
};

bool is_exact_msf(const word &value) {
    const std::string_view text = value.value;
    if (value.quoted || text.size() != 8 || text[2] != ':' || text[5] != ':') return false;
    for (const size_t index : {size_t{0}, size_t{1}, size_t{3}, size_t{4}, size_t{6}, size_t{7}}) {
        if (!is_digit(text[index])) return false;
    }
    return true;
}

// One statement in the grammar's form. The text of a track is its type, of
// an index nothing; of every other statement its whole line.
// The remarks that the layout depends on.
enum class remark_form : uint8_t { other, session, lead_out, lead_in, pregap };

struct statement {
    command kind;
    int32_t line;
    int32_t number;          // of a track (as renumbered), an index or a session remark
    int32_t original_number; // of a track as the sheet gives it
    uint32_t sector;         // of an index or a remark of a position or length
    size_t text_offset;      // in the text arena
    size_t text_length;
    bool dropped;
    remark_form form;
    uint64_t gap_before; // of a FILE: sectors that no data file stores before its data file
};

// The statements of one track block, by the part of the block that they
// go to, as indexes into the statement records.
struct track_block {
    growable<int32_t> leading; // FILE statements read before the TRACK
    growable<int32_t> header;
    growable<int32_t> indexes;
    growable<int32_t> trailer;
    int32_t track = -1;    // the TRACK record, -1 while no block is open
    int32_t index_00 = -1; // its latest INDEX 00 record still read, or -1
    bool has_index_01 = false;
    bool closed = false; // a FILE after the INDEX 01 ended it; later statements go to the next
};

// A number as text, for the pieces of a warning.
struct number_text {
    explicit number_text(int32_t number) {
        std::snprintf(text, sizeof(text), "%02d", static_cast<int>(number));
    }
    explicit number_text(uint64_t count) {
        std::snprintf(text, sizeof(text), "%llu", static_cast<unsigned long long>(count));
    }
    operator std::string_view() const { return text; }
    char text[16];
};

class rewriter {
  public:
    rewriter(const cue_lenient_warning_sink &sink, tesk_error **error)
        : sink_(sink), error_(error) {}

    int rewrite(const uint8_t *text, size_t size, cue_lenient_text *rewritten);

  private:
    int decode(const uint8_t *text, size_t size, std::string_view *decoded);
    int read_lines(std::string_view text);
    int read_statements(const word *words, size_t count);
    int read_statement(const word *words, size_t count, size_t *index);
    void read_session_gaps();
    int order_statements();
    int place(int32_t record);
    int flush_block();
    int write_text(cue_lenient_text *rewritten);

    int read_number(const word &value, int32_t *number);
    int read_leading_number(const word *words, size_t start, size_t end, const char *refusal,
                            int32_t *number);
    int read_position(const word &value, uint32_t *sector);
    bool write_value(std::string_view value);
    bool write_position(uint32_t sector);
    bool write(std::string_view text) { return arena_.append(text.data(), text.size()); }
    int add_statement(command kind, size_t text_offset, int32_t number = 0, uint32_t sector = 0,
                      remark_form form = remark_form::other);

    void warn(int32_t line, const char *format, std::string_view piece = {},
              std::string_view other = {});
    int refuse(int32_t line, const char *format, std::string_view piece = {});
    int out_of_memory();
    std::string_view text_of(const statement &record) const {
        return {arena_.size() == 0 ? "" : &arena_[record.text_offset], record.text_length};
    }

    const cue_lenient_warning_sink &sink_;
    tesk_error **error_;
    std::string_view text_;          // the sheet as UTF-8 or its codepage
    growable<char> decoded_;         // a UTF-16 sheet as UTF-8
    growable<char> arena_;           // the statements' texts
    growable<statement> records_;    // in the order of the sheet
    growable<int32_t> order_;        // the records in the grammar's order
    track_block block_;              // the track block being read
    growable<int32_t> next_leading_; // after a block's closing FILE, before the next TRACK
    growable<int32_t> next_header_;
    int32_t line_ = 0;
    int32_t number_of_files_ = 0; // FILE statements in order_
    int32_t track_counter_ = 0;
};

void rewriter::warn(int32_t line, const char *format, std::string_view piece,
                    std::string_view other) {
    // Pieces of the sheet are shortened, and control characters are shown as
    // '?', so that a warning stays one line.
    const auto clip = [](std::string_view text, char *out) {
        constexpr size_t limit = 48;
        size_t length = text.size() < limit ? text.size() : limit;
        for (size_t index = 0; index < length; index++) {
            const auto byte = static_cast<unsigned char>(text[index]);
            out[index] = byte < 0x20 || byte == 0x7F ? '?' : text[index];
        }
        if (text.size() > limit) {
            std::memcpy(out + length, "...", 3);
            length += 3;
        }
        out[length] = 0;
    };
    char first[56];
    char second[56];
    clip(piece, first);
    clip(other, second);
    char message[256];
    std::snprintf(message, sizeof(message), format, static_cast<int>(line), first, second);
    sink_.warn(sink_.context, line, message);
}

int rewriter::refuse(int32_t line, const char *format, std::string_view piece) {
    char value[56];
    const size_t length = piece.size() < 48 ? piece.size() : 48;
    for (size_t index = 0; index < length; index++) {
        const auto byte = static_cast<unsigned char>(piece[index]);
        value[index] = byte < 0x20 || byte == 0x7F ? '?' : piece[index];
    }
    value[length] = 0;
    char message[160];
    std::snprintf(message, sizeof(message), format, value);
    return tesk_error_raise(error_, TESK_ERROR_DOMAIN_INPUT, TESK_INPUT_ERROR_INVALID_DATA,
                            "%s: line %d: %s.", function, line, message);
}

int rewriter::out_of_memory() {
    return tesk_error_raise(error_, TESK_ERROR_DOMAIN_MEMORY, TESK_MEMORY_ERROR_INSUFFICIENT,
                            "%s: unable to create the rewritten text.", function);
}

int rewriter::rewrite(const uint8_t *text, size_t size, cue_lenient_text *rewritten) {
    std::string_view decoded;
    if (decode(text, size, &decoded) != 1) return -1;
    if (read_lines(decoded) != 1) return -1;
    read_session_gaps();
    if (order_statements() != 1) return -1;
    return write_text(rewritten);
}

// The form that dump databases give two-session discs: after the last track
// of a session REM LEAD-OUT, then REM SESSION, REM LEAD-IN and REM PREGAP
// before the FILE of the next session's first track. There the three are
// lengths, not positions: the next session's data file begins that many
// sectors after the data file before ends.
void rewriter::read_session_gaps() {
    const size_t count = records_.size();
    for (size_t lead_out = 0; lead_out < count; lead_out++) {
        if (records_[lead_out].kind != command::remark ||
            records_[lead_out].form != remark_form::lead_out) {
            continue;
        }
        const statement *session = nullptr;
        const statement *lead_in = nullptr;
        const statement *pregap = nullptr;
        size_t next = lead_out + 1;
        for (; next < count && records_[next].kind == command::remark; next++) {
            const statement &remark = records_[next];
            if (remark.form == remark_form::lead_out) break;
            if (remark.form == remark_form::session) session = &remark;
            if (session != nullptr && remark.form == remark_form::lead_in) lead_in = &remark;
            if (session != nullptr && remark.form == remark_form::pregap) pregap = &remark;
        }
        if (lead_in == nullptr || next == count || records_[next].kind != command::file) continue;
        const uint64_t gap = uint64_t{records_[lead_out].sector} + lead_in->sector +
                             (pregap == nullptr ? 0 : pregap->sector);
        records_[lead_out].dropped = true;
        records_[next].gap_before = gap;
        warn(records_[lead_out].line,
             "line %d: REM LEAD-OUT, LEAD-IN and PREGAP read as lengths: session %s begins %s "
             "sectors after the data file before ends",
             number_text(session->number), number_text(gap));
    }
}

int rewriter::decode(const uint8_t *text, size_t size, std::string_view *decoded) {
    const bool little_endian = size >= 2 && text[0] == 0xFF && text[1] == 0xFE;
    const bool big_endian = size >= 2 && text[0] == 0xFE && text[1] == 0xFF;
    if (!little_endian && !big_endian) {
        size_t start = 0;
        if (size >= 3 && text[0] == 0xEF && text[1] == 0xBB && text[2] == 0xBF) start = 3;
        *decoded = std::string_view(reinterpret_cast<const char *>(text) + start, size - start);
        return 1;
    }
    warn(0, little_endian ? "UTF-16 text (little-endian) decoded%s%s"
                          : "UTF-16 text (big-endian) decoded%s%s");
    const auto unit_at = [&](size_t offset) {
        return little_endian ? static_cast<uint32_t>(text[offset] | (text[offset + 1] << 8))
                             : static_cast<uint32_t>((text[offset] << 8) | text[offset + 1]);
    };
    for (size_t offset = 2; offset + 1 < size; offset += 2) {
        uint32_t character = unit_at(offset);
        if (character >= 0xD800 && character <= 0xDBFF && offset + 3 < size) {
            const uint32_t low = unit_at(offset + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                character = 0x10000 + ((character - 0xD800) << 10) + (low - 0xDC00);
                offset += 2;
            }
        }
        if (character >= 0xD800 && character <= 0xDFFF) character = 0xFFFD;
        char bytes[4];
        size_t length = 0;
        if (character < 0x80) {
            bytes[length++] = static_cast<char>(character);
        } else if (character < 0x800) {
            bytes[length++] = static_cast<char>(0xC0 | (character >> 6));
            bytes[length++] = static_cast<char>(0x80 | (character & 0x3F));
        } else if (character < 0x10000) {
            bytes[length++] = static_cast<char>(0xE0 | (character >> 12));
            bytes[length++] = static_cast<char>(0x80 | ((character >> 6) & 0x3F));
            bytes[length++] = static_cast<char>(0x80 | (character & 0x3F));
        } else {
            bytes[length++] = static_cast<char>(0xF0 | (character >> 18));
            bytes[length++] = static_cast<char>(0x80 | ((character >> 12) & 0x3F));
            bytes[length++] = static_cast<char>(0x80 | ((character >> 6) & 0x3F));
            bytes[length++] = static_cast<char>(0x80 | (character & 0x3F));
        }
        if (!decoded_.append(bytes, length)) return out_of_memory();
    }
    *decoded =
        decoded_.size() == 0 ? std::string_view() : std::string_view(&decoded_[0], decoded_.size());
    return 1;
}

int rewriter::read_lines(std::string_view text) {
    text_ = text;
    growable<word> words;
    size_t position = 0;
    while (position < text.size()) {
        line_ += 1;
        size_t end = position;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r')
            end++;
        const std::string_view line_text = slice(text, position, end - position);
        words.clear();
        size_t offset = 0;
        const auto statements_so_far = [&]() {
            return read_statements(words.size() == 0 ? nullptr : &words[0], words.size());
        };
        while (offset < line_text.size()) {
            const char byte = line_text[offset];
            if (is_blank(byte)) {
                offset++;
                continue;
            }
            if (byte == '|') {
                if (statements_so_far() != 1) return -1;
                words.clear();
                offset++;
                continue;
            }
            if (byte == ';' && (offset + 1 == line_text.size() || is_blank(line_text[offset + 1])))
                break;
            word next{};
            next.begin = position + offset;
            if (byte == '"' || byte == '\'') {
                const size_t close = line_text.find(byte, offset + 1);
                if (close != std::string_view::npos) {
                    next.value = slice(line_text, offset + 1, close - offset - 1);
                    next.quoted = true;
                    offset = close + 1;
                } else {
                    // An apostrophe that opens no value belongs to it.
                    size_t last = line_text.size();
                    while (last > offset && is_blank(line_text[last - 1]))
                        last--;
                    const size_t first = byte == '"' ? offset + 1 : offset;
                    next.value = slice(line_text, first, last - first);
                    next.quoted = true;
                    warn(line_,
                         "line %d: the quote %s is not closed: the value runs to the line "
                         "end",
                         std::string_view(&line_text[offset], 1));
                    offset = line_text.size();
                }
            } else {
                const size_t start = offset;
                while (offset < line_text.size() && !is_blank(line_text[offset]) &&
                       line_text[offset] != '|')
                    offset++;
                next.value = slice(line_text, start, offset - start);
            }
            next.end = position + offset;
            if (!words.push(next)) return out_of_memory();
        }
        if (statements_so_far() != 1) return -1;
        position = end;
        // A CR LF pair is one line end.
        if (position < text.size() && text[position] == '\r' && position + 1 < text.size() &&
            text[position + 1] == '\n')
            position++;
        if (position < text.size()) position++;
    }
    return 1;
}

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

int rewriter::place(int32_t record) {
    statement &current = records_[static_cast<size_t>(record)];
    const int32_t line = current.line;
    const bool open = block_.track >= 0;
    const auto push = [this](growable<int32_t> &list, int32_t value) {
        return list.push(value) ? 1 : out_of_memory();
    };
    const std::string_view text = text_of(current);
    const std::string_view keyword =
        current.kind == command::index ? std::string_view("INDEX") : first_word(text);
    const auto skip = [this, line, keyword](const char *format) {
        warn(line, format, keyword);
        return 1;
    };
    const number_text track_number(
        open ? records_[static_cast<size_t>(block_.track)].original_number : 0);

    switch (current.kind) {
    case command::catalog:
    case command::cdtextfile:
        if (open) return skip("line %d: %s inside a track skipped");
        return push(order_, record);
    case command::file:
        if (!open) {
            number_of_files_ += 1;
            return push(order_, record);
        }
        if (block_.index_00 >= 0 && !block_.has_index_01 && !block_.closed) {
            // The track's INDEX 01 lies in this data file: the FILE is read
            // before the TRACK, and the track's INDEX 00 in the data file
            // before is left to the end of that file.
            warn(records_[static_cast<size_t>(block_.index_00)].line,
                 "line %d: the INDEX 00 of track %s lies in the data file before the next FILE: "
                 "its gap is read at the end of that data file",
                 track_number);
            for (size_t entry = 0; entry < block_.indexes.size(); entry++) {
                statement &index = records_[static_cast<size_t>(block_.indexes[entry])];
                if (index.kind == command::index) index.dropped = true;
            }
            block_.index_00 = -1;
            return push(block_.leading, record);
        }
        block_.closed = true;
        return push(next_leading_, record);
    case command::track:
        if (open && !block_.closed &&
            records_[static_cast<size_t>(block_.track)].original_number ==
                current.original_number) {
            warn(line, "line %d: TRACK %s declared again: merged with the first", track_number);
            return 1;
        }
        if (flush_block() != 1) return -1;
        if (current.original_number != 0) {
            track_counter_ += 1;
            if (track_counter_ > 99) return refuse(line, "a track beyond track 99%s");
            current.number = track_counter_;
            if (current.number != current.original_number) {
                warn(line, "line %d: track %s read as track %s",
                     number_text(current.original_number), number_text(current.number));
            }
        }
        block_.track = record;
        if (!block_.header.append_all(next_header_)) return out_of_memory();
        next_header_.clear();
        return 1;
    case command::index:
        if (!open) return refuse(line, "INDEX before the first TRACK%s");
        if (block_.closed) {
            return refuse(line, "an INDEX after a FILE that no TRACK follows%s");
        }
        if (current.number == 0) block_.index_00 = record;
        if (current.number == 1) block_.has_index_01 = true;
        return push(block_.indexes, record);
    case command::flags:
    case command::isrc:
    case command::pregap:
        if (!open) return skip("line %d: %s before the first TRACK skipped");
        if (block_.closed) return push(next_header_, record);
        if (block_.indexes.size() > 0) {
            warn(line, "line %d: %s after INDEX read before the INDEX statements of track %s",
                 keyword, track_number);
        }
        return push(block_.header, record);
    case command::postgap:
        if (!open) return skip("line %d: %s before the first TRACK skipped");
        if (!block_.has_index_01 && !block_.closed) {
            warn(line,
                 "line %d: POSTGAP before INDEX 01 read after the INDEX statements of "
                 "track %s",
                 track_number);
        }
        return push(block_.trailer, record);
    case command::cdtext:
        if (!open) return push(order_, record);
        if (block_.closed) return push(next_header_, record);
        return push(block_.indexes.size() == 0 && block_.trailer.size() == 0 ? block_.header
                                                                             : block_.trailer,
                    record);
    case command::remark:
        if (!open) return push(order_, record);
        if (block_.closed) return push(next_leading_, record);
        if (block_.trailer.size() > 0) return push(block_.trailer, record);
        return push(block_.indexes.size() == 0 ? block_.header : block_.indexes, record);
    }
    return 1;
}

int rewriter::flush_block() {
    if (block_.track >= 0) {
        const statement &track = records_[static_cast<size_t>(block_.track)];
        if (number_of_files_ == 0 && block_.leading.size() == 0) {
            return refuse(track.line, "a TRACK before the first FILE%s");
        }
        if (!block_.has_index_01 && block_.index_00 >= 0) {
            statement &index_00 = records_[static_cast<size_t>(block_.index_00)];
            index_00.number = 1;
            warn(index_00.line, "line %d: track %s has an INDEX 00 only: read as its INDEX 01",
                 number_text(track.original_number));
        }
        number_of_files_ += static_cast<int32_t>(block_.leading.size());
        if (!order_.append_all(block_.leading) || !order_.push(block_.track) ||
            !order_.append_all(block_.header) || !order_.append_all(block_.indexes) ||
            !order_.append_all(block_.trailer)) {
            return out_of_memory();
        }
    }
    for (size_t entry = 0; entry < next_leading_.size(); entry++) {
        if (records_[static_cast<size_t>(next_leading_[entry])].kind == command::file) {
            number_of_files_ += 1;
        }
    }
    if (!order_.append_all(next_leading_)) return out_of_memory();
    next_leading_.clear();
    block_.leading.clear();
    block_.header.clear();
    block_.indexes.clear();
    block_.trailer.clear();
    block_.track = -1;
    block_.index_00 = -1;
    block_.has_index_01 = false;
    block_.closed = false;
    return 1;
}

int rewriter::order_statements() {
    for (size_t record = 0; record < records_.size(); record++) {
        if (place(static_cast<int32_t>(record)) != 1) return -1;
    }
    // What follows the last track's closing FILE has no track to go to: its
    // remarks and CD-TEXT stay, the rest is skipped.
    growable<int32_t> leftover;
    if (!leftover.append_all(next_leading_) || !leftover.append_all(next_header_)) {
        return out_of_memory();
    }
    next_leading_.clear();
    next_header_.clear();
    if (flush_block() != 1) return -1;
    for (size_t entry = 0; entry < leftover.size(); entry++) {
        const statement &record = records_[static_cast<size_t>(leftover[entry])];
        if (record.kind == command::remark || record.kind == command::cdtext) {
            if (!order_.push(leftover[entry])) return out_of_memory();
            continue;
        }
        const std::string_view text = text_of(record);
        warn(record.line, "line %d: %s after the last track skipped", first_word(text));
    }
    if (number_of_files_ <= 0) {
        return tesk_error_raise(error_, TESK_ERROR_DOMAIN_INPUT, TESK_INPUT_ERROR_INVALID_DATA,
                                "%s: the cue sheet names no data file (no FILE statement).",
                                function);
    }
    return 1;
}

int rewriter::write_text(cue_lenient_text *rewritten) {
    growable<char> out;
    growable<uint64_t> gaps;
    bool has_gaps = false;
    const auto put = [&out](std::string_view text) { return out.append(text.data(), text.size()); };
    for (size_t entry = 0; entry < order_.size(); entry++) {
        const statement &record = records_[static_cast<size_t>(order_[entry])];
        if (record.dropped) continue;
        char head[32];
        bool written = true;
        switch (record.kind) {
        case command::track:
            std::snprintf(head, sizeof(head), "TRACK %02d ", static_cast<int>(record.number));
            written = put(head) && put(text_of(record));
            break;
        case command::file:
            if (!gaps.push(record.gap_before)) return out_of_memory();
            has_gaps = has_gaps || record.gap_before != 0;
            written = put(text_of(record));
            break;
        case command::index:
            std::snprintf(head, sizeof(head), "INDEX %02d %02u:%02u:%02u",
                          static_cast<int>(record.number), record.sector / 4500,
                          record.sector / 75 % 60, record.sector % 75);
            written = put(head);
            break;
        default:
            written = put(text_of(record));
            break;
        }
        if (!written || !put("\n")) return out_of_memory();
    }
    if (!put(std::string_view("\0\0", 2))) return out_of_memory();
    rewritten->size = out.size();
    rewritten->text = reinterpret_cast<uint8_t *>(out.release());
    if (has_gaps) {
        rewritten->number_of_data_files = gaps.size();
        rewritten->data_file_gaps = gaps.release();
    }
    return 1;
}

} // namespace

int cue_lenient_text_rewrite(const uint8_t *text, size_t size, cue_lenient_text *rewritten,
                             const cue_lenient_warning_sink &sink, tesk_error **error) {
    if (text == nullptr && size > 0) {
        return tesk_error_invalid_argument(error, "%s: invalid text.", function);
    }
    if (rewritten == nullptr || rewritten->text != nullptr ||
        rewritten->data_file_gaps != nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid rewritten text.", function);
    }
    rewriter reader(sink, error);
    return reader.rewrite(text, size, rewritten);
}
