// SPDX-License-Identifier: MIT
// UTF-8 strings made from UTF-16 strings.
#include "yarrel/yarrel_utf8_string.h"

#include "yarrel/yarrel_argument_checks.h"
#include "yarrel/yarrel_string_conversion.h"
#include "yarrel/yarrel_unicode_character.h"

namespace {

// The size and the copy functions read the source in the same way, so both pass this one set of
// messages. The %s in each takes the name of the public function that was called.
constexpr yarrel_conversion_failures from_utf16_failures = {
    "%s: unable to copy Unicode character from UTF-16.",
    TESK_CONVERSION_ERROR_INPUT_FAILED,
    "%s: unable to unable to determine size of Unicode character in UTF-8.",
    "%s: unable to copy Unicode character to UTF-8.",
};

} // namespace

int yarrel_utf8_string_size_from_utf16(const kovra_wide_char_t *utf16_string,
                                       size_t utf16_string_size, size_t *utf8_string_size,
                                       tesk_error **error) {
    static constexpr char function[] = "yarrel_utf8_string_size_from_utf16";
    // The checks run in order and stop at the first that fails, so a caller gets the error of one
    // bad argument. They come first because the conversion reads utf16_string.
    if (yarrel_internal_check_utf16_string(function, utf16_string, utf16_string_size, error) != 1 ||
        yarrel_internal_check_pointer(function, utf8_string_size, "%s: invalid UTF-8 string size.",
                                      error) != 1) {
        return -1;
    }
    // The total is gathered in a local and stored only after the whole string has converted, so a
    // failure part way leaves *utf8_string_size as it was.
    size_t size = 0;
    // Decodes one character at *index. The index is passed by pointer because a character takes
    // one unit or, as a surrogate pair, two: the units D83D DE00 are the single character U+1F600,
    // which needs 4 bytes in UTF-8.
    const auto copy_from = [&](uint32_t *character, size_t *index, tesk_error **step_error) {
        return yarrel_unicode_character_copy_from_utf16(character, utf16_string, utf16_string_size,
                                                        index, step_error);
    };
    if (yarrel_internal_conversion_size(function, from_utf16_failures, utf16_string_size, copy_from,
                                        yarrel_unicode_character_size_to_utf8, &size, error) != 1) {
        return -1;
    }
    *utf8_string_size = size;
    return 1;
}

int yarrel_utf8_string_copy_from_utf16(uint8_t *utf8_string, size_t utf8_string_size,
                                       const kovra_wide_char_t *utf16_string,
                                       size_t utf16_string_size, tesk_error **error) {
    static constexpr char function[] = "yarrel_utf8_string_copy_from_utf16";
    size_t utf8_string_index = 0;
    // Starting from a local index of 0 makes this the indexed copy at the start of the buffer. The
    // argument checks are left to that function, and the final index is dropped, so a caller that
    // needs the length written must use the indexed form.
    if (yarrel_utf8_string_with_index_copy_from_utf16(utf8_string, utf8_string_size,
                                                      &utf8_string_index, utf16_string,
                                                      utf16_string_size, error) != 1) {
        // The inner call has already set *error; this adds a message that names the outer
        // function.
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_COPY_FAILED,
                                "%s: unable to copy UTF-16 string to UTF-8 string.", function);
    }
    return 1;
}

// Works on the caller's index directly, so calls that share one index append one string after
// another. Nothing here restores the index when the conversion fails part way.
int yarrel_utf8_string_with_index_copy_from_utf16(uint8_t *utf8_string, size_t utf8_string_size,
                                                  size_t *utf8_string_index,
                                                  const kovra_wide_char_t *utf16_string,
                                                  size_t utf16_string_size, tesk_error **error) {
    static constexpr char function[] = "yarrel_utf8_string_with_index_copy_from_utf16";
    if (yarrel_internal_check_utf8_string(function, utf8_string, utf8_string_size, error) != 1 ||
        yarrel_internal_check_pointer(function, utf8_string_index,
                                      "%s: invalid UTF-8 string index.", error) != 1 ||
        yarrel_internal_check_utf16_string(function, utf16_string, utf16_string_size, error) != 1) {
        return -1;
    }
    const auto copy_from = [&](uint32_t *character, size_t *index, tesk_error **step_error) {
        return yarrel_unicode_character_copy_from_utf16(character, utf16_string, utf16_string_size,
                                                        index, step_error);
    };
    // Writes one character at *utf8_string_index. The full buffer size goes along, not the space
    // left, because the index counts from the start of the buffer.
    const auto copy_to = [&](uint32_t character, tesk_error **step_error) {
        return yarrel_unicode_character_copy_to_utf8(character, utf8_string, utf8_string_size,
                                                     utf8_string_index, step_error);
    };
    // There is no sizing pass first: characters are written as they are decoded, so a bad
    // character late in the source is found after the earlier ones are in the buffer.
    return yarrel_internal_conversion_copy(function, from_utf16_failures, utf16_string_size,
                                           copy_from, copy_to, error);
}
