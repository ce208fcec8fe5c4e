// SPDX-License-Identifier: MIT
// Unicode characters in UTF-8 and UTF-16 strings.
#include "yarrel/yarrel_unicode_character.h"

#include "yarrel/yarrel_argument_checks.h"

namespace {

// Converts one character at a time between a 32-bit value and UTF-8 or UTF-16 units. Each copy
// function checks its pointers, takes the caller's index into a local, tests for room and stores
// the new index only on success, so a loop can pass the same index variable again and again. The
// size functions add to the caller's total, which lets one variable sum a whole string. UTF-8
// sizing and writing share utf8_code_point and utf8_length, so a measured size agrees with what is
// written.
constexpr uint32_t replacement_character = 0xFFFD;

bool is_continuation_byte(uint8_t byte) {
    return byte >= 0x80 && byte <= 0xBF;
}

// The bounds of the second byte of a sequence, which rule out overlong
// forms of three and four bytes, surrogates and code points above U+10FFFF.
bool is_valid_second_byte(uint8_t lead_byte, uint8_t byte) {
    // Each narrowed case cuts off one range. After 0xE0, a second byte below 0xA0 would encode
    // less than U+0800; after 0xED, one above 0x9F would reach U+D800; after 0xF0, one below 0x90
    // would stay under U+10000; after 0xF4, one above 0x8F would pass U+10FFFF.
    switch (lead_byte) {
    case 0xE0:
        return byte >= 0xA0 && byte <= 0xBF;
    case 0xED:
        return byte >= 0x80 && byte <= 0x9F;
    case 0xF0:
        return byte >= 0x90 && byte <= 0xBF;
    case 0xF4:
        return byte >= 0x80 && byte <= 0x8F;
    // Lead bytes 0xC0 and 0xC1 land here too, so 0xC1 0x81 passes and decodes to 0x41.
    default:
        return is_continuation_byte(byte);
    }
}

// The code point that UTF-8 encodes, after replacement.
uint32_t utf8_code_point(uint32_t unicode_character) {
    // Surrogates go through unchanged: U+D800 is written as 0xED 0xA0 0x80, which the UTF-8 reader
    // below refuses.
    return unicode_character > 0x10FFFF ? replacement_character : unicode_character;
}

// Each limit is the first code point that no longer fits: two bytes carry 5 + 6 = 11 bits, up to
// 0x7FF, and three carry 4 + 6 + 6 = 16 bits, up to 0xFFFF.
size_t utf8_length(uint32_t code_point) {
    if (code_point < 0x80) return 1;
    if (code_point < 0x800) return 2;
    if (code_point < 0x10000) return 3;
    return 4;
}

bool is_surrogate(uint32_t unicode_character) {
    return unicode_character >= 0xD800 && unicode_character <= 0xDFFF;
}

} // namespace

// Adds to *utf8_string_size, so the caller must initialise it: from 0, the characters 0x41 and
// 0x20AC bring it to 4.
int yarrel_unicode_character_size_to_utf8(uint32_t unicode_character, size_t *utf8_string_size,
                                          tesk_error **error) {
    static constexpr char function[] = "yarrel_unicode_character_size_to_utf8";
    if (yarrel_internal_check_pointer(function, utf8_string_size, "%s: invalid UTF-8 string size.",
                                      error) != 1) {
        return -1;
    }
    *utf8_string_size += utf8_length(utf8_code_point(unicode_character));
    return 1;
}

// Works in three stages: the lead byte gives the number of continuation bytes, the bytes are
// tested against their ranges, and the payload bits are joined. Both outputs are written at the
// very end, so after an error the index still points at the start of the refused sequence.
int yarrel_unicode_character_copy_from_utf8(uint32_t *unicode_character, const uint8_t *utf8_string,
                                            size_t utf8_string_size, size_t *utf8_string_index,
                                            tesk_error **error) {
    static constexpr char function[] = "yarrel_unicode_character_copy_from_utf8";
    if (yarrel_internal_check_pointer(function, unicode_character, "%s: invalid Unicode character.",
                                      error) != 1 ||
        yarrel_internal_check_utf8_string(function, utf8_string, utf8_string_size, error) != 1 ||
        yarrel_internal_check_pointer(function, utf8_string_index,
                                      "%s: invalid UTF-8 string index.", error) != 1) {
        return -1;
    }
    const size_t index = *utf8_string_index;
    // An index equal to the size is an error, not an end signal, so a loop has to stop by itself.
    // This test also keeps the subtraction below from wrapping.
    if (index >= utf8_string_size) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_VALUE_TOO_SMALL, "%s: UTF-8 string too small.",
                                function);
    }
    const uint8_t *bytes = utf8_string + index;
    const uint8_t lead_byte = bytes[0];
    size_t continuation_bytes = 0;
    // Five- and six-byte forms are counted although their lead bytes are refused later, which
    // decides the error reported: 0xF8 as the last byte gives missing bytes, 0xF8 with four bytes
    // after it gives an invalid first byte.
    if (lead_byte >= 0xFC) {
        continuation_bytes = 5;
    } else if (lead_byte >= 0xF8) {
        continuation_bytes = 4;
    } else if (lead_byte >= 0xF0) {
        continuation_bytes = 3;
    } else if (lead_byte >= 0xE0) {
        continuation_bytes = 2;
    } else if (lead_byte >= 0xC0) {
        continuation_bytes = 1;
    }
    // The difference includes the lead byte, so it must exceed the continuation count: 0xE2 needs
    // two more bytes, and with two left in all, 2 >= 2 fails. The reads of bytes[1] to bytes[3]
    // rely on this.
    if (continuation_bytes >= utf8_string_size - index) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_VALUE_TOO_SMALL,
                                "%s: missing UTF-8 character bytes.", function);
    }
    // Besides large lead bytes, this refuses 0x80 to 0xBF, which cannot begin a character.
    // Afterwards continuation_bytes is at most 3, which keeps the index into payload_masks in
    // range.
    if (lead_byte > 0xF4 || (continuation_bytes == 0 && lead_byte >= 0x80)) {
        return tesk_error_raise(
            error, TESK_ERROR_DOMAIN_ARGUMENTS, TESK_ARGUMENT_ERROR_UNSUPPORTED_VALUE,
            "%s: invalid 1st UTF-8 character byte: 0x%02x.", function, lead_byte);
    }
    if (continuation_bytes >= 1 && !is_valid_second_byte(lead_byte, bytes[1])) {
        return tesk_error_raise(
            error, TESK_ERROR_DOMAIN_ARGUMENTS, TESK_ARGUMENT_ERROR_UNSUPPORTED_VALUE,
            "%s: invalid 2nd UTF-8 character byte: 0x%02x.", function, bytes[1]);
    }
    if (continuation_bytes >= 2 && !is_continuation_byte(bytes[2])) {
        return tesk_error_raise(
            error, TESK_ERROR_DOMAIN_ARGUMENTS, TESK_ARGUMENT_ERROR_UNSUPPORTED_VALUE,
            "%s: invalid 3rd UTF-8 character byte: 0x%02x.", function, bytes[2]);
    }
    if (continuation_bytes >= 3 && !is_continuation_byte(bytes[3])) {
        return tesk_error_raise(
            error, TESK_ERROR_DOMAIN_ARGUMENTS, TESK_ARGUMENT_ERROR_UNSUPPORTED_VALUE,
            "%s: invalid 4th UTF-8 character byte: 0x%02x.", function, bytes[3]);
    }
    // The lead byte holds 7, 5, 4 or 3 payload bits; each continuation byte six.
    static constexpr uint8_t payload_masks[] = {0x7F, 0x1F, 0x0F, 0x07};
    // For 0xE2 0x82 0xAC the mask 0x0F leaves 0x2; the loop then makes (0x2 << 6) | 0x02 = 0x82
    // and (0x82 << 6) | 0x2C = 0x20AC.
    uint32_t code_point = lead_byte & payload_masks[continuation_bytes];
    for (size_t position = 1; position <= continuation_bytes; position++) {
        code_point = (code_point << 6) | (bytes[position] & 0x3Fu);
    }
    *unicode_character = code_point;
    *utf8_string_index = index + continuation_bytes + 1;
    return 1;
}

int yarrel_unicode_character_copy_to_utf8(uint32_t unicode_character, uint8_t *utf8_string,
                                          size_t utf8_string_size, size_t *utf8_string_index,
                                          tesk_error **error) {
    static constexpr char function[] = "yarrel_unicode_character_copy_to_utf8";
    if (yarrel_internal_check_utf8_string(function, utf8_string, utf8_string_size, error) != 1 ||
        yarrel_internal_check_pointer(function, utf8_string_index,
                                      "%s: invalid UTF-8 string index.", error) != 1) {
        return -1;
    }
    const size_t index = *utf8_string_index;
    const uint32_t code_point = utf8_code_point(unicode_character);
    const size_t length = utf8_length(code_point);
    // The index is compared first because the unsigned subtraction would wrap to a huge room if it
    // lay past the end. Nothing is written unless the whole sequence fits.
    if (index >= utf8_string_size || length > utf8_string_size - index) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_VALUE_TOO_SMALL, "%s: UTF-8 string too small.",
                                function);
    }
    static constexpr uint8_t lead_bits[] = {0x00, 0x00, 0xC0, 0xE0, 0xF0};
    uint8_t *bytes = utf8_string + index;
    uint32_t rest = code_point;
    // Fills backwards, since the lowest six bits belong in the last byte. U+20AC gives 0xAC, then
    // 0x82, and leaves 0x2 for the lead byte 0xE2. With length 1 the loop does not run.
    for (size_t position = length - 1; position > 0; position--) {
        bytes[position] = static_cast<uint8_t>(0x80 | (rest & 0x3F));
        rest >>= 6;
    }
    bytes[0] = static_cast<uint8_t>(lead_bits[length] | rest);
    *utf8_string_index = index + length;
    return 1;
}

// Counts units, not bytes. The range that takes two must stay the same as is_pair in
// yarrel_unicode_character_copy_to_utf16, or measured and written sizes would differ.
int yarrel_unicode_character_size_to_utf16(uint32_t unicode_character, size_t *utf16_string_size,
                                           tesk_error **error) {
    static constexpr char function[] = "yarrel_unicode_character_size_to_utf16";
    if (yarrel_internal_check_pointer(function, utf16_string_size,
                                      "%s: invalid UTF-16 string size.", error) != 1) {
        return -1;
    }
    *utf16_string_size += (unicode_character >= 0x10000 && unicode_character <= 0x10FFFF) ? 2 : 1;
    return 1;
}

int yarrel_unicode_character_copy_from_utf16(uint32_t *unicode_character,
                                             const kovra_wide_char_t *utf16_string,
                                             size_t utf16_string_size, size_t *utf16_string_index,
                                             tesk_error **error) {
    static constexpr char function[] = "yarrel_unicode_character_copy_from_utf16";
    if (yarrel_internal_check_pointer(function, unicode_character, "%s: invalid Unicode character.",
                                      error) != 1 ||
        yarrel_internal_check_utf16_string(function, utf16_string, utf16_string_size, error) != 1 ||
        yarrel_internal_check_pointer(function, utf16_string_index,
                                      "%s: invalid UTF-16 string index.", error) != 1) {
        return -1;
    }
    const size_t index = *utf16_string_index;
    if (index >= utf16_string_size) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_VALUE_TOO_SMALL, "%s: UTF-16 string too small.",
                                function);
    }
    const uint32_t unit = static_cast<uint16_t>(utf16_string[index]);
    // Anything but a high surrogate is complete in one unit; a low one here has no partner before
    // it.
    if (unit < 0xD800 || unit > 0xDBFF) {
        *unicode_character = unit >= 0xDC00 && unit <= 0xDFFF ? replacement_character : unit;
        *utf16_string_index = index + 1;
        return 1;
    }
    if (index + 1 == utf16_string_size) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_UNSUPPORTED_VALUE,
                                "%s: missing surrogate UTF-16 character bytes.", function);
    }
    const uint32_t low_unit = static_cast<uint16_t>(utf16_string[index + 1]);
    // Here only the high half is consumed, so the 0 is read as the next character. A valid pair
    // such as 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. Any other second unit
    // is consumed with the first: 0xD800 0x0041 yields a single U+FFFD.
    if (low_unit == 0) {
        // A terminator is never taken as the second unit of a pair.
        *unicode_character = replacement_character;
        *utf16_string_index = index + 1;
    } else if (low_unit >= 0xDC00 && low_unit <= 0xDFFF) {
        *unicode_character = 0x10000 + ((unit - 0xD800) << 10) + (low_unit - 0xDC00);
        *utf16_string_index = index + 2;
    } else {
        *unicode_character = replacement_character;
        *utf16_string_index = index + 2;
    }
    return 1;
}

int yarrel_unicode_character_copy_to_utf16(uint32_t unicode_character,
                                           kovra_wide_char_t *utf16_string,
                                           size_t utf16_string_size, size_t *utf16_string_index,
                                           tesk_error **error) {
    static constexpr char function[] = "yarrel_unicode_character_copy_to_utf16";
    if (yarrel_internal_check_utf16_string(function, utf16_string, utf16_string_size, error) != 1 ||
        yarrel_internal_check_pointer(function, utf16_string_index,
                                      "%s: invalid UTF-16 string index.", error) != 1) {
        return -1;
    }
    const size_t index = *utf16_string_index;
    const bool is_pair = unicode_character >= 0x10000 && unicode_character <= 0x10FFFF;
    // Both units of a pair must fit before either is written, so a full buffer never ends in half
    // a pair.
    if (index >= utf16_string_size || (is_pair && index + 1 >= utf16_string_size)) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_VALUE_TOO_SMALL, "%s: UTF-16 string too small.",
                                function);
    }
    // U+1F600 less 0x10000 is 0xF600, whose upper bits 0x3D give 0xD83D. The low unit can mask the
    // unreduced value, because 0x10000 has none of the lower ten bits set: 0x200 gives 0xDE00.
    if (is_pair) {
        utf16_string[index] =
            static_cast<kovra_wide_char_t>(0xD800 + ((unicode_character - 0x10000) >> 10));
        utf16_string[index + 1] =
            static_cast<kovra_wide_char_t>(0xDC00 | (unicode_character & 0x3FF));
        *utf16_string_index = index + 2;
        return 1;
    }
    const bool is_replaced = is_surrogate(unicode_character) || unicode_character > 0x10FFFF;
    utf16_string[index] =
        static_cast<kovra_wide_char_t>(is_replaced ? replacement_character : unicode_character);
    *utf16_string_index = index + 1;
    return 1;
}
