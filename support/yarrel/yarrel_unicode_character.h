// SPDX-License-Identifier: MIT
// Unicode characters: decoding one character from, and encoding one into,
// UTF-8 strings, UTF-16 strings and codepage byte streams. Each copy advances
// the index by the units or bytes that it consumed or wrote; each size function
// adds the units or bytes that the character needs. All return 1, or -1 with
// *error set.
#pragma once

#include <cstddef>
#include <cstdint>

#include <kovra/types.h>

#include "tesk/tesk_error.h"

// The largest string size accepted: the largest signed size value.
inline constexpr size_t YARREL_MAXIMUM_SIZE = static_cast<size_t>(PTRDIFF_MAX);

// UTF-8. Lead bytes 0xC0 and 0xC1 decode to U+0000-U+007F; surrogate code
// points are refused when decoding and encoded as they are; a code point above
// U+10FFFF is encoded as U+FFFD.
int yarrel_unicode_character_size_to_utf8(uint32_t unicode_character, size_t *utf8_string_size,
                                          tesk_error **error);
int yarrel_unicode_character_copy_from_utf8(uint32_t *unicode_character, const uint8_t *utf8_string,
                                            size_t utf8_string_size, size_t *utf8_string_index,
                                            tesk_error **error);
int yarrel_unicode_character_copy_to_utf8(uint32_t unicode_character, uint8_t *utf8_string,
                                          size_t utf8_string_size, size_t *utf8_string_index,
                                          tesk_error **error);

// UTF-16 in host byte order. A lone or mispaired surrogate decodes to U+FFFD;
// surrogate code points and code points above U+10FFFF encode as U+FFFD.
int yarrel_unicode_character_size_to_utf16(uint32_t unicode_character, size_t *utf16_string_size,
                                           tesk_error **error);
int yarrel_unicode_character_copy_from_utf16(uint32_t *unicode_character,
                                             const kovra_wide_char_t *utf16_string,
                                             size_t utf16_string_size, size_t *utf16_string_index,
                                             tesk_error **error);
int yarrel_unicode_character_copy_to_utf16(uint32_t unicode_character,
                                           kovra_wide_char_t *utf16_string,
                                           size_t utf16_string_size, size_t *utf16_string_index,
                                           tesk_error **error);

// Byte streams in a codepage (yarrel/yarrel_codepage.h). Undefined bytes and
// pairs decode to U+FFFD; a character without a code encodes as the single byte
// 0x1A. An unsupported codepage gives arguments/8.
int yarrel_unicode_character_size_to_byte_stream(uint32_t unicode_character, int32_t codepage,
                                                 size_t *byte_stream_character_size,
                                                 tesk_error **error);
int yarrel_unicode_character_copy_from_byte_stream(uint32_t *unicode_character,
                                                   const uint8_t *byte_stream,
                                                   size_t byte_stream_size,
                                                   size_t *byte_stream_index, int32_t codepage,
                                                   tesk_error **error);
int yarrel_unicode_character_copy_to_byte_stream(uint32_t unicode_character, uint8_t *byte_stream,
                                                 size_t byte_stream_size, size_t *byte_stream_index,
                                                 int32_t codepage, tesk_error **error);
