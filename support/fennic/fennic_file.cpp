// SPDX-License-Identifier: MIT
// The platform file's host-independent operations: the record's lifecycle,
// the read checks and offset tracking, and the plain forms of the
// _with_error_code operations.
#include "fennic/fennic_file.h"

#include "tesk/tesk_memory.h"

namespace {

// The platform calls take 32-bit sizes.
constexpr size_t maximum_transfer_size = UINT32_MAX;

} // namespace

// Gathers the preconditions of an open and changes nothing. The caller passes its own name so that
// messages carry it. Success is 1.
int fennic_internal_file_check_open(const char *function, const fennic_file *file,
                                    const kovra_wide_char_t *name, int access_flags,
                                    const uint32_t *error_code, tesk_error **error) {
    if (file == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid file.", function);
    }
    // A record holds one handle at a time; opening over a live one would overwrite it and leave
    // nothing to close it with.
    if (file->handle != FENNIC_FILE_INVALID_HANDLE) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_VALUE_ALREADY_SET,
                                "%s: invalid file - handle value already set.", function);
    }
    if (name == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid filename.", function);
    }
    // One of the two bits is enough. Other bits do not cause a refusal as long as read or write is
    // present.
    if ((access_flags & (FENNIC_ACCESS_FLAG_READ | FENNIC_ACCESS_FLAG_WRITE)) == 0) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_UNSUPPORTED_VALUE,
                                "%s: unsupported access flags: 0x%02x.", function, access_flags);
    }
    if (error_code == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid error code.", function);
    }
    return 1;
}

// The counterpart of the open check: here the handle must already be present.
int fennic_internal_file_check_open_handle(const char *function, const fennic_file *file,
                                           tesk_error **error) {
    if (file == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid file.", function);
    }
    if (file->handle == FENNIC_FILE_INVALID_HANDLE) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_VALUE_MISSING,
                                "%s: invalid file - missing handle.", function);
    }
    return 1;
}

// Returns the record to its closed state but does not close the handle. The value is lost
// afterwards, so whatever must be done with the handle has to come first. Clearing the offset and
// the mode fields keeps state of one file from carrying over into the next open on the same
// record.
void fennic_internal_file_forget_handle(fennic_file *file) {
    file->handle = FENNIC_FILE_INVALID_HANDLE;
    file->is_device_path = 0;
    file->uses_overlapped_io = 0;
    file->is_positioned = 0;
    file->current_offset = 0;
}

// Checks shared by transfers; a caller that passes false for needs_handle skips the handle test. A
// size of 0 is valid here and left to the caller, but the buffer must be non-null even then.
int fennic_internal_file_check_transfer(const char *function, const fennic_file *file,
                                        bool needs_handle, const void *buffer, size_t size,
                                        const uint32_t *error_code, tesk_error **error) {
    if (file == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid file.", function);
    }
    if (needs_handle && file->handle == FENNIC_FILE_INVALID_HANDLE) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_VALUE_MISSING,
                                "%s: invalid file - missing handle.", function);
    }
    if (buffer == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid buffer.", function);
    }
    // A size of 4294967295 passes and 4294967296 is refused, since a narrowing to 32 bits would
    // turn the latter into 0. Where size_t has 32 bits the condition cannot be true.
    if (size > maximum_transfer_size) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_VALUE_EXCEEDS_MAXIMUM,
                                "%s: invalid size value exceeds maximum.", function);
    }
    if (error_code == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid error code.", function);
    }
    return 1;
}

int fennic_file_initialize(fennic_file **file, tesk_error **error) {
    static constexpr char function[] = "fennic_file_initialize";
    if (file == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid file.", function);
    }
    // Refusing a pointer that is already set keeps an existing record from being overwritten and
    // leaked.
    if (*file != nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_VALUE_ALREADY_SET,
                                "%s: invalid file value already set.", function);
    }
    fennic_file *record = tesk_memory_new<fennic_file>();
    if (record == nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_MEMORY, TESK_MEMORY_ERROR_INSUFFICIENT,
                                "%s: unable to create file.", function);
    }
    // The invalid handle value is what marks a record as closed throughout these functions. It
    // must be in place before the record is handed out, or a free without an open would try to
    // close a handle that was never obtained.
    record->handle = FENNIC_FILE_INVALID_HANDLE;
    *file = record;
    return 1;
}

// Accepts a null record as already freed. An open file is closed first; if that fails the result
// is -1, yet the record is still released and the caller's pointer cleared, so the call cannot be
// repeated to retry the close.
int fennic_file_free(fennic_file **file, tesk_error **error) {
    static constexpr char function[] = "fennic_file_free";
    if (file == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid file.", function);
    }
    if (*file == nullptr) return 1;
    int result = 1;
    // The close function reports success as 0, not 1. A record without a handle skips the call
    // altogether.
    if ((*file)->handle != FENNIC_FILE_INVALID_HANDLE && fennic_file_close(*file, error) != 0) {
        tesk_error_set(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_CLOSE_FAILED,
                       "%s: unable to close file.", function);
        result = -1;
    }
    tesk_memory_delete(*file);
    *file = nullptr;
    return result;
}

// For callers that do not need the platform error code: it lands in a local and is dropped, and
// the failure is reported through the error record alone.
int fennic_file_open_wide(fennic_file *file, const kovra_wide_char_t *name, int access_flags,
                          tesk_error **error) {
    static constexpr char function[] = "fennic_file_open_wide";
    uint32_t error_code = 0;
    if (fennic_file_open_wide_with_error_code(file, name, access_flags, &error_code, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_OPEN_FAILED,
                                "%s: unable to open file.", function);
    }
    return 1;
}

// Reads at the tracked offset and then moves that offset by the bytes actually read, so successive
// calls run through the file in sequence. The position is kept in the record and passed explicitly
// to the platform read.
ssize_t fennic_file_read_buffer_with_error_code(fennic_file *file, uint8_t *buffer, size_t size,
                                                uint32_t *error_code, tesk_error **error) {
    static constexpr char function[] = "fennic_file_read_buffer_with_error_code";
    if (fennic_internal_file_check_transfer(function, file, true, buffer, size, error_code,
                                            error) != 1) {
        return -1;
    }
    // An empty read ends here, after the checks but before any platform call, so it still fails on
    // a record without a handle.
    if (size == 0) return 0;
    const ssize_t count = fennic_internal_file_read_buffer_at_offset_with_error_code(
        file, file->current_offset, buffer, size, error_code, error);
    // Leaving before the addition keeps the offset where it was after a failed read.
    if (count < 0) return -1;
    // A short read advances by its own count, not by the requested size: at offset 2048, a request
    // for 4096 bytes that yields 1000 leaves the offset at 3048.
    file->current_offset += count;
    return count;
}

// Adds its own error only for -1; a short count or 0 is returned as it is, so the caller must
// compare it with the requested size.
ssize_t fennic_file_read_buffer(fennic_file *file, uint8_t *buffer, size_t size,
                                tesk_error **error) {
    static constexpr char function[] = "fennic_file_read_buffer";
    uint32_t error_code = 0;
    const ssize_t count =
        fennic_file_read_buffer_with_error_code(file, buffer, size, &error_code, error);
    if (count == -1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_READ_FAILED,
                                "%s: unable to read from file.", function);
    }
    return count;
}

// Does no offset handling of its own and returns short counts unchanged, leaving the caller to
// deal with the rest of the buffer.
ssize_t fennic_file_write_buffer(fennic_file *file, const uint8_t *buffer, size_t size,
                                 tesk_error **error) {
    static constexpr char function[] = "fennic_file_write_buffer";
    uint32_t error_code = 0;
    const ssize_t count =
        fennic_file_write_buffer_with_error_code(file, buffer, size, &error_code, error);
    if (count == -1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_WRITE_FAILED,
                                "%s: unable to write to file.", function);
    }
    return count;
}

// Answers from the stored handle alone, without asking the platform. A null file is an error,
// distinct from the 0 of a closed one.
int fennic_file_is_open(fennic_file *file, tesk_error **error) {
    static constexpr char function[] = "fennic_file_is_open";
    if (file == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid file.", function);
    }
    return file->handle != FENNIC_FILE_INVALID_HANDLE ? 1 : 0;
}

// Forwards both buffers and their sizes unchecked; validation is left to the form with the error
// code. Results other than -1, 0 included, go back to the caller unchanged.
ssize_t fennic_file_io_control_read(fennic_file *file, uint32_t control_code, uint8_t *input_data,
                                    size_t input_data_size, uint8_t *output_data,
                                    size_t output_data_size, tesk_error **error) {
    static constexpr char function[] = "fennic_file_io_control_read";
    uint32_t error_code = 0;
    const ssize_t count = fennic_file_io_control_read_with_error_code(
        file, control_code, input_data, input_data_size, output_data, output_data_size, &error_code,
        error);
    if (count == -1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_IOCTL_FAILED,
                                "%s: unable to to IO control device.", function);
    }
    return count;
}
