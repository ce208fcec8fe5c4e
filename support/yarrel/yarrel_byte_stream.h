// SPDX-License-Identifier: MIT
// Codepage byte streams made from UTF-16 strings. Sizes count every unit of
// the source, so a terminator that the source size includes is converted like
// any other character; nothing is added. Characters without a code in the
// codepage become the byte 0x1A. Both return 1, or -1 with *error set; a failed
// copy leaves the destination partly written.
#pragma once

#include <cstddef>
#include <cstdint>

#include <kovra/types.h>

#include "tesk/tesk_error.h"

// Writes to *byte_stream_size the bytes that the UTF-16 string needs in the codepage.
int yarrel_byte_stream_size_from_utf16(const kovra_wide_char_t *utf16_string,
                                       size_t utf16_string_size, int32_t codepage,
                                       size_t *byte_stream_size, tesk_error **error);

// Converts the UTF-16 string into byte_stream, in the codepage, from its start.
int yarrel_byte_stream_copy_from_utf16(uint8_t *byte_stream, size_t byte_stream_size,
                                       int32_t codepage, const kovra_wide_char_t *utf16_string,
                                       size_t utf16_string_size, tesk_error **error);
