// SPDX-License-Identifier: MIT
// The walk that every string conversion shares: read one character from the
// source with a copy-from step, which advances the source index, then measure
// it or write it with a size-to or copy-to step, until the source size is
// reached. A failed step is wrapped in the conversion's own message.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tesk/tesk_error.h"

// The messages that wrap a failed step; each format takes the function name.
struct yarrel_conversion_failures {
    const char *copy_from; // conversion/1
    int32_t size_to_code;  // the conversion code of a failed size-to step
    const char *size_to;   // size-to step
    const char *copy_to;   // conversion/2
};

// copy_from(uint32_t *character, size_t *source_index, tesk_error **error) and
// size_to(uint32_t character, size_t *size, tesk_error **error) return 1 or -1.
// Adds the size of every character of the source to *size.
template <typename CopyFrom, typename SizeTo>
int yarrel_internal_conversion_size(const char *function,
                                    const yarrel_conversion_failures &failures, size_t source_size,
                                    CopyFrom copy_from, SizeTo size_to, size_t *size,
                                    tesk_error **error) {
    uint32_t character = 0;
    for (size_t source_index = 0; source_index < source_size;) {
        if (copy_from(&character, &source_index, error) != 1) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_CONVERSION,
                                    TESK_CONVERSION_ERROR_INPUT_FAILED, failures.copy_from,
                                    function);
        }
        if (size_to(character, size, error) != 1) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_CONVERSION, failures.size_to_code,
                                    failures.size_to, function);
        }
    }
    return 1;
}

// copy_to(uint32_t character, tesk_error **error) writes at the destination's
// index and advances it; returns 1 or -1. Converts every character of the source.
template <typename CopyFrom, typename CopyTo>
int yarrel_internal_conversion_copy(const char *function,
                                    const yarrel_conversion_failures &failures, size_t source_size,
                                    CopyFrom copy_from, CopyTo copy_to, tesk_error **error) {
    uint32_t character = 0;
    for (size_t source_index = 0; source_index < source_size;) {
        if (copy_from(&character, &source_index, error) != 1) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_CONVERSION,
                                    TESK_CONVERSION_ERROR_INPUT_FAILED, failures.copy_from,
                                    function);
        }
        if (copy_to(character, error) != 1) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_CONVERSION,
                                    TESK_CONVERSION_ERROR_OUTPUT_FAILED, failures.copy_to,
                                    function);
        }
    }
    return 1;
}
