// SPDX-License-Identifier: MIT
// Windows codepage 950.
#include "yarrel/yarrel_codepage_windows_950.h"

#include "yarrel/yarrel_codepage_double_byte.h"

namespace {

// Every byte of 0x80 or more is a lead byte.
constexpr yarrel_codepage_double_byte codepage = {yarrel_codepage_windows_950_table, 0, 0, 0};

} // namespace

// Binds the shared one-or-two-byte conversion to the table of codepage 950. Each function passes
// the same constant description and its own name, under which the shared code reports errors, and
// returns the shared result unchanged. The description has a run of 0 single bytes, so a character
// of 0x80 or more either has a two-byte code or turns into the one-byte substitute.
int yarrel_codepage_windows_950_unicode_character_size_to_byte_stream(
    uint32_t unicode_character, size_t *byte_stream_character_size, tesk_error **error) {
    static constexpr char function[] =
        "yarrel_codepage_windows_950_unicode_character_size_to_byte_stream";
    return yarrel_codepage_double_byte_size_to_byte_stream(codepage, function, unicode_character,
                                                           byte_stream_character_size, error);
}

// A byte of 0x80 or more takes the next byte with it unless that byte is 0 or the stream ends:
// 0x81 0x00 gives U+FFFD and advances by 1, leaving the 0 for the next call.
int yarrel_codepage_windows_950_copy_from_byte_stream(uint32_t *unicode_character,
                                                      const uint8_t *byte_stream,
                                                      size_t byte_stream_size,
                                                      size_t *byte_stream_index,
                                                      tesk_error **error) {
    static constexpr char function[] = "yarrel_codepage_windows_950_copy_from_byte_stream";
    return yarrel_codepage_double_byte_copy_from_byte_stream(codepage, function, unicode_character,
                                                             byte_stream, byte_stream_size,
                                                             byte_stream_index, error);
}

// Space is checked for the whole code, so with one byte left a two-byte code fails without its
// lead byte being written.
int yarrel_codepage_windows_950_copy_to_byte_stream(uint32_t unicode_character,
                                                    uint8_t *byte_stream, size_t byte_stream_size,
                                                    size_t *byte_stream_index, tesk_error **error) {
    static constexpr char function[] = "yarrel_codepage_windows_950_copy_to_byte_stream";
    return yarrel_codepage_double_byte_copy_to_byte_stream(codepage, function, unicode_character,
                                                           byte_stream, byte_stream_size,
                                                           byte_stream_index, error);
}
