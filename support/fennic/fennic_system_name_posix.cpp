// SPDX-License-Identifier: MIT
// UTF-8 system names from and to UTF-16 names on POSIX hosts. Only POSIX
// code belongs in this file.
#include "fennic/fennic_system_name.h"

#include "tesk/tesk_memory.h"
#include "yarrel/yarrel_utf16_string.h"
#include "yarrel/yarrel_utf8_string.h"

// Converts names between UTF-16 and UTF-8 in two passes: the first measures the output, the second
// fills a buffer of that size plus one unit for the terminator. The two directions mirror each
// other step by step. A local owner holds the buffer until the terminator is in place, so an error
// return leaves the caller's output parameters unwritten. Empty input skips both passes and gives
// a string that holds only the terminator.
int fennic_system_name_from_wide(const kovra_wide_char_t *name, size_t name_length,
                                 char **system_name, tesk_error **error) {
    static constexpr char function[] = "fennic_system_name_from_wide";
    // The characters are converted without the terminator, which is added
    // here: a conversion never consumes it as part of a surrogate pair.
    size_t size = 0;
    if (name_length > 0 &&
        yarrel_utf8_string_size_from_utf16(name, name_length, &size, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_CONVERSION, TESK_CONVERSION_ERROR_GENERIC,
                                "%s: unable to determine system name size.", function);
    }
    tesk_buffer<uint8_t> result(tesk_memory_allocate_array<uint8_t>(size + 1));
    if (result == nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_MEMORY, TESK_MEMORY_ERROR_INSUFFICIENT,
                                "%s: unable to create system name.", function);
    }
    // The copy is told the buffer holds size bytes, not size + 1, which keeps the last byte for
    // the terminator.
    if (size > 0 &&
        yarrel_utf8_string_copy_from_utf16(result.get(), size, name, name_length, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_CONVERSION, TESK_CONVERSION_ERROR_GENERIC,
                                "%s: unable to set system name.", function);
    }
    result.get()[size] = 0;
    *system_name = reinterpret_cast<char *>(result.release());
    return 1;
}

// Sizes here count UTF-16 units, not bytes. The three bytes 61 C3 A9 convert to two units, so
// three are allocated and *name_size becomes 3.
int fennic_system_name_to_wide(const char *system_name, size_t system_name_length,
                               kovra_wide_char_t **name, size_t *name_size, tesk_error **error) {
    static constexpr char function[] = "fennic_system_name_to_wide";
    const auto *bytes = reinterpret_cast<const uint8_t *>(system_name);
    size_t size = 0;
    if (system_name_length > 0 &&
        yarrel_utf16_string_size_from_utf8(bytes, system_name_length, &size, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_CONVERSION, TESK_CONVERSION_ERROR_GENERIC,
                                "%s: unable to determine name size.", function);
    }
    tesk_buffer<kovra_wide_char_t> result(tesk_memory_allocate_array<kovra_wide_char_t>(size + 1));
    if (result == nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_MEMORY, TESK_MEMORY_ERROR_INSUFFICIENT,
                                "%s: unable to create name.", function);
    }
    if (size > 0 && yarrel_utf16_string_copy_from_utf8(result.get(), size, bytes,
                                                       system_name_length, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_CONVERSION, TESK_CONVERSION_ERROR_GENERIC,
                                "%s: unable to set name.", function);
    }
    // Past this point nothing can fail, so *name and *name_size are set together or not at all.
    result.get()[size] = 0;
    *name = result.release();
    *name_size = size + 1;
    return 1;
}
