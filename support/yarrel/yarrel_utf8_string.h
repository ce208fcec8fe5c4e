// SPDX-License-Identifier: MIT
// UTF-8 strings made from UTF-16 strings. Sizes count every unit of the
// source, so a terminator that the source size includes is converted like any
// other character; nothing is added. All return 1, or -1 with *error set; a
// failed copy leaves the destination partly written.
#pragma once

#include <cstddef>
#include <cstdint>

#include <kovra/types.h>

#include "tesk/tesk_error.h"

// Writes to *utf8_string_size the bytes that the UTF-16 string needs in UTF-8.
int yarrel_utf8_string_size_from_utf16(const kovra_wide_char_t *utf16_string,
                                       size_t utf16_string_size, size_t *utf8_string_size,
                                       tesk_error **error);

// Converts the UTF-16 string into utf8_string from its start.
int yarrel_utf8_string_copy_from_utf16(uint8_t *utf8_string, size_t utf8_string_size,
                                       const kovra_wide_char_t *utf16_string,
                                       size_t utf16_string_size, tesk_error **error);

// Converts the UTF-16 string into utf8_string from *utf8_string_index, which
// ends after the last byte written.
int yarrel_utf8_string_with_index_copy_from_utf16(uint8_t *utf8_string, size_t utf8_string_size,
                                                  size_t *utf8_string_index,
                                                  const kovra_wide_char_t *utf16_string,
                                                  size_t utf16_string_size, tesk_error **error);
