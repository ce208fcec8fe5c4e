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
//   warnings), a data track in a data file of audio only (which a ripper did
//   not copy) left out. The dump databases' two-session remarks become the
//   gap before the next session's data file.
// - Every value is written back quoted in a form that the scanner reads as it
//   stands: no quote runs past its line end and none ends in a backslash.
// - Every assumption is one warning with its line; what cannot be read even
//   so (a position with frames of 75 or more, an INDEX before any TRACK, a
//   track that continues in a second data file past its INDEX 01) is refused
//   with a message that names the line.
#include "kovra/cue/cue_lenient_text.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "kovra/cue/cue_lenient_rewriter.h"
#include "tesk/tesk_memory.h"

namespace cue_lenient {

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

} // namespace cue_lenient

int cue_lenient_text_rewrite(const uint8_t *text, size_t size, cue_lenient_text *rewritten,
                             const cue_lenient_warning_sink &sink, tesk_error **error) {
    if (text == nullptr && size > 0) {
        return tesk_error_invalid_argument(error, "%s: invalid text.", cue_lenient::function);
    }
    if (rewritten == nullptr || rewritten->text != nullptr ||
        rewritten->data_file_gaps != nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid rewritten text.",
                                           cue_lenient::function);
    }
    cue_lenient::rewriter reader(sink, error);
    return reader.rewrite(text, size, rewritten);
}
