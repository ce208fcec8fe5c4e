// The parse entry of the cue sheet reader, and the parser's links to the
// scanner: the next token and the syntax error line.
#include "kovra/cue/cue_parser.h"

#include <charconv>
#include <climits>
#include <cstdio>

#include "kovra/cue/cue_grammar.h"
#include "kovra/cue/cue_parser_state.h"
#include "kovra/cue/cue_scanner.h"

namespace {

constexpr uint8_t byte_order_mark[] = {0xef, 0xbb, 0xbf};

// Owns a scanner object: its buffer records, their stack and its state.
struct scanner_owner {
    yyscan_t scanner = nullptr;
    ~scanner_owner() {
        if (scanner != nullptr) cue_scanner_lex_destroy(scanner);
    }
};

} // namespace

int cue_parser_lex(cue_token_value *value, cue_parser_state *state) {
    return cue_scanner_lex(value, state->scanner);
}

void cue_parser_error(cue_parser_state *state, const char *message) {
    if (state->suppress_error != 0) return;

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
    std::fprintf(stderr, "%s at token: %s (offset: %s size: %s)\n", message,
                 cue_scanner_get_text(state->scanner), offset_text, length_text);
}

int cue_parser_parse_buffer(kovra_handle *handle, uint8_t *buffer, size_t size,
                            tesk_error **error) {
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
    cue_scanner_extra extra = {byte_order_mark_length, nullptr};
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
    int result = cue_parser_parse(&state) == 0 ? 1 : -1;
    cue_scanner__delete_buffer(buffer_state, owner.scanner);

    if (cue_parser_state_append_pending(&state) != 1) result = -1;
    return result;
}
