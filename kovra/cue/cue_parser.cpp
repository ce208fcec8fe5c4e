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
    if (state->end_of_text != 0) return 0;
    const int token = cue_scanner_lex(value, state->scanner);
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
    // A sheet parsed again was reported on by its first parse.
    if (state->suppress_error != 0 || state->placement != nullptr) return;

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
    state.placement = placement;
    const int parsed = cue_parser_parse(&state);
    cue_scanner__delete_buffer(buffer_state, owner.scanner);

    // A misfit leaves nothing worth completing.
    if (placement != nullptr && state.misfit != 0) return 0;
    int result = parsed == 0 ? 1 : -1;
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
