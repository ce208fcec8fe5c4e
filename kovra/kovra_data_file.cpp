// SPDX-License-Identifier: MIT
// Data files: the handle's data file descriptors as the caller sees them, and
// the data file objects that present one descriptor each.
#include "kovra/kovra_data_file.h"

#include <cstdint>

#include <kovra/definitions.h>

#include "kovra/kovra_record_owner.h"
#include "mossel/mossel_array.h"
#include "tesk/tesk_memory.h"

namespace {

using descriptor_owner =
    kovra_record_owner<kovra_data_file_descriptor, kovra_data_file_descriptor_free>;

// Tests the pointer alone and reads nothing from the handle, so a result of 1 says nothing about
// its fields. The function name is passed down so that the message names the public call the user
// made, not this helper.
int check_handle(const kovra_handle *handle, const char *function, tesk_error **error) {
    if (handle == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid handle.", function);
    }
    return 1;
}

// Guards the functions below that work on an existing data file. They follow data_file_descriptor
// without a further test, so this has to return 1 before they touch it.
int check_data_file(const kovra_data_file *data_file, const char *function, tesk_error **error) {
    if (data_file == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid data file.", function);
    }
    // A null descriptor is reported in the runtime domain, since the caller's pointer was good and
    // the object behind it is incomplete; a null data file above is an argument error.
    if (data_file->data_file_descriptor == nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_VALUE_MISSING,
                                "%s: invalid data file - missing data file descriptor.", function);
    }
    return 1;
}

// The narrow and wide appends differ only in the name's character type and
// the descriptor setter.
template <typename Character>
int append_data_file(kovra_handle *handle, const Character *name, size_t name_length, uint8_t type,
                     int (*set_name)(kovra_data_file_descriptor *, const Character *, size_t,
                                     tesk_error **),
                     const char *function, tesk_error **error) {
    // The arguments are checked before anything is allocated, so these early returns have nothing
    // to release and leave the array as it was. name_length is not examined here; it goes to the
    // setter as given.
    if (check_handle(handle, function, error) != 1) return -1;
    if (name == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid name.", function);
    }
    // KOVRA_FILE_TYPE_MP3 serves as the upper bound of the accepted types. The value is unsigned,
    // so there is no lower bound to test and 0 passes. A file type with a higher number would be
    // refused until this bound is moved.
    if (type > KOVRA_FILE_TYPE_MP3) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_UNSUPPORTED_VALUE,
                                "%s: unsupported type codepage.", function);
    }
    // Starts as null, the empty state for an output pointer that the initializer fills in.
    kovra_data_file_descriptor *created = nullptr;
    if (kovra_data_file_descriptor_initialize(&created, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_INITIALIZE_FAILED,
                                "%s: unable to create data file descriptor.", function);
    }
    // From here the owner frees the descriptor on an early return, so the two failure paths below
    // need no cleanup of their own.
    descriptor_owner descriptor(created);
    // The setter and the name share the template parameter Character, so pairing a narrow name
    // with the wide setter does not compile.
    if (set_name(descriptor.get(), name, name_length, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_SET_FAILED,
                                "%s: unable to set name in data file descriptor.", function);
    }
    // The descriptor is completed before it enters the array, so the handle does not come to hold
    // an entry with a name but no type.
    descriptor->type = type;
    // The append call reports the position of the new entry here. It is not passed on to the
    // caller.
    int32_t index = 0;
    if (mossel_array_append_entry(handle->data_file_descriptors_array, &index, descriptor.get(),
                                  error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_APPEND_FAILED,
                                "%s: unable to append data file descriptor.", function);
    }
    // The array holds the pointer now, so the owner has to let go of it. Without this step the
    // descriptor would be freed on return and the array left with a dangling entry; released
    // before the append, it would leak if the append failed.
    descriptor.release();
    return 1;
}

// Adds the data file's message to a failed name getter of the descriptor.
int forward_get(int result, const char *message, const char *function, tesk_error **error) {
    // The getter has already run as an argument of this call, so its own error is recorded first
    // and this message is added after it. Results other than 1, including 0, are treated as
    // failure.
    if (result != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                message, function);
    }
    return 1;
}

// Both texts are used as format strings with the function name as their one argument, so each must
// keep exactly one %s. The narrow and wide getters share them.
constexpr char name_size_failure[] = "%s: unable to retrieve data file descriptor name size.";
constexpr char name_failure[] = "%s: unable to retrieve data file descriptor name.";

template <typename Character>
int set_filename(kovra_data_file *data_file, const Character *filename, size_t filename_length,
                 int (*set_name)(kovra_data_file_descriptor *, const Character *, size_t,
                                 tesk_error **),
                 const char *function, tesk_error **error) {
    if (check_data_file(data_file, function, error) != 1) return -1;
    if (set_name(data_file->data_file_descriptor, filename, filename_length, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_SET_FAILED,
                                "%s: unable to set data file descriptor name.", function);
    }
    data_file->data_file_descriptor->name_set = 1;
    // Where the data file was looked for before counts no more.
    kovra_data_file_descriptor_set_path(data_file->data_file_descriptor, {});
    return 1;
}

} // namespace

// Creates an object that borrows both the handle and the descriptor: it stores the two pointers
// and takes over neither. It must therefore not be used after the descriptor is freed. The output
// pointer is written last, so it stays null on failure.
int kovra_data_file_initialize(kovra_data_file **data_file, kovra_handle *handle,
                               kovra_data_file_descriptor *data_file_descriptor,
                               tesk_error **error) {
    static constexpr char function[] = "kovra_data_file_initialize";
    if (data_file == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid data_file.", function);
    }
    // The caller must pass in a null pointer. Overwriting a set one would lose the object it
    // refers to, so that case is an error.
    if (*data_file != nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_VALUE_ALREADY_SET,
                                "%s: invalid data file value already set.", function);
    }
    if (check_handle(handle, function, error) != 1) return -1;
    if (data_file_descriptor == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid data file descriptor.", function);
    }
    kovra_data_file *created = tesk_memory_new<kovra_data_file>();
    if (created == nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_MEMORY, TESK_MEMORY_ERROR_INSUFFICIENT,
                                "%s: unable to create data file.", function);
    }
    created->handle = handle;
    created->data_file_descriptor = data_file_descriptor;
    *data_file = created;
    return 1;
}

// The count comes straight from the descriptor array, so each successful append raises it by one,
// whether or not data file objects were ever requested.
int kovra_handle_get_number_of_data_files(kovra_handle_t *handle, int32_t *number_of_data_files,
                                          kovra_error_t **error_out) {
    static constexpr char function[] = "kovra_handle_get_number_of_data_files";
    tesk_error **error = tesk_error_unwrap(error_out);
    if (check_handle(handle, function, error) != 1) return -1;
    if (mossel_array_get_number_of_entries(handle->data_file_descriptors_array,
                                           number_of_data_files, error) != 1) {
        return tesk_error_raise(
            error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
            "%s: unable to retrieve number of entries in data file descriptors array.", function);
    }
    return 1;
}

// Makes a new object on each successful call, even for an index asked for before; the caller
// releases each with kovra_data_file_free. The pointer passed in must be null, as
// kovra_data_file_initialize demands.
int kovra_handle_get_data_file(kovra_handle_t *handle, int32_t data_file_index,
                               kovra_data_file_t **data_file, kovra_error_t **error_out) {
    static constexpr char function[] = "kovra_handle_get_data_file";
    tesk_error **error = tesk_error_unwrap(error_out);
    if (check_handle(handle, function, error) != 1) return -1;
    kovra_data_file_descriptor *descriptor = nullptr;
    // The index is not tested here; the array lookup decides whether it is valid. The descriptor
    // it yields still belongs to the handle, so nothing is freed if the next step fails.
    if (mossel_array_get_entry_by_index(handle->data_file_descriptors_array, data_file_index,
                                        &descriptor, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                "%s: unable to retrieve data file descriptor: %d from array.",
                                function, data_file_index);
    }
    if (kovra_data_file_initialize(data_file, handle, descriptor, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_INITIALIZE_FAILED,
                                "%s: unable to create data file.", function);
    }
    return 1;
}

// Passing the narrow setter selects the char form of the shared template. The name is given with
// its length.
int kovra_handle_append_data_file(kovra_handle_t *handle, const char *name, size_t name_length,
                                  uint8_t type, kovra_error_t **error) {
    static constexpr char function[] = "kovra_handle_append_data_file";
    return append_data_file(handle, name, name_length, type, kovra_data_file_descriptor_set_name,
                            function, tesk_error_unwrap(error));
}

int kovra_handle_append_data_file_wide(kovra_handle_t *handle, const kovra_wide_char_t *name,
                                       size_t name_length, uint8_t type, kovra_error_t **error) {
    static constexpr char function[] = "kovra_handle_append_data_file_wide";
    return append_data_file(handle, name, name_length, type,
                            kovra_data_file_descriptor_set_name_wide, function,
                            tesk_error_unwrap(error));
}

// Deletes the data file object but makes no call to free its descriptor, which the handle's array
// still refers to. The caller's pointer is reset to null, so it can be passed to
// kovra_handle_get_data_file again.
int kovra_data_file_free(kovra_data_file_t **data_file, kovra_error_t **error) {
    static constexpr char function[] = "kovra_data_file_free";
    if (data_file == nullptr) {
        return tesk_error_raise(tesk_error_unwrap(error), TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_INVALID_VALUE, "%s: invalid data_file.",
                                function);
    }
    tesk_memory_delete(*data_file);
    *data_file = nullptr;
    return 1;
}

// The size belongs to the narrow form of the name. The wide form has its own size call, and the
// two sizes should not be interchanged when a buffer is allocated.
int kovra_data_file_get_filename_size(kovra_data_file_t *data_file, size_t *filename_size,
                                      kovra_error_t **error_out) {
    static constexpr char function[] = "kovra_data_file_get_filename_size";
    tesk_error **error = tesk_error_unwrap(error_out);
    if (check_data_file(data_file, function, error) != 1) return -1;
    return forward_get(kovra_data_file_descriptor_get_name_size(data_file->data_file_descriptor,
                                                                filename_size, error),
                       name_size_failure, function, error);
}

// Reads the name as it stands now. If it was changed after the size was fetched, even through
// another object for the same descriptor, that size may no longer fit.
int kovra_data_file_get_filename(kovra_data_file_t *data_file, char *filename, size_t filename_size,
                                 kovra_error_t **error_out) {
    static constexpr char function[] = "kovra_data_file_get_filename";
    tesk_error **error = tesk_error_unwrap(error_out);
    if (check_data_file(data_file, function, error) != 1) return -1;
    return forward_get(kovra_data_file_descriptor_get_name(data_file->data_file_descriptor,
                                                           filename, filename_size, error),
                       name_failure, function, error);
}

int kovra_data_file_set_filename(kovra_data_file_t *data_file, const char *filename,
                                 size_t filename_length, kovra_error_t **error) {
    static constexpr char function[] = "kovra_data_file_set_filename";
    return set_filename(data_file, filename, filename_length, kovra_data_file_descriptor_set_name,
                        function, tesk_error_unwrap(error));
}

int kovra_data_file_get_filename_size_wide(kovra_data_file_t *data_file, size_t *filename_size,
                                           kovra_error_t **error_out) {
    static constexpr char function[] = "kovra_data_file_get_filename_size_wide";
    tesk_error **error = tesk_error_unwrap(error_out);
    if (check_data_file(data_file, function, error) != 1) return -1;
    return forward_get(kovra_data_file_descriptor_get_name_size_wide(
                           data_file->data_file_descriptor, filename_size, error),
                       name_size_failure, function, error);
}

int kovra_data_file_get_filename_wide(kovra_data_file_t *data_file, kovra_wide_char_t *filename,
                                      size_t filename_size, kovra_error_t **error_out) {
    static constexpr char function[] = "kovra_data_file_get_filename_wide";
    tesk_error **error = tesk_error_unwrap(error_out);
    if (check_data_file(data_file, function, error) != 1) return -1;
    return forward_get(kovra_data_file_descriptor_get_name_wide(data_file->data_file_descriptor,
                                                                filename, filename_size, error),
                       name_failure, function, error);
}

int kovra_data_file_set_filename_wide(kovra_data_file_t *data_file,
                                      const kovra_wide_char_t *filename, size_t filename_length,
                                      kovra_error_t **error) {
    static constexpr char function[] = "kovra_data_file_set_filename_wide";
    return set_filename(data_file, filename, filename_length,
                        kovra_data_file_descriptor_set_name_wide, function,
                        tesk_error_unwrap(error));
}

// The type is the one stored by the append, which let through nothing above KOVRA_FILE_TYPE_MP3.
// It is read directly from the descriptor, so the output pointer has to be checked here.
int kovra_data_file_get_type(kovra_data_file_t *data_file, uint8_t *type,
                             kovra_error_t **error_out) {
    static constexpr char function[] = "kovra_data_file_get_type";
    tesk_error **error = tesk_error_unwrap(error_out);
    if (check_data_file(data_file, function, error) != 1) return -1;
    if (type == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid type.", function);
    }
    *type = data_file->data_file_descriptor->type;
    return 1;
}
