// SPDX-License-Identifier: MIT
// The library's narrow strings: UTF-8 when the codepage is 0, otherwise byte
// streams in that codepage. These dispatch to the UTF-8 or the byte stream
// conversions, with the terminator rules of each (see yarrel_utf16_string.h
// and yarrel_utf8_string.h / yarrel_byte_stream.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include <kovra/types.h>

#include "tesk/tesk_error.h"

inline constexpr int32_t YARREL_NARROW_UTF8 = 0;

int yarrel_utf16_string_size_from_narrow(int32_t codepage, const uint8_t *narrow,
                                         size_t narrow_size, size_t *utf16_size,
                                         tesk_error **error);
int yarrel_utf16_string_copy_from_narrow(int32_t codepage, kovra_wide_char_t *utf16,
                                         size_t utf16_size, const uint8_t *narrow,
                                         size_t narrow_size, tesk_error **error);
int yarrel_narrow_string_size_from_utf16(int32_t codepage, const kovra_wide_char_t *utf16,
                                         size_t utf16_size, size_t *narrow_size,
                                         tesk_error **error);
int yarrel_narrow_string_copy_from_utf16(int32_t codepage, uint8_t *narrow, size_t narrow_size,
                                         const kovra_wide_char_t *utf16, size_t utf16_size,
                                         tesk_error **error);

// The messages a caller of yarrel_utf16_string_create_from_narrow reports
// under its own function name, each with conversion/0 or memory/1.
struct yarrel_narrow_conversion_messages {
    const char *size_failed;       // the UTF-16 size could not be determined
    const char *allocation_failed; // the UTF-16 string could not be allocated
    const char *copy_failed;       // the conversion failed
};

// Converts the first narrow_length bytes (the byte after them is never read)
// into a new UTF-16 string with exactly one terminator at its end, owned by
// the caller; *utf16_size counts it. Returns 1, or -1 with *utf16 left null.
int yarrel_utf16_string_create_from_narrow(const char *function,
                                           const yarrel_narrow_conversion_messages &messages,
                                           int32_t codepage, const uint8_t *narrow,
                                           size_t narrow_length, kovra_wide_char_t **utf16,
                                           size_t *utf16_size, tesk_error **error);
