// SPDX-License-Identifier: MIT
// The exported getters of the path at which a data file is (or was) opened.
#include <cstring>

#include <kovra/opening.h>

#include "glent/glent_codepage.h"
#include "kovra/kovra_data_file.h"
#include "kovra/kovra_data_file_descriptor.h"
#include "kovra/kovra_handle.h"
#include "kovra/kovra_handle_data_file_lookup.h"
#include "tesk/tesk_memory.h"
#include "trevan/trevan_path.h"
#include "yarrel/yarrel_narrow_string.h"

namespace {

// The path of a descriptor's data file as a caller sees it, owned by the
// caller: where opening the data files looked for it, or before that where
// its first lookup would; the separator that the first lookup doubles after
// the cue sheet's directory is given once (the file is the same).
int data_file_path(kovra_handle *handle, const kovra_data_file_descriptor *descriptor,
                   tesk_buffer<kovra_wide_char_t> &path, size_t &path_size, const char *function,
                   tesk_error **error) {
    if (descriptor->path != nullptr) {
        size_t length = 0;
        while (descriptor->path[length] != 0)
            length++;
        path.reset(tesk_memory_allocate_array<kovra_wide_char_t>(length + 1));
        if (path == nullptr) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_MEMORY, TESK_MEMORY_ERROR_INSUFFICIENT,
                                    "%s: unable to create data file path.", function);
        }
        std::memcpy(path.get(), descriptor->path, (length + 1) * sizeof(kovra_wide_char_t));
    } else if (kovra_handle_first_data_file_path(handle, descriptor, path, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                "%s: unable to retrieve data file path.", function);
    }
    kovra_wide_char_t *text = path.get();
    size_t length = 0;
    while (text[length] != 0)
        length++;
    const size_t directory = handle->basename == nullptr ? 0 : handle->basename_size - 1;
    if (directory > 0 && length > directory && text[directory - 1] == TREVAN_PATH_SEPARATOR &&
        text[directory] == TREVAN_PATH_SEPARATOR &&
        std::memcmp(text, handle->basename, directory * sizeof(kovra_wide_char_t)) == 0) {
        std::memmove(text + directory, text + directory + 1,
                     (length - directory) * sizeof(kovra_wide_char_t));
        length--;
    }
    path_size = length + 1;
    return 1;
}

// Checks the arguments of a path getter (the data file object, then out, the
// caller's size or buffer, which out_message names), then makes the path of
// its data file, owned by the caller. Returns 1 or -1.
int checked_path(kovra_data_file *data_file, const void *out, const char *out_message,
                 tesk_buffer<kovra_wide_char_t> &path, size_t &path_size, const char *function,
                 tesk_error **error) {
    if (data_file == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid data file.", function);
    }
    if (data_file->handle == nullptr || data_file->data_file_descriptor == nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_VALUE_MISSING,
                                "%s: invalid data file - missing data file descriptor.", function);
    }
    if (data_file->data_file_descriptor->name == nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_VALUE_MISSING,
                                "%s: invalid data file descriptor - missing name.", function);
    }
    if (out == nullptr) return tesk_error_invalid_argument(error, out_message, function);
    return data_file_path(data_file->handle, data_file->data_file_descriptor, path, path_size,
                          function, error);
}

constexpr char invalid_size[] = "%s: invalid path size.";
constexpr char invalid_path[] = "%s: invalid path.";

// The narrow size of path under the library-wide codepage.
int narrow_size(const kovra_wide_char_t *path, size_t path_size, int32_t &codepage, size_t &size,
                const char *function, tesk_error **error) {
    if (glent_codepage_get(&codepage, error) != 1 ||
        yarrel_narrow_string_size_from_utf16(codepage, path, path_size, &size, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_CONVERSION, TESK_CONVERSION_ERROR_GENERIC,
                                "%s: unable to determine narrow data file path size.", function);
    }
    return 1;
}

int check_room(size_t needed, size_t path_size, const char *function, tesk_error **error) {
    if (path_size < needed) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_VALUE_TOO_SMALL, "%s: path too small.",
                                function);
    }
    return 1;
}

} // namespace

int kovra_data_file_get_path_size(kovra_data_file_t *data_file, size_t *path_size,
                                  kovra_error_t **error_out) {
    static constexpr char function[] = "kovra_data_file_get_path_size";
    tesk_error **error = tesk_error_unwrap(error_out);
    tesk_buffer<kovra_wide_char_t> path;
    size_t wide_size = 0;
    int32_t codepage = 0;
    if (checked_path(data_file, path_size, invalid_size, path, wide_size, function, error) != 1)
        return -1;
    return narrow_size(path.get(), wide_size, codepage, *path_size, function, error);
}

int kovra_data_file_get_path(kovra_data_file_t *data_file, char *path, size_t path_size,
                             kovra_error_t **error_out) {
    static constexpr char function[] = "kovra_data_file_get_path";
    tesk_error **error = tesk_error_unwrap(error_out);
    tesk_buffer<kovra_wide_char_t> wide;
    size_t wide_size = 0;
    if (checked_path(data_file, path, invalid_path, wide, wide_size, function, error) != 1)
        return -1;
    int32_t codepage = 0;
    size_t size = 0;
    if (narrow_size(wide.get(), wide_size, codepage, size, function, error) != 1) return -1;
    if (check_room(size, path_size, function, error) != 1) return -1;
    if (yarrel_narrow_string_copy_from_utf16(codepage, reinterpret_cast<uint8_t *>(path), size,
                                             wide.get(), wide_size, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_CONVERSION, TESK_CONVERSION_ERROR_GENERIC,
                                "%s: unable to set path.", function);
    }
    return 1;
}

int kovra_data_file_get_path_size_wide(kovra_data_file_t *data_file, size_t *path_size,
                                       kovra_error_t **error_out) {
    static constexpr char function[] = "kovra_data_file_get_path_size_wide";
    tesk_error **error = tesk_error_unwrap(error_out);
    tesk_buffer<kovra_wide_char_t> path;
    size_t wide_size = 0;
    if (checked_path(data_file, path_size, invalid_size, path, wide_size, function, error) != 1)
        return -1;
    *path_size = wide_size;
    return 1;
}

int kovra_data_file_get_path_wide(kovra_data_file_t *data_file, kovra_wide_char_t *path,
                                  size_t path_size, kovra_error_t **error_out) {
    static constexpr char function[] = "kovra_data_file_get_path_wide";
    tesk_error **error = tesk_error_unwrap(error_out);
    tesk_buffer<kovra_wide_char_t> wide;
    size_t wide_size = 0;
    if (checked_path(data_file, path, invalid_path, wide, wide_size, function, error) != 1)
        return -1;
    if (check_room(wide_size, path_size, function, error) != 1) return -1;
    std::memcpy(path, wide.get(), wide_size * sizeof(kovra_wide_char_t));
    return 1;
}
