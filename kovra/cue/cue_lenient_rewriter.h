// SPDX-License-Identifier: MIT
// The parts of the lenient reading's rewrite of a cue sheet: the words of a
// line, the statements read from them, the track block being put in order,
// and the rewriter that holds them.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "kovra/cue/cue_lenient_text.h"
#include "tesk/tesk_memory.h"

namespace cue_lenient {

inline constexpr char function[] = "cue_lenient_text_rewrite";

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

inline constexpr std::array<command_keyword, 22> commands = {{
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

inline constexpr std::array<std::string_view, 5> file_types = {"BINARY", "MOTOROLA", "AIFF", "WAVE",
                                                               "MP3"};

// The largest position that mm:ss:ff can write.
inline constexpr uint32_t last_position = (99 * 60 + 59) * 75 + 74;

inline bool is_blank(char byte) {
    return byte == ' ' || byte == '\t' || byte == '\a' || byte == '\b' || byte == '\v' ||
           byte == '\f';
}

inline bool is_digit(char byte) {
    return byte >= '0' && byte <= '9';
}

inline char upper(char byte) {
    return byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A') : byte;
}

inline bool equals_ignoring_case(std::string_view text, std::string_view keyword) {
    if (text.size() != keyword.size()) return false;
    for (size_t index = 0; index < text.size(); index++) {
        if (upper(text[index]) != keyword[index]) return false;
    }
    return true;
}

// Part of text, which holds it: without the range check of substr, which
// would throw.
inline std::string_view slice(std::string_view text, size_t begin,
                              size_t length = std::string_view::npos) {
    const size_t rest = text.size() - begin;
    return {text.data() + begin, length < rest ? length : rest};
}

// The first word of a statement's text: its keyword.
inline std::string_view first_word(std::string_view text) {
    return slice(text, 0, text.find(' '));
}

inline bool all_digits(std::string_view text) {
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

inline bool is_exact_msf(const word &value) {
    const std::string_view text = value.value;
    if (value.quoted || text.size() != 8 || text[2] != ':' || text[5] != ':') return false;
    for (const size_t index : {size_t{0}, size_t{1}, size_t{3}, size_t{4}, size_t{6}, size_t{7}}) {
        if (!is_digit(text[index])) return false;
    }
    return true;
}

// The remarks that the layout depends on.
enum class remark_form : uint8_t { other, session, lead_out, lead_in, pregap };

// One statement in the grammar's form. The text of a track is its type, of
// an index nothing; of every other statement its whole line.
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
    bool closed = false;     // a FILE after the INDEX 01 ended it; later statements go to the next
    bool audio_file = false; // the track's data file holds audio only (WAVE, AIFF, MP3)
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

// True for a track type of data: MODEx/... or CDI/...
inline bool is_data_track(std::string_view type) {
    return type.starts_with("MODE") || type.starts_with("CDI");
}

// The words that statements begin with and the values they take, as read in
// cue_lenient_statement.cpp.
const command_keyword *command_of(const word &value);
bool starts_statement(const word &value);
bool is_file_type(const word &value);
bool scans_as_keyword(const word &value);

// One rewrite: reads the sheet's lines into statements
// (cue_lenient_statement.cpp), puts them in the grammar's order
// (cue_lenient_order.cpp) and writes them out (cue_lenient_text.cpp).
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
    int flush_block(bool last = false);
    void leave_out_block(bool drop_files);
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
    bool audio_file_ = false; // the latest FILE names a data file of audio only
};

} // namespace cue_lenient
