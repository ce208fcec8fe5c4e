// SPDX-License-Identifier: MIT
// The IO handle over a source's table of operations.
#include "vorrel/vorrel_handle.h"

#include "mossel/mossel_range_list.h"
#include "tesk/tesk_error.h"
#include "tesk/tesk_memory.h"

namespace {

// A read hands back its count as a signed number whose negative values mean failure, so a request
// above the largest signed 64-bit value is refused before the source is called.
constexpr size_t maximum_size = static_cast<size_t>(INT64_MAX);

// One of the two bits is enough and other bits are not looked at: read with truncate passes,
// truncate alone is refused.
bool has_read_or_write(int access_flags) {
    return (access_flags & (VORREL_ACCESS_FLAG_READ | VORREL_ACCESS_FLAG_WRITE)) != 0;
}

// The check for operations that go through the table. They need the source record as first
// argument, so a handle without one is an error here, while functions that use just the handle's
// own fields test for a null handle alone.
int check_handle(const char *function, const vorrel_handle *handle, tesk_error **error) {
    if (handle == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid handle.", function);
    }
    if (handle->io_handle == nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_VALUE_MISSING,
                                "%s: invalid handle - missing IO handle.", function);
    }
    return 1;
}

// Initialization accepts a table with gaps, so an operation tests a pointer before it calls
// through it and ends here when the pointer is null. The result of the raise is returned, which
// lets the caller report and leave in one statement.
int missing_function(const char *function, const char *what, tesk_error **error) {
    return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_VALUE_MISSING,
                            "%s: invalid handle - missing %s function.", function, what);
}

// The range list element at index, or null.
mossel_list_element *offsets_read_element(const vorrel_handle *handle, int index) {
    // The list has no index, so the element is found by following links from the first one.
    mossel_list_element *element = handle->offsets_read->first_element;
    // Index 0 takes no step and index 2 takes two. The walk also stops at the end of a list that
    // is shorter than the index, and the result is then null. The cost grows with the index.
    for (; element != nullptr && index > 0; index--)
        element = element->next_element;
    return element;
}

} // namespace

// Builds the whole record first and stores it in *handle as the last step, so a failure leaves
// *handle null. The source record stays with the caller on failure, even when the flags say that
// the handle is to own it, because free_io_handle is not called here.
int vorrel_handle_initialize(vorrel_handle **handle, void *io_handle,
                             vorrel_free_io_handle_function_t free_io_handle,
                             vorrel_clone_io_handle_function_t clone_io_handle,
                             vorrel_open_function_t open, vorrel_close_function_t close,
                             vorrel_read_function_t read, vorrel_write_function_t write,
                             vorrel_seek_offset_function_t seek_offset,
                             vorrel_exists_function_t exists, vorrel_is_open_function_t is_open,
                             vorrel_get_size_function_t get_size, uint8_t flags,
                             tesk_error **error) {
    static constexpr char function[] = "vorrel_handle_initialize";
    if (handle == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid handle.", function);
    }
    // A pointer that already holds a handle is refused, since overwriting it would lose that
    // handle together with its source.
    if (*handle != nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_VALUE_ALREADY_SET,
                                "%s: invalid handle value already set.", function);
    }
    // The owner releases the record on an early return; release() below ends that once the record
    // is complete.
    tesk_owner<vorrel_handle> record(tesk_memory_new<vorrel_handle>());
    if (record == nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_MEMORY, TESK_MEMORY_ERROR_INSUFFICIENT,
                                "%s: unable to create handle.", function);
    }
    // The list is created whether or not tracking is on. The functions that report ranges read
    // from it without a null test, so a handle must not exist without it.
    if (mossel_range_list_initialize(&record->offsets_read, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_INITIALIZE_FAILED,
                                "%s: unable to create read offsets list.", function);
    }
    // Nothing from here on can fail, so taking over the source record comes after the last error
    // return.
    record->io_handle = io_handle;
    record->flags = flags;
    record->free_io_handle = free_io_handle;
    record->clone_io_handle = clone_io_handle;
    record->open = open;
    record->close = close;
    record->read = read;
    record->write = write;
    record->seek_offset = seek_offset;
    record->exists = exists;
    record->is_open = is_open;
    record->get_size = get_size;
    *handle = record.release();
    return 1;
}

// Tears down in a fixed order: close the source, free the source record, free the range list. The
// order matters because closing needs the source record, and a failed step sets the result to -1
// without skipping the steps after it.
int vorrel_handle_free(vorrel_handle **handle, tesk_error **error) {
    static constexpr char function[] = "vorrel_handle_free";
    if (handle == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid handle.", function);
    }
    if (*handle == nullptr) return 1;
    // The record moves into a local owner and the caller's pointer is cleared before any step can
    // fail. After a result of -1 the caller therefore holds null and cannot free the handle a
    // second time.
    tesk_owner<vorrel_handle> record(*handle);
    *handle = nullptr;
    int result = 1;

    // A table without is open or close cannot have its source closed here.
    if (record->io_handle != nullptr && record->is_open != nullptr && record->close != nullptr) {
        // The table is called directly, not through vorrel_handle_close, because a missing
        // function is no error during teardown. A source that reports 0 is not closed again.
        const int is_open = record->is_open(record->io_handle, error);
        if (is_open == -1) {
            tesk_error_set(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_OPEN_FAILED,
                           "%s: unable to determine if handle is open.", function);
            // The failure is remembered and the teardown goes on; returning here would leak the
            // source record and the range list.
            result = -1;
        } else if (is_open == 1 && record->close(record->io_handle, error) != 0) {
            tesk_error_set(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_CLOSE_FAILED,
                           "%s: unable to close handle.", function);
            result = -1;
        }
    }
    // Without the ownership flag the source record stays with its creator, though it has been
    // closed above if it was open.
    if ((record->flags & VORREL_FLAG_OWNS_IO_HANDLE) != 0 && record->io_handle != nullptr) {
        // With no free function the source record is released as a single block of memory. A
        // source that owns anything more, such as a name or a file, has to supply a free function
        // or those parts are lost.
        if (record->free_io_handle == nullptr) {
            tesk_memory_free(record->io_handle);
            record->io_handle = nullptr;
        } else if (record->free_io_handle(&record->io_handle, error) != 1) {
            tesk_error_set(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_FINALIZE_FAILED,
                           "%s: unable to free IO handle.", function);
            result = -1;
        }
    }
    if (mossel_range_list_free(&record->offsets_read, nullptr, error) != 1) {
        tesk_error_set(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_FINALIZE_FAILED,
                       "%s: unable to free read offsets list.", function);
        result = -1;
    }
    // The memory of the handle itself goes when the local owner leaves scope, after the result has
    // been settled.
    return result;
}

// Opens the source now or, in open-on-demand mode, just stores the flags for later reads. The
// current offset is not changed in either case, which is why vorrel_pool_open_handle seeks to it
// after opening.
int vorrel_handle_open(vorrel_handle *handle, int access_flags, tesk_error **error) {
    static constexpr char function[] = "vorrel_handle_open";
    if (check_handle(function, handle, error) != 1) return -1;
    if (handle->open == nullptr) return missing_function(function, "open", error);
    if (!has_read_or_write(access_flags)) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_UNSUPPORTED_VALUE,
                                "%s: unsupported access flags: 0x%02x.", function, access_flags);
    }
    // On demand the source is not touched here, so a source that cannot be opened shows up at the
    // first read and not in this call.
    if (handle->open_on_demand != 0) {
        // The stored flags are passed to open again whenever a read finds the source closed, and
        // this mode accepts them for reading alone.
        if ((access_flags & VORREL_ACCESS_FLAG_WRITE) != 0) {
            return tesk_error_raise(
                error, TESK_ERROR_DOMAIN_ARGUMENTS, TESK_ARGUMENT_ERROR_UNSUPPORTED_VALUE,
                "%s: open on demand cannot be used in combination with write access.", function);
        }
    } else if (handle->open(handle->io_handle, access_flags, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_OPEN_FAILED,
                                "%s: unable to open handle.", function);
    }
    // Reached after success only, so a failed open leaves the flags of the previous one in place.
    handle->access_flags = access_flags;
    return 1;
}

// Closes the source and leaves the offset, the flags and the size in the record, so that a later
// open can continue with them. Success is 0 here, not 1.
int vorrel_handle_close(vorrel_handle *handle, tesk_error **error) {
    static constexpr char function[] = "vorrel_handle_close";
    if (check_handle(function, handle, error) != 1) return -1;
    if (handle->close == nullptr) return missing_function(function, "close", error);
    // In this mode the source is normally closed between reads, so finding it closed counts as
    // success. In the other mode the call goes straight to the source, which decides itself what
    // closing twice means.
    if (handle->open_on_demand != 0) {
        if (handle->is_open == nullptr) return missing_function(function, "is open", error);
        const int is_open = handle->is_open(handle->io_handle, error);
        if (is_open == -1) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_OPEN_FAILED,
                                    "%s: unable to determine if handle is open.", function);
        }
        if (is_open == 0) return 0;
    }
    if (handle->close(handle->io_handle, error) != 0) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_CLOSE_FAILED,
                                "%s: unable to close handle.", function);
    }
    return 0;
}

// Reads at the source's own position and moves current_offset along by the bytes delivered. On
// demand the read is wrapped in open, seek and close. With current_offset 100 and 50 bytes
// delivered, the source is opened, moved to 100, read and closed, and current_offset ends at 150.
ssize_t vorrel_handle_read_buffer(vorrel_handle *handle, uint8_t *buffer, size_t size,
                                  tesk_error **error) {
    static constexpr char function[] = "vorrel_handle_read_buffer";
    if (check_handle(function, handle, error) != 1) return -1;
    if (handle->read == nullptr) return missing_function(function, "read", error);
    if (size > maximum_size) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_VALUE_EXCEEDS_MAXIMUM,
                                "%s: invalid size value exceeds maximum.", function);
    }
    if (handle->open_on_demand != 0) {
        // These three pointers are tested before the source is touched, so a gap among them is
        // reported with the source still in the state in which it was found.
        if (handle->is_open == nullptr) return missing_function(function, "is open", error);
        if (handle->open == nullptr) return missing_function(function, "open", error);
        if (handle->seek_offset == nullptr) {
            return missing_function(function, "seek offset", error);
        }
        const int is_open = handle->is_open(handle->io_handle, error);
        if (is_open == -1) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_OPEN_FAILED,
                                    "%s: unable to determine if handle is open.", function);
        }
        // A source that is already open is read where it stands; the seek belongs to a fresh open.
        if (is_open == 0) {
            if (handle->open(handle->io_handle, handle->access_flags, error) != 1) {
                return tesk_error_raise(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_OPEN_FAILED,
                                        "%s: unable to open handle on demand.", function);
            }
            // A newly opened source does not know where the last read ended. Without this seek,
            // successive reads on demand would not continue from one another. Whence 0 makes the
            // offset count from the start.
            if (handle->seek_offset(handle->io_handle, handle->current_offset, 0, error) == -1) {
                return tesk_error_raise(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_SEEK_FAILED,
                                        "%s: unable to find current offset: %I64i in handle.",
                                        function, handle->current_offset);
            }
        }
    }
    // The count may be smaller than the size asked for and is 0 at the end; the steps below use
    // the count, not the size.
    const ssize_t count = handle->read(handle->io_handle, buffer, size, error);
    if (count < 0) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_READ_FAILED,
                                "%s: unable to read from handle.", function);
    }
    // The range is recorded before current_offset moves, because it has to start where the read
    // began: 50 bytes read at 100 are recorded as start 100, size 50.
    if (handle->track_offsets_read != 0 &&
        mossel_range_list_insert_range(
            handle->offsets_read, static_cast<uint64_t>(handle->current_offset),
            static_cast<uint64_t>(count), nullptr, nullptr, nullptr, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_APPEND_FAILED,
                                "%s: unable to insert offset range to offsets read table.",
                                function);
    }
    handle->current_offset += count;
    // The source is closed after the read even if it was open before the call, so it does not stay
    // open between reads in this mode.
    if (handle->open_on_demand != 0) {
        if (handle->close == nullptr) return missing_function(function, "close", error);
        if (handle->close(handle->io_handle, error) != 0) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_OPEN_FAILED,
                                    "%s: unable to close handle on demand.", function);
        }
    }
    return count;
}

// Passes the request to the source and keeps the answer as the current offset, the place where a
// reopened source is positioned.
int64_t vorrel_handle_seek_offset(vorrel_handle *handle, int64_t offset, int whence,
                                  tesk_error **error) {
    static constexpr char function[] = "vorrel_handle_seek_offset";
    if (check_handle(function, handle, error) != 1) return -1;
    if (handle->seek_offset == nullptr) return missing_function(function, "seek offset", error);
    // The three values are those of the C library: 0 from the start, 1 from the current position,
    // 2 from the end.
    if (whence < 0 || whence > 2) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_UNSUPPORTED_VALUE, "%s: unsupported whence.",
                                function);
    }
    const int64_t result = handle->seek_offset(handle->io_handle, offset, whence, error);
    if (result == -1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_SEEK_FAILED,
                                "%s: unable to find offset: %I64i in handle.", function, offset);
    }
    // The source's answer is stored, not the argument, since the argument may be relative: offset
    // 10 with whence 1 at position 100 yields 110.
    handle->current_offset = result;
    return result;
}

// Asks the source each time and keeps no state of its own, so a source that was opened or closed
// without the handle is still reported correctly.
int vorrel_handle_is_open(vorrel_handle *handle, tesk_error **error) {
    static constexpr char function[] = "vorrel_handle_is_open";
    if (check_handle(function, handle, error) != 1) return -1;
    if (handle->is_open == nullptr) return missing_function(function, "is open", error);
    const int result = handle->is_open(handle->io_handle, error);
    if (result == -1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                "%s: unable to determine if handle is open.", function);
    }
    return result;
}

// Reads the stored flags alone, so it works on a closed source and on a handle without a source
// record.
int vorrel_handle_get_access_flags(vorrel_handle *handle, int *access_flags, tesk_error **error) {
    static constexpr char function[] = "vorrel_handle_get_access_flags";
    if (handle == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid handle.", function);
    }
    if (access_flags == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid access flags.", function);
    }
    *access_flags = handle->access_flags;
    return 1;
}

// Changes what the next open from stored flags will use, as in a read on demand or a pool opening
// a closed entry. A source that is open keeps the access it was opened with.
int vorrel_handle_set_access_flags(vorrel_handle *handle, int access_flags, tesk_error **error) {
    static constexpr char function[] = "vorrel_handle_set_access_flags";
    if (handle == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid handle.", function);
    }
    if (!has_read_or_write(access_flags)) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_UNSUPPORTED_VALUE,
                                "%s: unsupported access flags.", function);
    }
    handle->access_flags = access_flags;
    return 1;
}

int vorrel_handle_get_size(vorrel_handle *handle, uint64_t *size, tesk_error **error) {
    static constexpr char function[] = "vorrel_handle_get_size";
    if (check_handle(function, handle, error) != 1) return -1;
    if (size == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid size", function);
    }
    // The source is asked once. Later calls return the stored number, so a file that grows after
    // the first successful call still reports its earlier size.
    if (handle->size_known == 0) {
        if (handle->get_size == nullptr) return missing_function(function, "get size", error);
        if (handle->get_size(handle->io_handle, &handle->size, error) != 1) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                    "%s: unable to retrieve size.", function);
        }
        // Set after success alone, so a failed retrieval is tried again by the next call.
        handle->size_known = 1;
    }
    *size = handle->size;
    return 1;
}

int vorrel_handle_set_open_on_demand(vorrel_handle *handle, uint8_t open_on_demand,
                                     tesk_error **error) {
    static constexpr char function[] = "vorrel_handle_set_open_on_demand";
    if (handle == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid handle.", function);
    }
    // Any nonzero value becomes 1. The switch opens and closes nothing; the mode takes effect at
    // the next open, read or close.
    handle->open_on_demand = open_on_demand != 0 ? 1 : 0;
    return 1;
}

int vorrel_handle_set_track_offsets_read(vorrel_handle *handle, uint8_t track_offsets_read,
                                         tesk_error **error) {
    static constexpr char function[] = "vorrel_handle_set_track_offsets_read";
    if (handle == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid handle.", function);
    }
    // Switching off stops further recording and keeps the ranges already in the list, so they can
    // still be retrieved.
    handle->track_offsets_read = track_offsets_read != 0 ? 1 : 0;
    return 1;
}

// Counts ranges and not reads: the list merges them, so several reads may show up as one range.
// The number is the bound for the index of vorrel_handle_get_offset_read.
int vorrel_handle_get_number_of_offsets_read(vorrel_handle *handle, int *number_of_read_offsets,
                                             tesk_error **error) {
    static constexpr char function[] = "vorrel_handle_get_number_of_offsets_read";
    if (handle == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid handle.", function);
    }
    if (number_of_read_offsets == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid number of read offsets.", function);
    }
    *number_of_read_offsets = handle->offsets_read->number_of_elements;
    return 1;
}

int vorrel_handle_get_offset_read(vorrel_handle *handle, int index, int64_t *offset, uint64_t *size,
                                  tesk_error **error) {
    static constexpr char function[] = "vorrel_handle_get_offset_read";
    if (handle == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid handle.", function);
    }
    // Valid indexes run from 0 to the count less one, so an empty list refuses every index.
    if (index < 0 || index >= handle->offsets_read->number_of_elements) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_VALUE_OUT_OF_BOUNDS,
                                "%s: invalid index value out of bounds.", function);
    }
    if (offset == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid offset.", function);
    }
    if (size == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid size.", function);
    }
    const mossel_list_element *element = offsets_read_element(handle, index);
    const auto *range =
        element == nullptr ? nullptr : static_cast<const mossel_range_list_value *>(element->value);
    // Covers both a walk that ended early and an element without a value. The outputs are written
    // after this test and stay untouched on error.
    if (range == nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_VALUE_MISSING,
                                "%s: missing read offset range: %d.", function, index);
    }
    *offset = static_cast<int64_t>(range->start);
    *size = range->size;
    return 1;
}
