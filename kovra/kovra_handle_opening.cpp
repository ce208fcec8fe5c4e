// SPDX-License-Identifier: MIT
// The exported getters of what opening a cue sheet chose and found: the
// reading of the positions and where a syntax error stopped the parse.
#include <kovra/opening.h>

#include "kovra/kovra_handle.h"
#include "kovra/kovra_handle_checks.h"

int kovra_handle_get_positions_reading(kovra_handle_t *handle, int *reading,
                                       kovra_error_t **error_out) {
    static constexpr char function[] = "kovra_handle_get_positions_reading";
    tesk_error **error = tesk_error_unwrap(error_out);
    if (kovra_handle_check_opened(handle, function, error) != 1) return -1;
    if (reading == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid reading.", function);
    }
    *reading = handle->positions_reading;
    return 1;
}

int kovra_handle_get_syntax_error(kovra_handle_t *handle, uint64_t *line, uint64_t *column,
                                  uint64_t *offset, uint64_t *length, kovra_error_t **error) {
    static constexpr char function[] = "kovra_handle_get_syntax_error";
    if (handle == nullptr) {
        return tesk_error_invalid_argument(tesk_error_unwrap(error), "%s: invalid handle.",
                                           function);
    }
    const kovra_syntax_error &found = handle->syntax_error;
    if (found.found == 0) return 0;
    const auto give = [](uint64_t *out, uint64_t value) {
        if (out != nullptr) *out = value;
    };
    give(line, found.line);
    give(column, found.column);
    give(offset, found.offset);
    give(length, found.length);
    return 1;
}
