// SPDX-License-Identifier: MIT
// Codepage byte streams made from UTF-16 strings.
#include "yarrel/yarrel_byte_stream.h"

#include "yarrel/yarrel_argument_checks.h"
#include "yarrel/yarrel_string_conversion.h"
#include "yarrel/yarrel_unicode_character.h"

// Converts UTF-16 to codepage bytes by plugging two small steps into the shared conversion walk:
// one reads a character and advances the source index, the other measures the character or writes
// it. The size function adds up the bytes and the copy function stores them, so a caller sizes the
// buffer with the first and passes the same string and codepage to the second. Both check their
// pointers before the walk starts, so even an empty string needs a non-null pointer.
int yarrel_byte_stream_size_from_utf16(const kovra_wide_char_t *utf16_string,
                                       size_t utf16_string_size, int32_t codepage,
                                       size_t *byte_stream_size, tesk_error **error) {
    static constexpr char function[] = "yarrel_byte_stream_size_from_utf16";
    static constexpr yarrel_conversion_failures failures = {
        "%s: unable to copy Unicode character from UTF-16.",
        TESK_CONVERSION_ERROR_OUTPUT_FAILED,
        "%s: unable to unable to determine size of Unicode character in byte stream.",
        nullptr,
    };
    if (yarrel_internal_check_utf16_string(function, utf16_string, utf16_string_size, error) != 1 ||
        yarrel_internal_check_pointer(function, byte_stream_size, "%s: invalid byte stream size.",
                                      error) != 1) {
        return -1;
    }
    // The walk adds to this local count, so it has to start at 0, and the caller's
    // *byte_stream_size stays untouched when a character fails halfway through.
    size_t size = 0;
    const auto copy_from = [&](uint32_t *character, size_t *index, tesk_error **step_error) {
        return yarrel_unicode_character_copy_from_utf16(character, utf16_string, utf16_string_size,
                                                        index, step_error);
    };
    const auto size_to = [&](uint32_t character, size_t *character_size, tesk_error **step_error) {
        return yarrel_unicode_character_size_to_byte_stream(character, codepage, character_size,
                                                            step_error);
    };
    if (yarrel_internal_conversion_size(function, failures, utf16_string_size, copy_from, size_to,
                                        &size, error) != 1) {
        return -1;
    }
    *byte_stream_size = size;
    return 1;
}

// The number of bytes written is not reported, so the caller has to know it from the size
// function. A source size of 0 runs no step and returns 1 with the destination unchanged.
int yarrel_byte_stream_copy_from_utf16(uint8_t *byte_stream, size_t byte_stream_size,
                                       int32_t codepage, const kovra_wide_char_t *utf16_string,
                                       size_t utf16_string_size, tesk_error **error) {
    static constexpr char function[] = "yarrel_byte_stream_copy_from_utf16";
    // The null entry is the size-to message, which the copying walk never reads.
    static constexpr yarrel_conversion_failures failures = {
        "%s: unable to copy Unicode character from UTF-16 string.",
        TESK_CONVERSION_ERROR_OUTPUT_FAILED,
        nullptr,
        "%s: unable to copy Unicode character to byte stream.",
    };
    if (yarrel_internal_check_byte_stream(function, byte_stream, byte_stream_size, error) != 1 ||
        yarrel_internal_check_utf16_string(function, utf16_string, utf16_string_size, error) != 1) {
        return -1;
    }
    // Lives outside the step so that each character is written where the previous one ended; the
    // walk itself tracks only the source index.
    size_t byte_stream_index = 0;
    const auto copy_from = [&](uint32_t *character, size_t *index, tesk_error **step_error) {
        return yarrel_unicode_character_copy_from_utf16(character, utf16_string, utf16_string_size,
                                                        index, step_error);
    };
    const auto copy_to = [&](uint32_t character, tesk_error **step_error) {
        return yarrel_unicode_character_copy_to_byte_stream(
            character, byte_stream, byte_stream_size, &byte_stream_index, codepage, step_error);
    };
    return yarrel_internal_conversion_copy(function, failures, utf16_string_size, copy_from,
                                           copy_to, error);
}
