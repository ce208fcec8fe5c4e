// SPDX-License-Identifier: MIT
// The file IO handle and the IO handles made over it.
#include "vorrel/vorrel_file_io_handle.h"

#include <cstring>

#include "fennic/fennic_file.h"
#include "glent/glent_codepage.h"
#include "tesk/tesk_error.h"
#include "tesk/tesk_memory.h"
#include "trevan/trevan_path.h"
#include "vorrel/vorrel_handle.h"
#include "yarrel/yarrel_narrow_string.h"

namespace {

// Upper bound for name lengths and for the byte size of a stored name. Where size_t has 32 bits
// the cast keeps the low 32 bits and gives the largest size_t, so the bound then equals the type's
// own limit.
constexpr size_t maximum_size = static_cast<size_t>(INT64_MAX);

// The weakest precondition: the record exists, named or not. Callers compare the result with 1 and
// pass a failure on as -1, with the error already set here under their own function name.
int check_record(const char *function, const vorrel_file_io_handle *file_io_handle,
                 tesk_error **error) {
    if (file_io_handle == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid file IO handle.", function);
    }
    return 1;
}

// The record and its name, refusing a record without one with domain/code.
int check_named_record(const char *function, const vorrel_file_io_handle *file_io_handle,
                       int32_t domain, int32_t code, tesk_error **error) {
    // The record has to be tested before its name is read. This check reports its own error, so
    // domain and code apply to a missing name alone.
    if (check_record(function, file_io_handle, error) != 1) return -1;
    if (file_io_handle->name == nullptr) {
        return tesk_error_raise(error, domain, code, "%s: invalid file IO handle - missing name.",
                                function);
    }
    return 1;
}

// The variant for open, close, read, write and seek, which report a missing name as a runtime
// error. The existence and size queries call check_named_record themselves, because they report it
// as an argument error.
int check_named(const char *function, const vorrel_file_io_handle *file_io_handle,
                tesk_error **error) {
    return check_named_record(function, file_io_handle, TESK_ERROR_DOMAIN_RUNTIME,
                              TESK_RUNTIME_ERROR_VALUE_MISSING, error);
}

void release_name(vorrel_file_io_handle *file_io_handle) {
    tesk_memory_free(file_io_handle->name);
    file_io_handle->name = nullptr;
    file_io_handle->name_size = 0;
    // Another name is another file.
    file_io_handle->has_identity = 0;
}

// The checks shared by both name setters, and the release of the old name.
int prepare_name(const char *function, vorrel_file_io_handle *file_io_handle, const void *name,
                 size_t name_length, tesk_error **error) {
    // All argument checks come before the old name is touched, so a call refused for its arguments
    // leaves the record as it was.
    if (check_record(function, file_io_handle, error) != 1) return -1;
    if (name == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid name.", function);
    }
    if (name_length == 0) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_VALUE_ZERO_OR_LESS,
                                "%s: invalid name length is zero.", function);
    }
    // The bound itself is refused as well, which leaves room for the terminator: name_length + 1
    // can then neither wrap to 0 nor go past maximum_size.
    if (name_length >= maximum_size) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_VALUE_EXCEEDS_MAXIMUM,
                                "%s: invalid name length value exceeds maximum.", function);
    }
    // A record without a name takes its first one without asking the file. Only a replacement
    // needs the file to be closed, because the name is what later calls open, look up and print in
    // their errors.
    if (file_io_handle->name != nullptr) {
        const int is_open = fennic_file_is_open(file_io_handle->file, error);
        if (is_open == -1) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                    TESK_RUNTIME_ERROR_VALUE_ALREADY_SET,
                                    "%s: unable to determine if file is open.", function);
        }
        if (is_open == 1) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                    TESK_RUNTIME_ERROR_VALUE_ALREADY_SET,
                                    "%s: unable to set name when file is open.", function);
        }
        // From here on the record is unnamed until the setter stores the new name. If conversion
        // or allocation fails after this point, the record stays unnamed and open, read and the
        // like refuse it. It also means that the caller's name must not point into the record's
        // own name, which is gone before the new one is copied.
        release_name(file_io_handle);
    }
    return 1;
}

// Tells whether a name of name_size characters, terminator included, takes more than maximum_size
// bytes. Dividing the bound avoids a product that could wrap: with 4-byte characters and a bound
// of 2^63 - 1, the largest count accepted is 2^61 - 1, while 2^61 characters would need 2^63 bytes
// and are refused.
bool name_size_exceeds_maximum(size_t name_size) {
    return name_size > maximum_size || name_size > maximum_size / sizeof(kovra_wide_char_t);
}

// Converts the first name_length bytes of a narrow name, in the library-wide
// codepage, into a new terminated wide string of *wide_size characters. The
// byte after the name is never read.
int narrow_name_to_wide(const char *function, const char *name, size_t name_length,
                        tesk_buffer<kovra_wide_char_t> &wide, size_t *wide_size,
                        tesk_error **error) {
    static constexpr yarrel_narrow_conversion_messages messages = {
        "%s: unable to determine name size.", "%s: unable to create name.",
        "%s: unable to set name."};
    // The codepage is read anew for each conversion, so a change of the library-wide setting
    // affects names set afterwards and leaves stored names alone, as those are already wide.
    int32_t codepage = 0;
    if (glent_codepage_get(&codepage, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                "%s: unable to retrieve codepage.", function);
    }
    kovra_wide_char_t *converted = nullptr;
    size_t size = 0;
    if (yarrel_utf16_string_create_from_narrow(function, messages, codepage,
                                               reinterpret_cast<const uint8_t *>(name), name_length,
                                               &converted, &size, error) != 1) {
        // No further error is raised here: the converter was given the function name and the
        // messages above to word its own.
        return -1;
    }
    // The buffer takes ownership before the size test, so the converted string is freed on each
    // path that does not hand it on.
    wide.reset(converted);
    if (name_size_exceeds_maximum(size)) {
        // Drops the string at once, so that on failure the caller's buffer is empty and *wide_size
        // keeps the value it had.
        wide.reset();
        return tesk_error_raise(
            error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_VALUE_EXCEEDS_MAXIMUM,
            "%s: invalid file IO handle - name size value exceeds maximum.", function);
    }
    *wide_size = size;
    return 1;
}

// The table of an IO handle over a file IO handle.
vorrel_file_io_handle *record_of(void *io_handle) {
    // An unchecked cast: the pointer must be null or come from a handle made over a
    // vorrel_file_io_handle. Null stays null and is caught by the check of the function it is
    // passed to.
    return static_cast<vorrel_file_io_handle *>(io_handle);
}

// A null address goes on to the record's own check.
int table_free(void **io_handle, tesk_error **error) {
    if (io_handle == nullptr) return vorrel_file_io_handle_free(nullptr, error);
    // The record goes through a local of its real type, because the address of a void pointer
    // can't be used as the address of a record pointer. The local is written back even on failure:
    // the free function nulls it before it releases anything, so the caller is not left with a
    // dangling pointer.
    vorrel_file_io_handle *record = record_of(*io_handle);
    const int result = vorrel_file_io_handle_free(&record, error);
    *io_handle = record;
    return result;
}
// Uses the same local and write-back as table_free. An existing *destination is passed in, so the
// record's clone function can refuse to overwrite it, and a null source leaves *destination null
// with a result of 1.
int table_clone(void **destination, void *source, tesk_error **error) {
    if (destination == nullptr) {
        return vorrel_file_io_handle_clone(nullptr, record_of(source), error);
    }
    vorrel_file_io_handle *record = record_of(*destination);
    const int result = vorrel_file_io_handle_clone(&record, record_of(source), error);
    *destination = record;
    return result;
}
// This entry and those below only restore the record's type. Null checks, name checks and error
// texts are left to the vorrel_file_ functions, so a call through the table and a direct call
// behave alike.
int table_open(void *io_handle, int access_flags, tesk_error **error) {
    return vorrel_file_open(record_of(io_handle), access_flags, error);
}
// Keeps the result of vorrel_file_close, which is 0 on success and not 1 as for opening.
int table_close(void *io_handle, tesk_error **error) {
    return vorrel_file_close(record_of(io_handle), error);
}
ssize_t table_read(void *io_handle, uint8_t *buffer, size_t size, tesk_error **error) {
    return vorrel_file_read(record_of(io_handle), buffer, size, error);
}
ssize_t table_write(void *io_handle, const uint8_t *buffer, size_t size, tesk_error **error) {
    return vorrel_file_write(record_of(io_handle), buffer, size, error);
}
int64_t table_seek_offset(void *io_handle, int64_t offset, int whence, tesk_error **error) {
    return vorrel_file_seek_offset(record_of(io_handle), offset, whence, error);
}
int table_exists(void *io_handle, tesk_error **error) {
    return vorrel_file_exists(record_of(io_handle), error);
}
int table_is_open(void *io_handle, tesk_error **error) {
    return vorrel_file_is_open(record_of(io_handle), error);
}
int table_get_size(void *io_handle, uint64_t *size, tesk_error **error) {
    return vorrel_file_get_size(record_of(io_handle), size, error);
}

// Resolves name to its full path and sets it as the file IO handle's name.
int set_full_path_name(const char *function, vorrel_handle *handle, const kovra_wide_char_t *name,
                       size_t name_length, tesk_error **error) {
    // Has to come before the path is resolved, as vorrel_file_set_name relies on this refusal when
    // it is given no handle. The handle must be one made over a file IO handle, since its
    // io_handle is cast without a check.
    if (handle == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid handle.", function);
    }
    kovra_wide_char_t *full_path = nullptr;
    size_t full_path_size = 0;
    if (trevan_path_get_full_path_wide(name, name_length, &full_path, &full_path_size, error) !=
        1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_SET_FAILED,
                                "%s: unable to determine full path.", function);
    }
    // The setter below makes its own copy, so the resolved path is freed here whether or not
    // setting the name succeeds.
    tesk_buffer<kovra_wide_char_t> owned(full_path);
    // The resolved size counts the terminator and the setter expects a length without it: a full
    // path of 10 characters comes back with size 11 and is passed on as 10.
    if (vorrel_file_io_handle_set_name_wide(record_of(handle->io_handle), full_path,
                                            full_path_size - 1, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_SET_FAILED,
                                "%s: unable to set name.", function);
    }
    return 1;
}

// Remembers the file that the first read-only open found, and refuses one
// that a later open finds in its place.
int check_identity(const char *function, vorrel_file_io_handle *file_io_handle,
                   tesk_error **error) {
    fennic_file_identity identity = {};
    uint64_t size = 0;
    if (fennic_file_get_identity(file_io_handle->file, &identity, error) != 1 ||
        fennic_file_get_size(file_io_handle->file, &size, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                "%s: unable to identify file: %ls.", function,
                                file_io_handle->name);
    }
    if (file_io_handle->has_identity == 0) {
        file_io_handle->has_identity = 1;
        file_io_handle->volume = identity.volume;
        file_io_handle->file_index = identity.index;
        file_io_handle->size = size;
        return 1;
    }
    if (identity.volume != file_io_handle->volume || identity.index != file_io_handle->file_index ||
        size != file_io_handle->size) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_FILE_CHANGED,
                                "%s: data file %ls changed while the image was open.", function,
                                file_io_handle->name);
    }
    return 1;
}

} // namespace

// Makes an unnamed record with a fresh file object. *file_io_handle must be null on entry, which
// keeps an existing record from being overwritten and leaked.
int vorrel_file_io_handle_initialize(vorrel_file_io_handle **file_io_handle, tesk_error **error) {
    static constexpr char function[] = "vorrel_file_io_handle_initialize";
    if (file_io_handle == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid file IO handle.", function);
    }
    if (*file_io_handle != nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_VALUE_ALREADY_SET,
                                "%s: invalid file IO handle value already set.", function);
    }
    // The owner frees the record if the file object can't be created. The caller's pointer is set
    // only as the last step, so it stays null on failure.
    tesk_owner<vorrel_file_io_handle> record(tesk_memory_new<vorrel_file_io_handle>());
    if (record == nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_MEMORY, TESK_MEMORY_ERROR_INSUFFICIENT,
                                "%s: unable to create file IO handle.", function);
    }
    if (fennic_file_initialize(&record->file, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_INITIALIZE_FAILED, "%s: unable to create file.",
                                function);
    }
    *file_io_handle = record.release();
    return 1;
}

// Releases the name, the file object and the record. Freeing a null record succeeds, so cleanup
// code can call this without a test, and a second call through the same pointer does nothing.
int vorrel_file_io_handle_free(vorrel_file_io_handle **file_io_handle, tesk_error **error) {
    static constexpr char function[] = "vorrel_file_io_handle_free";
    if (file_io_handle == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid file IO handle.", function);
    }
    if (*file_io_handle == nullptr) return 1;
    // The owner takes the record and the caller's pointer is cleared before anything can fail. The
    // record's memory is therefore released even when freeing the file object returns -1, and a
    // caller must not try again with a saved copy of the pointer.
    tesk_owner<vorrel_file_io_handle> record(*file_io_handle);
    *file_io_handle = nullptr;
    release_name(record.get());
    if (fennic_file_free(&record->file, error) != 1) {
        tesk_error_set(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_FINALIZE_FAILED,
                       "%s: unable to free file.", function);
        return -1;
    }
    return 1;
}

// Copies what names the file, not its state: the clone gets a file object of its own that has not
// been opened, and the source's access flags are not carried over. It must be opened separately
// before it is read or written.
int vorrel_file_io_handle_clone(vorrel_file_io_handle **destination_file_io_handle,
                                vorrel_file_io_handle *source_file_io_handle, tesk_error **error) {
    static constexpr char function[] = "vorrel_file_io_handle_clone";
    if (destination_file_io_handle == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid destination file IO handle.",
                                           function);
    }
    if (*destination_file_io_handle != nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_VALUE_ALREADY_SET,
                                "%s: destination file IO handle already set.", function);
    }
    // Cloning nothing counts as success and leaves the destination null, so a caller has to test
    // the pointer as well as the result.
    if (source_file_io_handle == nullptr) return 1;
    vorrel_file_io_handle *created = nullptr;
    if (vorrel_file_io_handle_initialize(&created, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_INITIALIZE_FAILED,
                                "%s: unable to create file IO handle.", function);
    }
    // A plain release of the memory would lose the file object and the name, so the failure paths
    // below go through the record's own free function. It gets no error object, which leaves the
    // error of the failed clone in place.
    struct record_deleter {
        void operator()(vorrel_file_io_handle *record) const {
            vorrel_file_io_handle_free(&record, nullptr);
        }
    };
    std::unique_ptr<vorrel_file_io_handle, record_deleter> destination(created);
    // The stored size already counts the terminator, so no character is added for the copy. A
    // source without a name gives a clone without one.
    const size_t name_size = source_file_io_handle->name_size;
    if (source_file_io_handle->name != nullptr && name_size > 0) {
        // Tested before the allocation and the copy, whose byte counts multiply name_size by the
        // character size.
        if (name_size_exceeds_maximum(name_size)) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                    TESK_RUNTIME_ERROR_VALUE_EXCEEDS_MAXIMUM,
                                    "%s: invalid source file IO handle - name size value "
                                    "exceeds maximum.",
                                    function);
        }
        destination->name = tesk_memory_allocate_array<kovra_wide_char_t>(name_size);
        if (destination->name == nullptr) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_MEMORY, TESK_MEMORY_ERROR_INSUFFICIENT,
                                    "%s: unable to create name.", function);
        }
        std::memcpy(destination->name, source_file_io_handle->name,
                    name_size * sizeof(kovra_wide_char_t));
        // Ends the copy even if the source's last character is not zero. The index can't wrap,
        // since name_size is above 0 in this branch.
        destination->name[name_size - 1] = 0;
        // The size is set only once the name is in place, which keeps the two consistent if the
        // allocation above fails.
        destination->name_size = name_size;
    }
    *destination_file_io_handle = destination.release();
    return 1;
}

// Stores the name as given, converted to wide characters but not made a full path.
// vorrel_file_set_name is the call that resolves it against the current directory.
int vorrel_file_io_handle_set_name(vorrel_file_io_handle *file_io_handle, const char *name,
                                   size_t name_length, tesk_error **error) {
    static constexpr char function[] = "vorrel_file_io_handle_set_name";
    if (prepare_name(function, file_io_handle, name, name_length, error) != 1) return -1;
    tesk_buffer<kovra_wide_char_t> converted;
    size_t name_size = 0;
    if (narrow_name_to_wide(function, name, name_length, converted, &name_size, error) != 1) {
        return -1;
    }
    // The record takes over the converted string without another copy. Its size counts the
    // terminator: a name of three ASCII letters is stored with size 4.
    file_io_handle->name = converted.release();
    file_io_handle->name_size = name_size;
    return 1;
}

// Copies the name, so the caller keeps its own string and need not terminate it: only name_length
// characters are read.
int vorrel_file_io_handle_set_name_wide(vorrel_file_io_handle *file_io_handle,
                                        const kovra_wide_char_t *name, size_t name_length,
                                        tesk_error **error) {
    static constexpr char function[] = "vorrel_file_io_handle_set_name_wide";
    if (prepare_name(function, file_io_handle, name, name_length, error) != 1) return -1;
    // Can't wrap, because prepare_name has refused lengths from maximum_size up. The test that
    // follows concerns the size in bytes.
    const size_t name_size = name_length + 1;
    if (name_size_exceeds_maximum(name_size)) {
        return tesk_error_raise(
            error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_VALUE_EXCEEDS_MAXIMUM,
            "%s: invalid file IO handle - name size value exceeds maximum.", function);
    }
    auto *copy = tesk_memory_allocate_array<kovra_wide_char_t>(name_size);
    if (copy == nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_MEMORY, TESK_MEMORY_ERROR_INSUFFICIENT,
                                "%s: unable to create name.", function);
    }
    std::memcpy(copy, name, name_length * sizeof(kovra_wide_char_t));
    // The terminator is needed because the name is later opened, looked up and printed with %ls
    // without its length.
    copy[name_length] = 0;
    file_io_handle->name = copy;
    file_io_handle->name_size = name_size;
    return 1;
}

int vorrel_file_open(vorrel_file_io_handle *file_io_handle, int access_flags, tesk_error **error) {
    static constexpr char function[] = "vorrel_file_open";
    if (check_named(function, file_io_handle, error) != 1) return -1;
    if (fennic_file_open_wide(file_io_handle->file, file_io_handle->name, access_flags, error) !=
        1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_OPEN_FAILED,
                                "%s: unable to open file: %ls.", function, file_io_handle->name);
    }
    if ((access_flags & VORREL_ACCESS_FLAG_WRITE) != 0) {
        file_io_handle->has_identity = 0;
    } else if (check_identity(function, file_io_handle, error) != 1) {
        fennic_file_close(file_io_handle->file, nullptr);
        return -1;
    }
    file_io_handle->access_flags = access_flags;
    return 1;
}

// Returns 0 on success and -1 on failure, unlike the functions here that return 1. If closing
// fails, the access flags are kept.
int vorrel_file_close(vorrel_file_io_handle *file_io_handle, tesk_error **error) {
    static constexpr char function[] = "vorrel_file_close";
    if (check_named(function, file_io_handle, error) != 1) return -1;
    if (fennic_file_close(file_io_handle->file, error) != 0) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_OPEN_FAILED,
                                "%s: unable to close file: %ls.", function, file_io_handle->name);
    }
    file_io_handle->access_flags = 0;
    return 0;
}

// Returns the count of bytes read, which is passed on as it comes: a count below size is neither
// retried nor treated as an error, so the caller has to handle it.
ssize_t vorrel_file_read(vorrel_file_io_handle *file_io_handle, uint8_t *buffer, size_t size,
                         tesk_error **error) {
    static constexpr char function[] = "vorrel_file_read";
    if (check_named(function, file_io_handle, error) != 1) return -1;
    const ssize_t count = fennic_file_read_buffer(file_io_handle->file, buffer, size, error);
    if (count < 0) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_READ_FAILED,
                                "%s: unable to read from file: %ls.", function,
                                file_io_handle->name);
    }
    return count;
}

// As with reading, a count from 0 up goes back unchanged and only a negative one becomes an error.
// A caller that needs the whole buffer written has to compare the count with size.
ssize_t vorrel_file_write(vorrel_file_io_handle *file_io_handle, const uint8_t *buffer, size_t size,
                          tesk_error **error) {
    static constexpr char function[] = "vorrel_file_write";
    if (check_named(function, file_io_handle, error) != 1) return -1;
    const ssize_t count = fennic_file_write_buffer(file_io_handle->file, buffer, size, error);
    if (count < 0) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_WRITE_FAILED,
                                "%s: unable to write to file: %ls.", function,
                                file_io_handle->name);
    }
    return count;
}

// Returns the offset reported by the file, or -1. Offset 0 is a valid result, so callers must test
// for a negative value and not for zero.
int64_t vorrel_file_seek_offset(vorrel_file_io_handle *file_io_handle, int64_t offset, int whence,
                                tesk_error **error) {
    static constexpr char function[] = "vorrel_file_seek_offset";
    if (check_named(function, file_io_handle, error) != 1) return -1;
    const int64_t result = fennic_file_seek_offset(file_io_handle->file, offset, whence, error);
    if (result < 0) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_SEEK_FAILED,
                                "%s: unable to find offset in file: %ls.", function,
                                file_io_handle->name);
    }
    return result;
}

// Looks the file up by its stored name and doesn't use the record's file object, so the file need
// not be open.
int vorrel_file_exists(vorrel_file_io_handle *file_io_handle, tesk_error **error) {
    static constexpr char function[] = "vorrel_file_exists";
    if (check_named_record(function, file_io_handle, TESK_ERROR_DOMAIN_ARGUMENTS,
                           TESK_ARGUMENT_ERROR_INVALID_VALUE, error) != 1) {
        return -1;
    }
    const int result = fennic_file_exists_wide(file_io_handle->name, error);
    if (result == -1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_GENERIC,
                                "%s: unable to determine if file: %ls exists.", function,
                                file_io_handle->name);
    }
    // Only -1 is an error. The other results go back as they are, so a file that does not exist is
    // an answer and sets no error here.
    return result;
}

// Needs no name, unlike the other queries: a newly made record can be asked before it is named,
// and the error text leaves the name out.
int vorrel_file_is_open(vorrel_file_io_handle *file_io_handle, tesk_error **error) {
    static constexpr char function[] = "vorrel_file_is_open";
    if (check_record(function, file_io_handle, error) != 1) return -1;
    const int result = fennic_file_is_open(file_io_handle->file, error);
    if (result == -1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                "%s: unable to determine if file is open.", function);
    }
    return result;
}

// The size is asked of the record's file object and not looked up by name. The name is still
// required, as the error text prints it.
int vorrel_file_get_size(vorrel_file_io_handle *file_io_handle, uint64_t *size,
                         tesk_error **error) {
    static constexpr char function[] = "vorrel_file_get_size";
    if (check_named_record(function, file_io_handle, TESK_ERROR_DOMAIN_ARGUMENTS,
                           TESK_ARGUMENT_ERROR_INVALID_VALUE, error) != 1) {
        return -1;
    }
    if (fennic_file_get_size(file_io_handle->file, size, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                "%s: unable to retrieve size of file: %ls.", function,
                                file_io_handle->name);
    }
    return 1;
}

// Makes an IO handle whose operations run on a new file IO handle through the table functions
// above. The handle has no file name yet, so one of the vorrel_file_set_name functions has to be
// called before it is opened.
int vorrel_file_initialize(vorrel_handle **handle, tesk_error **error) {
    static constexpr char function[] = "vorrel_file_initialize";
    if (handle == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid handle.", function);
    }
    if (*handle != nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_VALUE_ALREADY_SET,
                                "%s: invalid handle value already set.", function);
    }
    vorrel_file_io_handle *file_io_handle = nullptr;
    if (vorrel_file_io_handle_initialize(&file_io_handle, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_INITIALIZE_FAILED,
                                "%s: unable to create file IO handle.", function);
    }
    // The table functions are matched by position alone. table_close, table_exists and
    // table_is_open have the same signature, so the compiler would accept them in the wrong order.
    // The flag makes the handle responsible for freeing the record.
    if (vorrel_handle_initialize(handle, file_io_handle, table_free, table_clone, table_open,
                                 table_close, table_read, table_write, table_seek_offset,
                                 table_exists, table_is_open, table_get_size,
                                 VORREL_FLAG_OWNS_IO_HANDLE, error) != 1) {
        // The handle was not made, so the record still belongs to this function. The null error
        // keeps a failure of this cleanup from touching the error already set.
        vorrel_file_io_handle_free(&file_io_handle, nullptr);
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_INITIALIZE_FAILED,
                                "%s: unable to create handle.", function);
    }
    return 1;
}

int vorrel_file_set_name(vorrel_handle *handle, const char *name, size_t name_length,
                         tesk_error **error) {
    static constexpr char function[] = "vorrel_file_set_name";
    // The name is made wide first, so that it is resolved against the current
    // directory as the system gives it (UTF-8), whatever the codepage.
    tesk_buffer<kovra_wide_char_t> wide;
    // Starts at 1, the size of an empty string with its terminator, so the length passed on below
    // is 0 when no conversion takes place. After converting "ab" it is 3 and the length is 2.
    size_t wide_size = 1;
    if (handle != nullptr && name != nullptr && name_length > 0 &&
        narrow_name_to_wide(function, name, name_length, wide, &wide_size, error) != 1) {
        return -1;
    }
    // A missing or empty name goes on as such, for the path's own refusal.
    static constexpr kovra_wide_char_t empty[] = {0};
    // Keeps a null name apart from an empty one: null stays null, while a name of length 0 becomes
    // the empty string. A null handle given with a name also ends up here as empty, but it is
    // refused before the path is looked at.
    const kovra_wide_char_t *resolved = wide != nullptr ? wide.get() : nullptr;
    if (name != nullptr && resolved == nullptr) resolved = empty;
    return set_full_path_name(function, handle, resolved, wide_size - 1, error);
}

// The name is already wide, so no codepage is involved. The record receives the full path, so a
// later change of the current directory does not alter which file it names.
int vorrel_file_set_name_wide(vorrel_handle *handle, const kovra_wide_char_t *name,
                              size_t name_length, tesk_error **error) {
    return set_full_path_name("vorrel_file_set_name_wide", handle, name, name_length, error);
}
