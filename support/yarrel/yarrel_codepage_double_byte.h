// SPDX-License-Identifier: MIT
// The one-or-two-byte codepages (932, 936, 949, 950). Bytes below 0x80 are
// themselves; a codepage may have one run of further single bytes; every other
// byte of 0x80 or more is a lead byte followed by one trail byte. The functions
// behave as the yarrel_codepage_windows_*_ trios that call them and report
// failures under the caller's function name.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tesk/tesk_error.h"
#include "yarrel/yarrel_codepage_tables.h"

struct yarrel_codepage_double_byte {
    const yarrel_codepage_double_byte_table &table; // the two-byte codes
    uint8_t first_single_byte;                      // first of a run of single bytes above 0x7F
    uint8_t number_of_single_bytes;                 // length of the run, 0 for none
    uint16_t first_single_character; // character of first_single_byte; the run maps in order
};

int yarrel_codepage_double_byte_size_to_byte_stream(const yarrel_codepage_double_byte &codepage,
                                                    const char *function,
                                                    uint32_t unicode_character,
                                                    size_t *byte_stream_character_size,
                                                    tesk_error **error);

int yarrel_codepage_double_byte_copy_from_byte_stream(
    const yarrel_codepage_double_byte &codepage, const char *function, uint32_t *unicode_character,
    const uint8_t *byte_stream, size_t byte_stream_size, size_t *byte_stream_index,
    tesk_error **error);

int yarrel_codepage_double_byte_copy_to_byte_stream(const yarrel_codepage_double_byte &codepage,
                                                    const char *function,
                                                    uint32_t unicode_character,
                                                    uint8_t *byte_stream, size_t byte_stream_size,
                                                    size_t *byte_stream_index, tesk_error **error);
