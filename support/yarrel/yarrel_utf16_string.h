// SPDX-License-Identifier: MIT
// UTF-16 strings made from UTF-8 strings and from codepage byte streams. All
// return 1, or -1 with *error set; a failed copy leaves the destination partly
// written.
//
// From UTF-8, sizes count every byte of the source, so a terminator that the
// source size includes is converted like any other character; nothing is added.
// From a byte stream the result is always terminated: when the stream's last
// byte is not 0, the size counts one unit more and the copy writes a 0 unit
// after the characters. A source size of 0 gives a size of 0 and copies nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include <kovra/types.h>

#include "tesk/tesk_error.h"

// Writes to *utf16_string_size the units that the UTF-8 string needs in UTF-16.
int yarrel_utf16_string_size_from_utf8(const uint8_t *utf8_string, size_t utf8_string_size,
                                       size_t *utf16_string_size, tesk_error **error);

// Converts the UTF-8 string into utf16_string from its start.
int yarrel_utf16_string_copy_from_utf8(kovra_wide_char_t *utf16_string, size_t utf16_string_size,
                                       const uint8_t *utf8_string, size_t utf8_string_size,
                                       tesk_error **error);

// Converts the UTF-8 string into utf16_string from *utf16_string_index, which
// ends after the last unit written.
int yarrel_utf16_string_with_index_copy_from_utf8(kovra_wide_char_t *utf16_string,
                                                  size_t utf16_string_size,
                                                  size_t *utf16_string_index,
                                                  const uint8_t *utf8_string,
                                                  size_t utf8_string_size, tesk_error **error);

// Writes to *utf16_string_size the units, terminator included, that the byte
// stream in the codepage needs in UTF-16.
int yarrel_utf16_string_size_from_byte_stream(const uint8_t *byte_stream, size_t byte_stream_size,
                                              int32_t codepage, size_t *utf16_string_size,
                                              tesk_error **error);

// Converts the byte stream in the codepage into utf16_string from its start.
int yarrel_utf16_string_copy_from_byte_stream(kovra_wide_char_t *utf16_string,
                                              size_t utf16_string_size, const uint8_t *byte_stream,
                                              size_t byte_stream_size, int32_t codepage,
                                              tesk_error **error);

// Converts the byte stream in the codepage into utf16_string from
// *utf16_string_index, which ends after the last unit written.
int yarrel_utf16_string_with_index_copy_from_byte_stream(
    kovra_wide_char_t *utf16_string, size_t utf16_string_size, size_t *utf16_string_index,
    const uint8_t *byte_stream, size_t byte_stream_size, int32_t codepage, tesk_error **error);
