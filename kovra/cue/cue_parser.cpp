// SPDX-License-Identifier: MIT
// The parse entry of the cue sheet reader, and the parser's links to the
// scanner: the next token and the syntax error line.
#include "kovra/cue/cue_parser.h"

#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>

#include "kovra/cue/cue_grammar.h"
#include "kovra/cue/cue_parser_state.h"
#include "kovra/cue/cue_scanner.h"
#include "kovra/kovra_handle.h"
#include "tesk/tesk_memory.h"

namespace {

constexpr uint8_t byte_order_mark[] = {0xef, 0xbb, 0xbf};

// The length of the well-formed UTF-8 sequence at the start of bytes (size
// bytes, at least 1), or 0 for a byte that starts none: overlong forms,
// surrogates and values above U+10FFFF are not well-formed.
size_t utf8_sequence_length(const unsigned char *bytes, size_t size) {
    const unsigned char lead = bytes[0];
    size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (size < length || bytes[1] < low || bytes[1] > high) return 0;
    for (size_t index = 2; index < length; index++) {
        if (bytes[index] < 0x80 || bytes[index] > 0xBF) return 0;
    }
    return length;
}

// Whether the three bytes of a UTF-8 sequence are a bidirectional embedding,
// override or isolate control (U+202A-U+202E, U+2066-U+2069), which can make
// a text display as another.
bool is_bidirectional_control(const unsigned char *bytes) {
    return bytes[0] == 0xE2 && ((bytes[1] == 0x80 && bytes[2] >= 0xAA && bytes[2] <= 0xAE) ||
                                (bytes[1] == 0x81 && bytes[2] >= 0xA6 && bytes[2] <= 0xA9));
}

// The token as the syntax error line shows it, in escaped (4 * length + 1
// bytes): control characters (C0, DEL, the C1 range U+0080-U+009F and the
// bidirectional controls) and bytes that are not UTF-8 become \xHH, byte by
// byte, so that a crafted cue sheet cannot send terminal control sequences
// through standard error.
void escape_token(const char *token, size_t length, char *escaped) {
    static constexpr char digits[] = "0123456789abcdef";
    const auto *bytes = reinterpret_cast<const unsigned char *>(token);
    const auto escape = [&](unsigned char byte) {
        *escaped++ = '\\';
        *escaped++ = 'x';
        *escaped++ = digits[byte >> 4];
        *escaped++ = digits[byte & 0x0F];
    };
    for (size_t index = 0; index < length;) {
        const unsigned char byte = bytes[index];
        size_t sequence = 1;
        if (byte >= 0x80) sequence = utf8_sequence_length(bytes + index, length - index);
        if (byte < 0x20 || byte == 0x7F || sequence == 0 ||
            (byte == 0xC2 && bytes[index + 1] < 0xA0) ||
            (sequence == 3 && is_bidirectional_control(bytes + index))) {
            if (sequence == 0) sequence = 1;
            for (size_t next = 0; next < sequence; next++)
                escape(bytes[index + next]);
        } else {
            std::memcpy(escaped, bytes + index, sequence);
            escaped += sequence;
        }
        index += sequence;
    }
    *escaped = 0;
}

// The line and the column of a syntax error's offset in text, which starts
// at the first byte of the file; skipped is the length of a byte order mark.
// A line ends at LF, CR or CR LF; the column counts characters, one for each
// byte that does not continue a UTF-8 sequence.
void locate_syntax_error(const uint8_t *text, size_t size, size_t skipped,
                         kovra_syntax_error &found) {
    found.line = 1;
    found.column = 1;
    const size_t end = found.offset < size ? static_cast<size_t>(found.offset) : size;
    for (size_t index = skipped; index < end; index++) {
        const uint8_t byte = text[index];
        if (byte == '\n' || byte == '\r') {
            if (byte == '\r' && index + 1 < end && text[index + 1] == '\n') index++;
            found.line++;
            found.column = 1;
        } else if ((byte & 0xC0) != 0x80) {
            found.column++;
        }
    }
}

// Owns a scanner object: its buffer records, their stack and its state.
struct scanner_owner {
    yyscan_t scanner = nullptr;
    ~scanner_owner() {
        if (scanner != nullptr) cue_scanner_lex_destroy(scanner);
    }
};

} // namespace

int cue_parser_lex(cue_token_value *value, cue_parser_state *state) {
    static constexpr char function[] = "cue_parser_lex";
    if (state->end_of_text != 0) return 0;
    int token = 0;
    if (cue_scanner_next_token(state->scanner, value, &token) != 1) {
        // The parse ends at the token that the grammar accepts nowhere, or
        // at the end of the text if it is recovering from an error then.
        tesk_error_set(state->error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                       "%s: unable to scan the cue sheet: %s.", function,
                       cue_scanner_get_extra(state->scanner)->fatal_message);
        state->scanner_failed = 1;
        state->end_of_text = 1;
        *value = cue_token_value{};
        return CUE_PARSER_UNDEF;
    }
    if (token != 0) {
        state->line_open = token == CUE_END_OF_LINE ? 0 : 1;
        return token;
    }
    state->end_of_text = 1;
    // A last statement without its line end is taken as though it had one.
    if (state->line_open == 0) return 0;
    state->line_open = 0;
    *value = cue_token_value{};
    return CUE_END_OF_LINE;
}

void cue_parser_error(cue_parser_state *state, const char *message) {
    // A sheet parsed again was reported on by its first parse; a scanner
    // that failed was reported on as it failed.
    if (state->suppress_error != 0 || state->placement != nullptr || state->scanner_failed != 0)
        return;

    // The offset of the current token's first byte. At the end of the text
    // the current token is the end marker, which stands for the first of the
    // two zero bytes and has not been counted.
    const auto length = static_cast<ptrdiff_t>(cue_scanner_get_leng(state->scanner));
    const auto offset =
        static_cast<ptrdiff_t>(cue_scanner_get_extra(state->scanner)->buffer_offset) - length;

    char offset_text[24] = {};
    char length_text[24] = {};
    std::to_chars(offset_text, offset_text + sizeof(offset_text) - 1, offset);
    std::to_chars(length_text, length_text + sizeof(length_text) - 1, length);
    // The token's text ends at its terminator (the end marker's text is empty).
    const char *token = cue_scanner_get_text(state->scanner);
    const size_t token_length = std::strlen(token);
    // Without memory for the escaped form the line shows no token rather
    // than the raw one.
    tesk_buffer<char> escaped(tesk_memory_allocate_array<char>(4 * token_length + 1));
    if (escaped != nullptr) escape_token(token, token_length, escaped.get());
    std::fprintf(stderr, "%s at token: %s (offset: %s size: %s)\n", message,
                 escaped != nullptr ? escaped.get() : "", offset_text, length_text);
    // The parse entry adds the line and the column, which need the text.
    kovra_syntax_error &found = state->handle->syntax_error;
    found.found = 1;
    // The end marker of an empty text has no byte before it.
    found.offset = offset < 0 ? 0 : static_cast<uint64_t>(offset);
    found.length = offset < 0 ? 0 : static_cast<uint64_t>(length);
}

namespace {

// The parse entry of both readings; placement is null for absolute positions.
// Returns 1 when the sheet was parsed, 0 on a misfit of the placement, -1 on
// failure.
int parse_buffer(kovra_handle *handle, uint8_t *buffer, size_t size,
                 const cue_data_file_placement *placement, tesk_error **error) {
    static constexpr char function[] = "cue_parser";
    if (handle == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid handle.", function);
    }
    if (buffer == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid buffer.", function);
    }
    // The scanner counts its buffer in int.
    if (size > INT_MAX) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_VALUE_EXCEEDS_MAXIMUM,
                                "%s: invalid size value exceeds maximum.", function);
    }
    size_t byte_order_mark_length = 0;
    if (size >= sizeof(byte_order_mark) && buffer[0] == byte_order_mark[0] &&
        buffer[1] == byte_order_mark[1] && buffer[2] == byte_order_mark[2]) {
        byte_order_mark_length = sizeof(byte_order_mark);
    }
    // Offsets in syntax error lines count from the start of the file.
    cue_scanner_extra extra = {byte_order_mark_length, nullptr, nullptr};
    scanner_owner owner;
    if (cue_scanner_lex_init_extra(&extra, &owner.scanner) != 0) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_MEMORY, TESK_MEMORY_ERROR_INSUFFICIENT,
                                "%s: unable to create scanner.", function);
    }
    yy_buffer_state *buffer_state = nullptr;
    const int set_up = cue_scanner_set_buffer(
        owner.scanner, reinterpret_cast<char *>(buffer) + byte_order_mark_length,
        size - byte_order_mark_length, &buffer_state);
    if (set_up == -1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_MEMORY, TESK_MEMORY_ERROR_INSUFFICIENT,
                                "%s: unable to create scanner buffer.", function);
    }
    if (set_up == 0) return -1;

    cue_parser_state state;
    cue_parser_state_initialize(&state, handle, owner.scanner, error);
    state.placement = placement;
    const int parsed = cue_parser_parse(&state);
    cue_scanner__delete_buffer(buffer_state, owner.scanner);
    if (handle->syntax_error.found != 0 && placement == nullptr) {
        locate_syntax_error(buffer, size, byte_order_mark_length, handle->syntax_error);
    }

    // A misfit leaves nothing worth completing.
    if (placement != nullptr && state.misfit != 0) return 0;
    int result = parsed == 0 && state.scanner_failed == 0 ? 1 : -1;
    // The stack holds a few entries per open part of the sheet, whatever its
    // length: it runs out only when its memory cannot be had.
    if (parsed == 2 && placement == nullptr) {
        tesk_error_raise(error, TESK_ERROR_DOMAIN_MEMORY, TESK_MEMORY_ERROR_INSUFFICIENT,
                         "%s: insufficient memory for the parser stack.", function);
    }
    if (cue_parser_state_append_pending(&state) != 1) result = -1;
    if (placement == nullptr) return result;
    if (result != 1) {
        // The text parsed once already: what fails now is memory.
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_MEMORY, TESK_MEMORY_ERROR_INSUFFICIENT,
                                "%s: unable to parse the positions per data file.", function);
    }
    // Every data file must hold a track of its own.
    if (state.track_data_file_index != state.last_data_file_index ||
        state.last_data_file_index + 1 != placement->number_of_data_files) {
        return 0;
    }
    return 1;
}

} // namespace

int cue_parser_parse_buffer(kovra_handle *handle, uint8_t *buffer, size_t size,
                            tesk_error **error) {
    return parse_buffer(handle, buffer, size, nullptr, error);
}

int cue_parser_parse_buffer_per_file(kovra_handle *handle, uint8_t *buffer, size_t size,
                                     const cue_data_file_placement *placement, tesk_error **error) {
    static constexpr char function[] = "cue_parser";
    if (placement == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid placement.", function);
    }
    return parse_buffer(handle, buffer, size, placement, error);
}
