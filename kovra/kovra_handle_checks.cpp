// SPDX-License-Identifier: MIT
// Checks shared by the handle's access functions.
#include "kovra/kovra_handle_checks.h"

#include <kovra/definitions.h>

#include "kovra/kovra_handle.h"
#include "kovra/kovra_track_value.h"

// These checks stand in front of the handle's operations and build on each other: the sector size
// check includes the IO handle check, and the stored track lookup includes the plain one. Each
// stops at the first failure and reports it under the function name it is given. The sector
// conversion and the track lookups read the handle without testing it, so a caller must have
// checked it beforehand.
int kovra_handle_check_io_handle(kovra_handle *handle, const char *function, tesk_error **error) {
    if (handle == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid handle.", function);
    }
    if (handle->io_handle == nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_VALUE_MISSING,
                                "%s: invalid handle - missing IO handle.", function);
    }
    return 1;
}

int kovra_handle_check_data_file_pool(kovra_handle *handle, const char *function,
                                      tesk_error **error) {
    if (handle == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid handle.", function);
    }
    if (handle->data_file_io_pool == nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_VALUE_MISSING,
                                "%s: invalid handle - missing data file IO pool.", function);
    }
    return 1;
}

// To be called before kovra_handle_sector_of_offset, which divides by this size and would
// otherwise divide by 0.
int kovra_handle_check_sector_size(kovra_handle *handle, const char *function, tesk_error **error) {
    if (kovra_handle_check_io_handle(handle, function, error) != 1) return -1;
    if (handle->io_handle->bytes_per_sector == 0) {
        return tesk_error_raise(
            error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_VALUE_MISSING,
            "%s: invalid handle - invalid IO handle - missing bytes per sector.", function);
    }
    return 1;
}

int kovra_handle_sector_of_offset(kovra_handle *handle, int64_t offset, uint64_t *sector,
                                  const char *function, tesk_error **error) {
    // A negative offset has no sector either; it is refused like one beyond 32 bits.
    const int64_t value = offset / static_cast<int64_t>(handle->io_handle->bytes_per_sector);
    // The division drops the remainder, so with 2048 bytes per sector offset 5000 lies in sector
    // 2. The highest accepted sector is 4294967295, whose last byte is at offset 8796093022207;
    // one byte more is refused. The output is written only on success.
    if (value < 0 || value > static_cast<int64_t>(UINT32_MAX)) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_VALUE_OUT_OF_BOUNDS,
                                "%s: current sector value out of bounds.", function);
    }
    *sector = static_cast<uint64_t>(value);
    return 1;
}

// An open cue sheet is recognised by its IO handle alone; neither the data file pool nor the
// kovra_io_handle record is looked at.
int kovra_handle_check_opened(kovra_handle *handle, const char *function, tesk_error **error) {
    if (handle == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid handle.", function);
    }
    if (handle->toc_file_io_handle == nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_VALUE_MISSING,
                                "%s: invalid handle - missing TOC file IO handle.", function);
    }
    return 1;
}

// The access flags that every open of the handle accepts: read without write.
int kovra_handle_check_access_flags(int access_flags, const char *function, tesk_error **error) {
    // The first test only catches flags with neither bit. Write alone and read with write both
    // pass it and fail the second test, which gives the more precise message. Bits other than
    // these two are ignored.
    if ((access_flags & (KOVRA_ACCESS_FLAG_READ | KOVRA_ACCESS_FLAG_WRITE)) == 0) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_UNSUPPORTED_VALUE,
                                "%s: unsupported access flags.", function);
    }
    if ((access_flags & KOVRA_ACCESS_FLAG_WRITE) != 0) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_UNSUPPORTED_VALUE,
                                "%s: write access currently not supported.", function);
    }
    return 1;
}

int kovra_handle_fetch_track(kovra_handle *handle, int32_t index, kovra_track_value **track,
                             const char *function, tesk_error **error) {
    if (mossel_array_get_entry_by_index(handle->tracks_array, index, track, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                "%s: unable to retrieve track value: %d from array.", function,
                                index);
    }
    // A successful lookup can still deliver a null entry, so it is tested separately; callers may
    // then dereference the track without a test of their own.
    if (*track == nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_VALUE_MISSING,
                                "%s: missing track value: %d.", function, index);
    }
    return 1;
}

int kovra_handle_fetch_stored_track(kovra_handle *handle, int32_t index, kovra_track_value **track,
                                    const char *function, tesk_error **error) {
    if (kovra_handle_fetch_track(handle, index, track, function, error) != 1) return -1;
    // The track pointer has already been written when this fails, so only a result of 1 means that
    // its stored sector size can be used.
    if ((*track)->bytes_per_sector == 0) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_VALUE_MISSING,
                                "%s: invalid track value: %d - missing bytes per sector.", function,
                                index);
    }
    return 1;
}
