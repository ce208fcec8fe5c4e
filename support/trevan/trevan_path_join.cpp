// SPDX-License-Identifier: MIT
// Joining a directory name and a file name. The separator is always inserted,
// whether or not the directory name already ends with one.
#include "trevan/trevan_path_join.h"

#include <cstdint>
#include <cstring>

#include "tesk/tesk_memory.h"
#include "trevan/trevan_path.h"

// The lengths exclude terminators and the names need none, since both are copied by length alone.
// The outputs are set only after the path is complete.
int trevan_path_join_wide(kovra_wide_char_t **path, size_t *path_size,
                          const kovra_wide_char_t *directory_name, size_t directory_name_length,
                          const kovra_wide_char_t *filename, size_t filename_length,
                          tesk_error **error) {
    static constexpr char function[] = "trevan_path_join_wide";
    constexpr size_t maximum_length = INT64_MAX;
    if (path == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid path.", function);
    }
    // A value already present is refused rather than overwritten, which would lose the caller's
    // only pointer to a block it may own.
    if (*path != nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_VALUE_ALREADY_SET,
                                "%s: invalid path value already set.", function);
    }
    if (path_size == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid path size.", function);
    }
    if (directory_name == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid directory name.", function);
    }
    // This check must precede the filename check: with the directory length at most INT64_MAX, the
    // subtraction from SIZE_MAX there cannot wrap around.
    if (directory_name_length > maximum_length) {
        return tesk_error_raise(
            error, TESK_ERROR_DOMAIN_ARGUMENTS, TESK_ARGUMENT_ERROR_VALUE_EXCEEDS_MAXIMUM,
            "%s: invalid directory name length value exceeds maximum.", function);
    }
    if (filename == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid filename.", function);
    }
    // The path's size, both lengths plus a separator and a terminator, must fit too.
    if (filename_length > maximum_length ||
        filename_length > SIZE_MAX - 2 - directory_name_length) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_VALUE_EXCEEDS_MAXIMUM,
                                "%s: invalid filename length value exceeds maximum.", function);
    }
    // For "var" and "a.txt" the size is 3 + 5 + 2 = 10: the separator goes to index 3, the
    // filename starts at 4 and the terminator lands at 9.
    const size_t size = directory_name_length + filename_length + 2;
    kovra_wide_char_t *joined = tesk_memory_allocate_array<kovra_wide_char_t>(size);
    // The array allocator also returns null when the size in bytes would overflow, so such a
    // length is reported here as insufficient memory.
    if (joined == nullptr) {
        *path_size = 0;
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_MEMORY, TESK_MEMORY_ERROR_INSUFFICIENT,
                                "%s: unable to create path.", function);
    }
    std::memcpy(joined, directory_name, directory_name_length * sizeof(kovra_wide_char_t));
    joined[directory_name_length] = TREVAN_PATH_SEPARATOR;
    // Starts one past the separator, so an empty filename copies nothing and the result ends with
    // the separator.
    std::memcpy(joined + directory_name_length + 1, filename,
                filename_length * sizeof(kovra_wide_char_t));
    joined[size - 1] = 0;
    *path = joined;
    *path_size = size;
    return 1;
}
