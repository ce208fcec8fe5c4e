// SPDX-License-Identifier: MIT
// Conversions of the library's narrow strings, by codepage.
#include "yarrel/yarrel_narrow_string.h"

#include "tesk/tesk_memory.h"
#include "yarrel/yarrel_byte_stream.h"
#include "yarrel/yarrel_utf16_string.h"
#include "yarrel/yarrel_utf8_string.h"

// Converts between UTF-16 and narrow strings, choosing on each call between the UTF-8 functions,
// for codepage 0, and the byte stream functions, which receive any other codepage. The size and
// copy functions only choose and forward, so their results and errors are those of the function
// they call. The create function chains a size and a copy from narrow to UTF-16, allocates between
// them and makes sure that the result ends in a terminator.
int yarrel_utf16_string_size_from_narrow(int32_t codepage, const uint8_t *narrow,
                                         size_t narrow_size, size_t *utf16_size,
                                         tesk_error **error) {
    if (codepage == YARREL_NARROW_UTF8) {
        return yarrel_utf16_string_size_from_utf8(narrow, narrow_size, utf16_size, error);
    }
    return yarrel_utf16_string_size_from_byte_stream(narrow, narrow_size, codepage, utf16_size,
                                                     error);
}

int yarrel_utf16_string_copy_from_narrow(int32_t codepage, kovra_wide_char_t *utf16,
                                         size_t utf16_size, const uint8_t *narrow,
                                         size_t narrow_size, tesk_error **error) {
    if (codepage == YARREL_NARROW_UTF8) {
        return yarrel_utf16_string_copy_from_utf8(utf16, utf16_size, narrow, narrow_size, error);
    }
    return yarrel_utf16_string_copy_from_byte_stream(utf16, utf16_size, narrow, narrow_size,
                                                     codepage, error);
}

// With a codepage other than 0 no terminator is added, so the source size must include one if the
// narrow string needs it.
int yarrel_narrow_string_size_from_utf16(int32_t codepage, const kovra_wide_char_t *utf16,
                                         size_t utf16_size, size_t *narrow_size,
                                         tesk_error **error) {
    if (codepage == YARREL_NARROW_UTF8) {
        return yarrel_utf8_string_size_from_utf16(utf16, utf16_size, narrow_size, error);
    }
    return yarrel_byte_stream_size_from_utf16(utf16, utf16_size, codepage, narrow_size, error);
}

// The codepage must be the one given to the size call, since sizes differ between encodings:
// U+AC00 takes 3 bytes in UTF-8 but 2 in codepage 949.
int yarrel_narrow_string_copy_from_utf16(int32_t codepage, uint8_t *narrow, size_t narrow_size,
                                         const kovra_wide_char_t *utf16, size_t utf16_size,
                                         tesk_error **error) {
    if (codepage == YARREL_NARROW_UTF8) {
        return yarrel_utf8_string_copy_from_utf16(narrow, narrow_size, utf16, utf16_size, error);
    }
    return yarrel_byte_stream_copy_from_utf16(narrow, narrow_size, codepage, utf16, utf16_size,
                                              error);
}

int yarrel_utf16_string_create_from_narrow(const char *function,
                                           const yarrel_narrow_conversion_messages &messages,
                                           int32_t codepage, const uint8_t *narrow,
                                           size_t narrow_length, kovra_wide_char_t **utf16,
                                           size_t *utf16_size, tesk_error **error) {
    size_t converted_size = 0;
    // An empty input skips both conversions, so narrow may then be null. The result is a lone
    // terminator and *utf16_size is 1.
    if (narrow_length != 0 && yarrel_utf16_string_size_from_narrow(codepage, narrow, narrow_length,
                                                                   &converted_size, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_CONVERSION, TESK_CONVERSION_ERROR_GENERIC,
                                messages.size_failed, function);
    }
    // A byte stream conversion terminates the result itself; one more unit of
    // room covers UTF-8, whose conversion adds nothing.
    tesk_buffer<kovra_wide_char_t> converted(
        tesk_memory_allocate_array<kovra_wide_char_t>(converted_size + 1));
    if (converted == nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_MEMORY, TESK_MEMORY_ERROR_INSUFFICIENT,
                                messages.allocation_failed, function);
    }
    // The copy is told the measured size without the extra unit, which stays free for the
    // terminator.
    if (converted_size != 0 &&
        yarrel_utf16_string_copy_from_narrow(codepage, converted.get(), converted_size, narrow,
                                             narrow_length, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_CONVERSION, TESK_CONVERSION_ERROR_GENERIC,
                                messages.copy_failed, function);
    }
    size_t size = converted_size;
    // The size test comes first because size - 1 would wrap on an empty result. UTF-8 input of two
    // letters measures 2 and gets a 0 at index 2, making 3; a result that already ends in 0 keeps
    // its size. The caller's outputs are written only after this, so a failed step leaves them as
    // they were.
    if (size == 0 || converted.get()[size - 1] != 0) converted.get()[size++] = 0;
    *utf16 = converted.release();
    *utf16_size = size;
    return 1;
}
