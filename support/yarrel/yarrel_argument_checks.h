// SPDX-License-Identifier: MIT
// The argument checks that the yarrel functions share, each reporting under
// the calling function's name with the message of its argument. Each returns
// 1, or -1 with *error set.
#pragma once

#include <cstddef>
#include <cstdint>

#include <kovra/types.h>

#include "tesk/tesk_error.h"
#include "yarrel/yarrel_unicode_character.h"

// A string argument, source or destination: the pointer, then the size.
inline int yarrel_internal_check_string(const char *function, const void *string, size_t size,
                                        const char *invalid_string,
                                        const char *size_exceeds_maximum, tesk_error **error) {
    if (string == nullptr) {
        return tesk_error_invalid_argument(error, invalid_string, function);
    }
    if (size > YARREL_MAXIMUM_SIZE) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_VALUE_EXCEEDS_MAXIMUM, size_exceeds_maximum,
                                function);
    }
    return 1;
}

inline int yarrel_internal_check_utf8_string(const char *function, const uint8_t *string,
                                             size_t size, tesk_error **error) {
    return yarrel_internal_check_string(function, string, size, "%s: invalid UTF-8 string.",
                                        "%s: invalid UTF-8 string size value exceeds maximum.",
                                        error);
}

inline int yarrel_internal_check_utf16_string(const char *function, const kovra_wide_char_t *string,
                                              size_t size, tesk_error **error) {
    return yarrel_internal_check_string(function, string, size, "%s: invalid UTF-16 string.",
                                        "%s: invalid UTF-16 string size value exceeds maximum.",
                                        error);
}

inline int yarrel_internal_check_byte_stream(const char *function, const uint8_t *byte_stream,
                                             size_t size, tesk_error **error) {
    return yarrel_internal_check_string(function, byte_stream, size, "%s: invalid byte stream.",
                                        "%s: invalid byte stream size value exceeds maximum.",
                                        error);
}

// The check of an out or in/out pointer: a character, a size or an index.
inline int yarrel_internal_check_pointer(const char *function, const void *pointer,
                                         const char *invalid_value, tesk_error **error) {
    if (pointer == nullptr) {
        return tesk_error_invalid_argument(error, invalid_value, function);
    }
    return 1;
}
