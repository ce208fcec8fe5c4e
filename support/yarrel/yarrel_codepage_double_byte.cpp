// SPDX-License-Identifier: MIT
// The one-or-two-byte codepages: the decoding and encoding rules shared by
// 932, 936, 949 and 950 over their tables.
#include "yarrel/yarrel_codepage_double_byte.h"

#include <algorithm>

#include "yarrel/yarrel_argument_checks.h"
#include "yarrel/yarrel_codepage.h"
#include "yarrel/yarrel_unicode_character.h"

namespace {

// Measures, decodes and encodes one character at a time for codepages whose characters take one or
// two bytes, driven by the codepage description passed in. Decoding looks up a lead and a trail
// byte in the table; encoding searches the table's list of codes, decoding each candidate to
// compare it. Measuring and writing both go through encode, so the size reported for a character
// is the number of bytes later written for it. The caller's index moves only when a call succeeds.
constexpr uint32_t replacement_character = 0xFFFD;

// The position of a value in a run of number values from first, or number
// when it lies outside (values below first wrap around).
uint32_t position_in_run(uint32_t value, uint32_t first, uint32_t number) {
    // With first 0x41 and number 26, the value 0x43 gives 2, while 0x40 wraps to 0xFFFFFFFF, fails
    // the one comparison and gives 26. A run of length 0 gives 0 for every value, which equals
    // number and so still means outside.
    const uint32_t position = value - first;
    return position < number ? position : number;
}

// The character of a lead and a trail byte, U+FFFD when the table does not define it.
uint32_t decode_pair(const yarrel_codepage_double_byte_table &table, uint8_t lead_byte,
                     uint8_t trail_byte) {
    // The lead byte must be 0x80 or more, or the subtraction wraps to a huge index. The stream
    // decoder handles lower bytes before it gets here.
    const yarrel_codepage_lead_byte_block &block = table.blocks[lead_byte - 0x80u];
    // In a block whose first trail byte is 0x41 and whose first entry is 100, trail byte 0x43 has
    // offset 2 and reads characters[102].
    const uint32_t offset =
        position_in_run(trail_byte, block.first_trail_byte, block.number_of_entries);
    if (offset == block.number_of_entries) return replacement_character;
    return table.characters[block.first_entry + offset];
}

// The high byte of a code is its lead byte: 0x8141 is lead 0x81 and trail 0x41. encode splits a
// code the same way.
uint32_t decode_code(const yarrel_codepage_double_byte_table &table, uint16_t code) {
    return decode_pair(table, static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code));
}

// Only the first length bytes count; the second is a filler 0 when length is 1.
struct encoded_character {
    uint8_t bytes[2];
    size_t length;
};

// Tries the characters below 0x80, then the run of single bytes, then the two-byte codes. A
// character found in none of them becomes one substitute byte, so encoding has no failure result.
encoded_character encode(const yarrel_codepage_double_byte &codepage, uint32_t character) {
    if (character < 0x80) return {{static_cast<uint8_t>(character), 0}, 1};
    const uint32_t single = position_in_run(character, codepage.first_single_character,
                                            codepage.number_of_single_bytes);
    if (single < codepage.number_of_single_bytes) {
        return {{static_cast<uint8_t>(codepage.first_single_byte + single), 0}, 1};
    }
    // The codes are ordered by the character that they decode to.
    const yarrel_codepage_double_byte_table &table = codepage.table;
    // The binary search depends on that order; a code out of place could hide other characters
    // from it.
    const auto code = std::ranges::lower_bound(
        table.codes, character, {}, [&table](uint16_t value) { return decode_code(table, value); });
    // The search stops at the first code whose character is not smaller, which may be a different
    // character, so equality is still checked. If several codes decode to the same character, the
    // first in the list is used.
    if (code != table.codes.end() && decode_code(table, *code) == character) {
        return {{static_cast<uint8_t>(*code >> 8), static_cast<uint8_t>(*code)}, 2};
    }
    return {{YARREL_CODEPAGE_SUBSTITUTE_BYTE, 0}, 1};
}

} // namespace

// Adds to the caller's running total instead of replacing it, so the total must be set before the
// first call.
int yarrel_codepage_double_byte_size_to_byte_stream(const yarrel_codepage_double_byte &codepage,
                                                    const char *function,
                                                    uint32_t unicode_character,
                                                    size_t *byte_stream_character_size,
                                                    tesk_error **error) {
    if (yarrel_internal_check_pointer(function, byte_stream_character_size,
                                      "%s: invalid byte stream character size.", error) != 1) {
        return -1;
    }
    *byte_stream_character_size += encode(codepage, unicode_character).length;
    return 1;
}

int yarrel_codepage_double_byte_copy_from_byte_stream(
    const yarrel_codepage_double_byte &codepage, const char *function, uint32_t *unicode_character,
    const uint8_t *byte_stream, size_t byte_stream_size, size_t *byte_stream_index,
    tesk_error **error) {
    if (yarrel_internal_check_pointer(function, unicode_character, "%s: invalid Unicode character.",
                                      error) != 1 ||
        yarrel_internal_check_byte_stream(function, byte_stream, byte_stream_size, error) != 1 ||
        yarrel_internal_check_pointer(function, byte_stream_index, "%s: invalid byte stream index.",
                                      error) != 1) {
        return -1;
    }
    const size_t index = *byte_stream_index;
    if (index >= byte_stream_size) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_VALUE_TOO_SMALL, "%s: byte stream too small.",
                                function);
    }
    // With no single-byte run, the stream 0x41 0x81 0x00 takes three calls: 0x41 as itself, U+FFFD
    // for the lone lead byte, then character 0. A pair that the table does not define also gives
    // U+FFFD, but consumes both bytes.
    const uint8_t byte = byte_stream[index];
    if (byte < 0x80) {
        *unicode_character = byte;
        *byte_stream_index = index + 1;
    } else if (const uint32_t single = position_in_run(byte, codepage.first_single_byte,
                                                       codepage.number_of_single_bytes);
               single < codepage.number_of_single_bytes) {
        *unicode_character = codepage.first_single_character + single;
        *byte_stream_index = index + 1;
    } else if (index + 1 == byte_stream_size || byte_stream[index + 1] == 0) {
        // A lead byte without a trail byte. A 0 byte ends the stream like its
        // end does, so that a terminator is never taken as a trail byte.
        *unicode_character = replacement_character;
        *byte_stream_index = index + 1;
    } else {
        *unicode_character = decode_pair(codepage.table, byte, byte_stream[index + 1]);
        *byte_stream_index = index + 2;
    }
    return 1;
}

int yarrel_codepage_double_byte_copy_to_byte_stream(const yarrel_codepage_double_byte &codepage,
                                                    const char *function,
                                                    uint32_t unicode_character,
                                                    uint8_t *byte_stream, size_t byte_stream_size,
                                                    size_t *byte_stream_index, tesk_error **error) {
    if (yarrel_internal_check_byte_stream(function, byte_stream, byte_stream_size, error) != 1 ||
        yarrel_internal_check_pointer(function, byte_stream_index, "%s: invalid byte stream index.",
                                      error) != 1) {
        return -1;
    }
    const size_t index = *byte_stream_index;
    // Encoded before the space check, which needs the length.
    const encoded_character encoded = encode(codepage, unicode_character);
    // The first test keeps the subtraction from wrapping. With a size of 5 and an index of 4, a
    // two-byte code exceeds the 1 byte left, so nothing is written and the index stays 4.
    if (index >= byte_stream_size || encoded.length > byte_stream_size - index) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_VALUE_TOO_SMALL, "%s: byte stream too small.",
                                function);
    }
    std::copy_n(encoded.bytes, encoded.length, byte_stream + index);
    *byte_stream_index = index + encoded.length;
    return 1;
}
