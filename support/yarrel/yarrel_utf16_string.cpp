// SPDX-License-Identifier: MIT
// UTF-16 strings made from UTF-8 strings and from codepage byte streams.
#include "yarrel/yarrel_utf16_string.h"

#include "yarrel/yarrel_argument_checks.h"
#include "yarrel/yarrel_string_conversion.h"
#include "yarrel/yarrel_unicode_character.h"

namespace {

// Makes UTF-16 strings from UTF-8 strings or codepage byte streams, either measuring the units
// needed or writing them. The size and with_index functions wrap the single-character functions in
// lambdas and hand these to the shared conversion routines, together with the messages for each
// step that can fail. The plain copy functions start at index 0 and call the with_index ones. A
// terminator is added only for byte streams, and measuring and writing decide on it by the same
// test.
constexpr yarrel_conversion_failures from_utf8_failures = {
    "%s: unable to copy Unicode character from UTF-8.",
    TESK_CONVERSION_ERROR_INPUT_FAILED,
    "%s: unable to unable to determine size of Unicode character in UTF-16.",
    "%s: unable to copy Unicode character to UTF-16.",
};

// The entries are positional and must keep the order of the fields. Only the first message differs
// from the UTF-8 set, so that an error names the right source.
constexpr yarrel_conversion_failures from_byte_stream_failures = {
    "%s: unable to copy Unicode character from byte stream.",
    TESK_CONVERSION_ERROR_INPUT_FAILED,
    "%s: unable to unable to determine size of Unicode character in UTF-16.",
    "%s: unable to copy Unicode character to UTF-16.",
};

// A stream that does not end in a 0 byte gets a terminator in UTF-16.
bool needs_terminator(const uint8_t *byte_stream, size_t byte_stream_size) {
    // The size is tested first, as an empty stream has no last byte to read; it gets no terminator
    // either. The single byte 0x41 needs one, while 0x41 0x00 does not.
    return byte_stream_size > 0 && byte_stream[byte_stream_size - 1] != 0;
}

} // namespace

// Adds no unit for a terminator: unlike a byte stream, a UTF-8 string has to bring its own 0.
int yarrel_utf16_string_size_from_utf8(const uint8_t *utf8_string, size_t utf8_string_size,
                                       size_t *utf16_string_size, tesk_error **error) {
    static constexpr char function[] = "yarrel_utf16_string_size_from_utf8";
    if (yarrel_internal_check_utf8_string(function, utf8_string, utf8_string_size, error) != 1 ||
        yarrel_internal_check_pointer(function, utf16_string_size,
                                      "%s: invalid UTF-16 string size.", error) != 1) {
        return -1;
    }
    // Counting goes into a local, so the caller's size keeps its old value when the conversion
    // fails.
    size_t size = 0;
    // Fits the UTF-8 reader to the form that the conversion routine takes: the string and its size
    // are captured, while the character, index and error come from the routine. The captures are
    // references, so the lambda must not outlive this call.
    const auto copy_from = [&](uint32_t *character, size_t *index, tesk_error **step_error) {
        return yarrel_unicode_character_copy_from_utf8(character, utf8_string, utf8_string_size,
                                                       index, step_error);
    };
    // The UTF-16 size function can be passed without a lambda because it adds to a running total:
    // 0x41 and 0x1F600 raise it from 0 to 3.
    if (yarrel_internal_conversion_size(function, from_utf8_failures, utf8_string_size, copy_from,
                                        yarrel_unicode_character_size_to_utf16, &size,
                                        error) != 1) {
        return -1;
    }
    *utf16_string_size = size;
    return 1;
}

// The final index is dropped, so a caller that needs the number of units written must use the
// with_index function. A failure there is raised again with this function's name.
int yarrel_utf16_string_copy_from_utf8(kovra_wide_char_t *utf16_string, size_t utf16_string_size,
                                       const uint8_t *utf8_string, size_t utf8_string_size,
                                       tesk_error **error) {
    static constexpr char function[] = "yarrel_utf16_string_copy_from_utf8";
    size_t utf16_string_index = 0;
    if (yarrel_utf16_string_with_index_copy_from_utf8(utf16_string, utf16_string_size,
                                                      &utf16_string_index, utf8_string,
                                                      utf8_string_size, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_COPY_FAILED,
                                "%s: unable to copy UTF-8 string to UTF-16 string.", function);
    }
    return 1;
}

// Starts writing at *utf16_string_index and leaves it behind the last unit, so several calls can
// append to one buffer.
int yarrel_utf16_string_with_index_copy_from_utf8(kovra_wide_char_t *utf16_string,
                                                  size_t utf16_string_size,
                                                  size_t *utf16_string_index,
                                                  const uint8_t *utf8_string,
                                                  size_t utf8_string_size, tesk_error **error) {
    static constexpr char function[] = "yarrel_utf16_string_with_index_copy_from_utf8";
    if (yarrel_internal_check_utf16_string(function, utf16_string, utf16_string_size, error) != 1 ||
        yarrel_internal_check_pointer(function, utf16_string_index,
                                      "%s: invalid UTF-16 string index.", error) != 1 ||
        yarrel_internal_check_utf8_string(function, utf8_string, utf8_string_size, error) != 1) {
        return -1;
    }
    const auto copy_from = [&](uint32_t *character, size_t *index, tesk_error **step_error) {
        return yarrel_unicode_character_copy_from_utf8(character, utf8_string, utf8_string_size,
                                                       index, step_error);
    };
    // Hands on the caller's own index, which therefore moves with each character. If a later
    // character fails, the units already written and the advanced index remain; a caller that
    // wants to retry must restore the index itself.
    const auto copy_to = [&](uint32_t character, tesk_error **step_error) {
        return yarrel_unicode_character_copy_to_utf16(character, utf16_string, utf16_string_size,
                                                      utf16_string_index, step_error);
    };
    return yarrel_internal_conversion_copy(function, from_utf8_failures, utf8_string_size,
                                           copy_from, copy_to, error);
}

// The codepage is not checked here; an unsupported one is reported by the character function when
// a character is read.
int yarrel_utf16_string_size_from_byte_stream(const uint8_t *byte_stream, size_t byte_stream_size,
                                              int32_t codepage, size_t *utf16_string_size,
                                              tesk_error **error) {
    static constexpr char function[] = "yarrel_utf16_string_size_from_byte_stream";
    if (yarrel_internal_check_byte_stream(function, byte_stream, byte_stream_size, error) != 1 ||
        yarrel_internal_check_pointer(function, utf16_string_size,
                                      "%s: invalid UTF-16 string size.", error) != 1) {
        return -1;
    }
    // The terminator is counted up front and the characters are added to it: in ASCII, 0x41 0x42
    // gives 1 + 2 = 3, and 0x41 0x42 0x00 gives 0 + 3 = 3.
    size_t size = needs_terminator(byte_stream, byte_stream_size) ? 1 : 0;
    const auto copy_from = [&](uint32_t *character, size_t *index, tesk_error **step_error) {
        return yarrel_unicode_character_copy_from_byte_stream(
            character, byte_stream, byte_stream_size, index, codepage, step_error);
    };
    if (yarrel_internal_conversion_size(function, from_byte_stream_failures, byte_stream_size,
                                        copy_from, yarrel_unicode_character_size_to_utf16, &size,
                                        error) != 1) {
        return -1;
    }
    *utf16_string_size = size;
    return 1;
}

// utf16_string_size must include room for the terminator where one is added, as the size from
// yarrel_utf16_string_size_from_byte_stream does.
int yarrel_utf16_string_copy_from_byte_stream(kovra_wide_char_t *utf16_string,
                                              size_t utf16_string_size, const uint8_t *byte_stream,
                                              size_t byte_stream_size, int32_t codepage,
                                              tesk_error **error) {
    static constexpr char function[] = "yarrel_utf16_string_copy_from_byte_stream";
    size_t utf16_string_index = 0;
    if (yarrel_utf16_string_with_index_copy_from_byte_stream(
            utf16_string, utf16_string_size, &utf16_string_index, byte_stream, byte_stream_size,
            codepage, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_COPY_FAILED,
                                "%s: unable to copy byte stream to UTF-16 string.", function);
    }
    return 1;
}

// The index ends behind the terminator if one was added, so a second stream appended with the same
// index follows that 0 instead of continuing the text before it.
int yarrel_utf16_string_with_index_copy_from_byte_stream(
    kovra_wide_char_t *utf16_string, size_t utf16_string_size, size_t *utf16_string_index,
    const uint8_t *byte_stream, size_t byte_stream_size, int32_t codepage, tesk_error **error) {
    static constexpr char function[] = "yarrel_utf16_string_with_index_copy_from_byte_stream";
    if (yarrel_internal_check_utf16_string(function, utf16_string, utf16_string_size, error) != 1 ||
        yarrel_internal_check_pointer(function, utf16_string_index,
                                      "%s: invalid UTF-16 string index.", error) != 1 ||
        yarrel_internal_check_byte_stream(function, byte_stream, byte_stream_size, error) != 1) {
        return -1;
    }
    const auto copy_from = [&](uint32_t *character, size_t *index, tesk_error **step_error) {
        return yarrel_unicode_character_copy_from_byte_stream(
            character, byte_stream, byte_stream_size, index, codepage, step_error);
    };
    const auto copy_to = [&](uint32_t character, tesk_error **step_error) {
        return yarrel_unicode_character_copy_to_utf16(character, utf16_string, utf16_string_size,
                                                      utf16_string_index, step_error);
    };
    // The result cannot be returned directly as in the UTF-8 function, because the terminator must
    // wait until the characters have been written and the index is final.
    if (yarrel_internal_conversion_copy(function, from_byte_stream_failures, byte_stream_size,
                                        copy_from, copy_to, error) != 1) {
        return -1;
    }
    if (!needs_terminator(byte_stream, byte_stream_size)) return 1;
    // Text that fills the buffer exactly still fails here, after its characters are stored: from
    // index 0, two ASCII letters need a size of 3. The index then equals the size.
    if (*utf16_string_index >= utf16_string_size) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_VALUE_TOO_SMALL, "%s: UTF-16 string too small.",
                                function);
    }
    utf16_string[*utf16_string_index] = 0;
    *utf16_string_index += 1;
    return 1;
}
