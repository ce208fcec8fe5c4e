// SPDX-License-Identifier: MIT
// Windows codepage 949 (Korean, Unified Hangul Code).
// One or two bytes per character; see yarrel/yarrel_codepage_double_byte.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tesk/tesk_error.h"

// Adds 2 to *byte_stream_character_size when the character has a two-byte
// code, 1 otherwise. Returns 1, or -1 on error.
int yarrel_codepage_windows_949_unicode_character_size_to_byte_stream(
    uint32_t unicode_character, size_t *byte_stream_character_size, tesk_error **error);

// Decodes the character at *byte_stream_index and advances the index by the
// bytes consumed. Returns 1, or -1 on error.
int yarrel_codepage_windows_949_copy_from_byte_stream(uint32_t *unicode_character,
                                                      const uint8_t *byte_stream,
                                                      size_t byte_stream_size,
                                                      size_t *byte_stream_index,
                                                      tesk_error **error);

// Encodes the character at *byte_stream_index and advances the index by the
// bytes written. Returns 1, or -1 on error.
int yarrel_codepage_windows_949_copy_to_byte_stream(uint32_t unicode_character,
                                                    uint8_t *byte_stream, size_t byte_stream_size,
                                                    size_t *byte_stream_index, tesk_error **error);
