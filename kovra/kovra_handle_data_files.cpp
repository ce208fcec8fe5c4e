// SPDX-License-Identifier: MIT
// Opening the data files of an opened cue sheet, or adopting a caller's pool.
//
// Entry i of the data file IO pool is the IO handle of data file descriptor i.
// kovra_handle_find_data_file says where each data file is found; the
// descriptor keeps that path.
#include <kovra/access.h>

#include "kovra/kovra_audio_decoder.h"
#include "kovra/kovra_audio_format.h"
#include "kovra/kovra_data_file_area.h"
#include "kovra/kovra_data_file_descriptor.h"
#include "kovra/kovra_handle.h"
#include "kovra/kovra_handle_checks.h"
#include "kovra/kovra_handle_data_file_lookup.h"
#include "kovra/kovra_handle_data_files.h"
#include "kovra/kovra_handle_media_values.h"
#include "mossel/mossel_array.h"
#include "tesk/tesk_memory.h"
#include "vorrel/vorrel_file_io_handle.h"
#include "vorrel/vorrel_handle.h"
#include "vorrel/vorrel_pool.h"

namespace {

// Puts an audio decoder over *file when its content is encoded audio; refuses
// a format without a decoder. descriptor is null for a data file that the
// cue sheet does not name, which is read as stored.
int use_audio_decoder(vorrel_handle **file, kovra_data_file_descriptor *descriptor,
                      const kovra_wide_char_t *filename, bool *decoded, tesk_error **error) {
    static constexpr char function[] = "kovra_handle_open_data_file_wide";
    *decoded = false;
    if (descriptor == nullptr) return 1;
    descriptor->decoded_codec = 0;
    descriptor->decoded_samples = 0;
    kovra_audio_format format{};
    if (kovra_audio_format_of_file(*file, descriptor->type, &format, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_READ_FAILED,
                                "%s: unable to recognise data file: %ls.", function, filename);
    }
    if (format.kind == kovra_audio_format_kind::refused) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_UNSUPPORTED_VALUE,
                                "%s: unsupported %s data file: %ls - kovra has no decoder for "
                                "this format.",
                                function, format.name, filename);
    }
    if (format.kind == kovra_audio_format_kind::stored) return 1;
    vorrel_handle *decoder = nullptr;
    if (kovra_audio_decoder_initialize(&decoder, file, format.name, error) != 1) {
        return tesk_error_raise(
            error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_INITIALIZE_FAILED,
            "%s: unable to create the audio decoder of data file: %ls.", function, filename);
    }
    *file = decoder;
    *decoded = true;
    return 1;
}

} // namespace

int kovra_handle_open_data_files(kovra_handle_t *handle, kovra_error_t **error_out) {
    static constexpr char function[] = "kovra_handle_open_data_files";
    tesk_error **error = tesk_error_unwrap(error_out);
    if (kovra_handle_check_opened(handle, function, error) != 1) return -1;
    int32_t number_of_descriptors = 0;
    if (mossel_array_get_number_of_entries(handle->data_file_descriptors_array,
                                           &number_of_descriptors, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                "%s: unable to retrieve number of data file descriptors.",
                                function);
    }
    for (int32_t index = 0; index < number_of_descriptors; index++) {
        kovra_data_file_descriptor *descriptor = nullptr;
        if (mossel_array_get_entry_by_index(handle->data_file_descriptors_array, index, &descriptor,
                                            error) != 1) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                    "%s: unable to retrieve data file descriptor: %d.", function,
                                    index);
        }
        if (descriptor == nullptr) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                    TESK_RUNTIME_ERROR_VALUE_MISSING,
                                    "%s: missing data file descriptor: %d.", function, index);
        }
        if (descriptor->name == nullptr || descriptor->name_size == 0) {
            return tesk_error_raise(
                error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_VALUE_MISSING,
                "%s: invalid data file descriptor: %d - missing name.", function, index);
        }
        tesk_buffer<kovra_wide_char_t> path;
        if (kovra_handle_find_data_file(handle, descriptor, path, error) != 1) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                    "%s: unable to find data file: %d.", function, index);
        }
        // Kept, so that a caller asks where the data file was looked for.
        kovra_data_file_descriptor_set_path(descriptor, std::move(path));
        const kovra_wide_char_t *name = descriptor->path;
        if (kovra_handle_open_data_file_wide(handle, index, name, error) != 1) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_OPEN_FAILED,
                                    "%s: unable to open data file: %ls.", function, name);
        }
    }
    if (kovra_handle_locate_data_file_areas(handle, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                "%s: unable to locate the sectors of the data files.", function);
    }
    if (kovra_handle_set_media_values(handle, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_SET_FAILED,
                                "%s: unable to set media values.", function);
    }
    return 1;
}

int kovra_handle_open_data_file_wide(kovra_handle *handle, int32_t data_file_index,
                                     const kovra_wide_char_t *filename, tesk_error **error) {
    static constexpr char function[] = "kovra_handle_open_data_file_wide";
    if (kovra_handle_check_opened(handle, function, error) != 1) return -1;
    if (filename == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid filename.", function);
    }
    vorrel_handle *file = nullptr;
    if (vorrel_file_initialize(&file, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_INITIALIZE_FAILED,
                                "%s: unable to create file IO handle.", function);
    }
    size_t length = 0;
    while (filename[length] != 0)
        length++;
    int result = 1;
    kovra_data_file_descriptor *descriptor = nullptr;
    bool decoded = false;
    if (vorrel_file_set_name_wide(file, filename, length, error) != 1) {
        tesk_error_set(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_SET_FAILED,
                       "%s: unable to set filename in file IO handle.", function);
        result = -1;
    } else if (kovra_handle_find_data_file_descriptor(handle, data_file_index, &descriptor,
                                                      function, error) == -1 ||
               use_audio_decoder(&file, descriptor, filename, &decoded, error) != 1) {
        result = -1;
    } else if (kovra_handle_open_data_file_io_handle(handle, data_file_index, file, error) != 1) {
        tesk_error_set(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_OPEN_FAILED,
                       "%s: unable to open data file: %ls.", function, filename);
        result = -1;
    } else if (decoded) {
        // The pool owns the IO handle now; it stays alive while the handle is open.
        int codec = 0;
        if (kovra_audio_decoder_get_form(file, &codec, &descriptor->decoded_samples, error) != 1) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                    "%s: unable to retrieve the decoded form of data file: %ls.",
                                    function, filename);
        }
        descriptor->decoded_codec = codec;
    }
    // Once stored, the pool owns the IO handle.
    if (result != 1) vorrel_handle_free(&file, nullptr);
    return result;
}

// Makes sure a pool exists, opens the IO handle, and stores it last. Ownership passes only with
// that final step, so after any -1 the IO handle is still the caller's to free, as
// kovra_handle_open_data_file_wide does.
int kovra_handle_open_data_file_io_handle(kovra_handle *handle, int32_t data_file_index,
                                          vorrel_handle *file_io_handle, tesk_error **error) {
    static constexpr char function[] = "kovra_handle_open_data_file_io_handle";
    if (kovra_handle_check_opened(handle, function, error) != 1) return -1;
    if (file_io_handle == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid file IO handle.", function);
    }
    // Checked before the pool is created, so a refusal leaves the handle unchanged.
    if (kovra_handle_check_access_flags(handle->access_flags, function, error) != 1) return -1;
    // Only the first data file creates the pool; later calls find it and add their entry.
    if (handle->data_file_io_pool == nullptr) {
        int32_t number_of_descriptors = 0;
        if (mossel_array_get_number_of_entries(handle->data_file_descriptors_array,
                                               &number_of_descriptors, error) != 1) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                    "%s: unable to retrieve number of data file descriptors.",
                                    function);
        }
        // The pool gets one entry per descriptor at once, so a sheet with 3 data files can take
        // indexes 0 to 2 in whatever order they are opened. The limit of open handles comes from
        // the handle, where it may have been set long before.
        if (vorrel_pool_initialize(&handle->data_file_io_pool, number_of_descriptors,
                                   handle->maximum_number_of_open_handles, error) != 1) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                    TESK_RUNTIME_ERROR_INITIALIZE_FAILED,
                                    "%s: unable to create data file file IO pool.", function);
        }
        // Tells kovra_handle_close to close and free this pool rather than just forget it. Set
        // only after creation succeeded.
        handle->owns_data_file_io_pool = 1;
    }
    // The window holds bytes of the data files as they were.
    kovra_read_window_forget(&handle->read_window);
    // Opening comes before storing, so a file that cannot be opened never takes up a pool entry.
    if (vorrel_handle_open(file_io_handle, VORREL_ACCESS_FLAG_READ, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_OPEN_FAILED,
                                "%s: unable to open file IO handle.", function);
    }
    if (vorrel_pool_set_handle(handle->data_file_io_pool, data_file_index, file_io_handle,
                               VORREL_ACCESS_FLAG_READ, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_SET_FAILED,
                                "%s: unable to set file IO handle: %d in pool.", function,
                                data_file_index);
    }
    return 1;
}

// Stores the caller's pool in place of one built from filenames, then runs the same two closing
// steps as kovra_handle_open_data_files. Entry order is the caller's duty: entry i has to be the
// file of descriptor i. A pool with a different number of entries is not refused for that here,
// and kovra_handle_fit_layout then leaves the layout as parsed.
int kovra_handle_open_data_files_file_io_pool(kovra_handle_t *handle,
                                              struct vorrel_pool *file_io_pool,
                                              kovra_error_t **error_out) {
    static constexpr char function[] = "kovra_handle_open_data_files_file_io_pool";
    tesk_error **error = tesk_error_unwrap(error_out);
    if (kovra_handle_check_opened(handle, function, error) != 1) return -1;
    // This also covers a pool created by opening data files one by one; overwriting that pointer
    // would leak the pool and its open files.
    if (handle->data_file_io_pool != nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_VALUE_ALREADY_SET,
                                "%s: invalid handle - data file IO pool already exists.", function);
    }
    if (file_io_pool == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid file IO pool.", function);
    }
    // The ownership flag is deliberately not set, so closing the handle drops this pointer and
    // leaves the pool to the caller. If a step below fails, the pool stays attached until that
    // close.
    handle->data_file_io_pool = file_io_pool;
    kovra_read_window_forget(&handle->read_window);
    // As with files opened by name, the areas have to be known before the media values are
    // computed from them.
    if (kovra_handle_locate_data_file_areas(handle, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                "%s: unable to locate the sectors of the data files.", function);
    }
    if (kovra_handle_set_media_values(handle, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_SET_FAILED,
                                "%s: unable to set media values.", function);
    }
    return 1;
}

// Works with or without a pool and does not ask for an opened handle: the value is kept for the
// pool created later, and passed on at once to one that exists, a lent pool included.
int kovra_handle_set_maximum_number_of_open_handles(kovra_handle_t *handle,
                                                    int maximum_number_of_open_handles,
                                                    kovra_error_t **error_out) {
    static constexpr char function[] = "kovra_handle_set_maximum_number_of_open_handles";
    tesk_error **error = tesk_error_unwrap(error_out);
    if (handle == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid handle.", function);
    }
    // Refused here rather than only when a pool is created with it.
    if (maximum_number_of_open_handles < 0) {
        return tesk_error_raise(
            error, TESK_ERROR_DOMAIN_ARGUMENTS, TESK_ARGUMENT_ERROR_VALUE_LESS_THAN_ZERO,
            "%s: invalid maximum number of open handles value less than zero.", function);
    }
    // The pool is changed first, so when it refuses the limit the handle keeps its former value
    // and the two still agree.
    if (handle->data_file_io_pool != nullptr &&
        vorrel_pool_set_maximum_number_of_open_handles(
            handle->data_file_io_pool, maximum_number_of_open_handles, error) != 1) {
        return tesk_error_raise(
            error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_SET_FAILED,
            "%s: unable to set maximum number of open handles in data files IO handle.", function);
    }
    // Closing does not reset this field, so the limit also applies to pools created after the
    // handle is opened again.
    handle->maximum_number_of_open_handles = maximum_number_of_open_handles;
    return 1;
}
