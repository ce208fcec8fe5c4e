// SPDX-License-Identifier: MIT
// Locating offsets in the disc layout and seeking the disc stream.
//
// A cursor names the track (or lead-out) that holds the current sector or,
// when none holds it, the first one that starts after it. Both arrays are in
// ascending start-sector order, so a search is one linear walk that stops at
// the first entry starting after the sector.
#include <kovra/access.h>

#include <cstdio>

#include "kovra/kovra_handle.h"
#include "kovra/kovra_handle_checks.h"
#include "kovra/kovra_handle_seek.h"
#include "kovra/kovra_sector_range.h"
#include "kovra/kovra_track_value.h"
#include "mossel/mossel_array.h"

namespace {

// Messages of one search routine; the two routines differ only in these.
struct search_messages {
    // Name of the public routine. It fills the %s of each message below and is passed to the
    // handle checks, so errors from the shared search name the routine that was called.
    const char *function;
    const char *invalid_index;
    const char *invalid_entry;
    const char *invalid_offset;
    const char *count_failed;
    // This and entry_missing are formatted with the function name and then the index, so they need
    // %s followed by %d. The other messages receive only the name.
    const char *fetch_failed;
    const char *entry_missing;
};

// Initialisers are positional and all of one type, so a swapped pair would still compile and
// report the wrong error. Keep them in the order of the struct's fields.
constexpr search_messages track_search = {
    "kovra_handle_get_track_at_offset",
    "%s: invalid track index.",
    "%s: invalid track value.",
    "%s: invalid track offset.",
    "%s: unable to retrieve number of elements in tracks array.",
    "%s: unable to retrieve track value: %d from array.",
    "%s: missing track value: %d.",
};

constexpr search_messages lead_out_search = {
    "kovra_handle_get_lead_out_at_offset",
    "%s: invalid lead-out index.",
    "%s: invalid lead-out sector range.",
    "%s: invalid lead-out offset.",
    "%s: unable to retrieve number of elements in lead-outs array.",
    "%s: unable to retrieve lead-out sector range: %d from array.",
    "%s: missing lead-out sector range: %d.",
};

// Shared search for any Entry with start_sector and end_sector. It returns 1 inside an entry, 0
// when none holds the sector and -1 on a failed handle check. With entries 0 to 100 and 150 to 300
// (ends exclusive), sector 120 gives 0 with index 1, and sector 400 gives 0 with index 2, the
// entry count. The array comes in as a pointer to member so that it is read only after the handle
// has been checked.
template <typename Entry>
int get_entry_at_offset(kovra_handle *handle, mossel_array *kovra_handle::*array_field,
                        const search_messages &messages, int64_t offset, int32_t *entry_index,
                        Entry **entry, int64_t *entry_offset, tesk_error **error) {
    const char *function = messages.function;
    if (kovra_handle_check_sector_size(handle, function, error) != 1) return -1;
    if (entry_index == nullptr) {
        return tesk_error_invalid_argument(error, messages.invalid_index, function);
    }
    if (entry == nullptr) {
        return tesk_error_invalid_argument(error, messages.invalid_entry, function);
    }
    if (entry_offset == nullptr) {
        return tesk_error_invalid_argument(error, messages.invalid_offset, function);
    }
    mossel_array *array = handle->*array_field;
    int32_t number_of_entries = 0;
    if (mossel_array_get_number_of_entries(array, &number_of_entries, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                messages.count_failed, function);
    }
    // The walk compares whole sectors, while the original byte offset is kept for working out the
    // position within the entry.
    uint64_t sector = 0;
    if (kovra_handle_sector_of_offset(handle, offset, &sector, function, error) != 1) return -1;

    // Declared outside the loop because its final value is also the result when no entry matches.
    int32_t index = 0;
    for (; index < number_of_entries; index++) {
        Entry *candidate = nullptr;
        if (mossel_array_get_entry_by_index(array, index, &candidate, error) != 1) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                    messages.fetch_failed, function, index);
        }
        // A fetch can report success and still yield null, which would be dereferenced just below,
        // so it ends the search as an error.
        if (candidate == nullptr) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                    TESK_RUNTIME_ERROR_VALUE_MISSING, messages.entry_missing,
                                    function, index);
        }
        // The end is exclusive: an entry from 150 to 300 holds sector 299 but not 300, and an
        // entry with equal bounds holds nothing. The returned offset is in bytes from the entry's
        // start, so with 2048-byte sectors, offset 307700 in that entry becomes 307700 - 307200 =
        // 500.
        if (sector >= candidate->start_sector && sector < candidate->end_sector) {
            *entry_index = index;
            *entry = candidate;
            *entry_offset = offset - static_cast<int64_t>(candidate->start_sector *
                                                          handle->io_handle->bytes_per_sector);
            return 1;
        }
        if (sector < candidate->start_sector) break;
    }
    *entry_index = index;
    *entry = nullptr;
    *entry_offset = 0;
    // Not an error: all three outputs have been set. On the error paths they are left untouched.
    return 0;
}

// The number of entries of an array, reported under the seek's name.
int count_entries(mossel_array *array, int32_t *number_of_entries, const char *message,
                  const char *function, tesk_error **error) {
    if (mossel_array_get_number_of_entries(array, number_of_entries, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                message, function);
    }
    return 1;
}

} // namespace

// The field is a plain mossel_array, so its pairing with kovra_track_value is made here, where
// Entry is deduced from track_value.
int kovra_handle_get_track_at_offset(kovra_handle *handle, int64_t offset, int32_t *track_index,
                                     kovra_track_value **track_value, int64_t *track_offset,
                                     tesk_error **error) {
    return get_entry_at_offset(handle, &kovra_handle::tracks_array, track_search, offset,
                               track_index, track_value, track_offset, error);
}

int kovra_handle_get_lead_out_at_offset(kovra_handle *handle, int64_t offset,
                                        int32_t *lead_out_index,
                                        kovra_sector_range **lead_out_sector_range,
                                        int64_t *lead_out_offset, tesk_error **error) {
    return get_entry_at_offset(handle, &kovra_handle::lead_outs_array, lead_out_search, offset,
                               lead_out_index, lead_out_sector_range, lead_out_offset, error);
}

// Returns the new absolute offset. With a media size of 1000000, SEEK_END and -2048 give 997952.
// Targets at or past the end are accepted.
int64_t kovra_handle_seek_offset(kovra_handle_t *handle, int64_t offset, int whence,
                                 kovra_error_t **error_out) {
    static constexpr char function[] = "kovra_handle_seek_offset";
    tesk_error **error = tesk_error_unwrap(error_out);
    if (kovra_handle_check_io_handle(handle, function, error) != 1) return -1;
    int64_t base = 0;
    switch (whence) {
    case SEEK_SET:
        break;
    case SEEK_CUR:
        base = handle->current_offset;
        break;
    case SEEK_END:
        base = static_cast<int64_t>(handle->media_size);
        break;
    default:
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_UNSUPPORTED_VALUE, "%s: unsupported whence.",
                                function);
    }
    // A target that does not fit in 64 bits is as far out of bounds as a negative one.
    int64_t target = 0;
    // From a current offset of 4096, a relative move of -5000 gives -904 and is refused, while
    // -4096 gives 0 and is accepted.
    if (__builtin_add_overflow(base, offset, &target) || target < 0) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_VALUE_OUT_OF_BOUNDS,
                                "%s: invalid offset value out of bounds.", function);
    }
    int32_t lead_out_index = 0;
    int32_t track_index = 0;
    // Negative targets are already refused, so the cast keeps the value. A target equal to
    // media_size takes the other branch.
    if (static_cast<uint64_t>(target) < handle->media_size) {
        kovra_sector_range *lead_out = nullptr;
        kovra_track_value *track = nullptr;
        // The search rejects null outputs, so these locals must be supplied even though only the
        // indexes are kept.
        int64_t relative_offset = 0;
        // Only -1 is a failure. A result of 0 still supplies the index of the next entry, which
        // the cursor needs.
        if (kovra_handle_get_lead_out_at_offset(handle, target, &lead_out_index, &lead_out,
                                                &relative_offset, error) == -1) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                    "%s: unable to retrieve lead-out at offset: %I64i.", function,
                                    target);
        }
        if (kovra_handle_get_track_at_offset(handle, target, &track_index, &track, &relative_offset,
                                             error) == -1) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                    "%s: unable to retrieve track at offset: %I64i.", function,
                                    target);
        }
    } else {
        // Past the last sector no entry can follow, so each index becomes its array's count, just
        // as a walk off the end would leave it. Three tracks and one lead-out give 3 and 1.
        if (count_entries(handle->lead_outs_array, &lead_out_index,
                          "%s: unable to retrieve number of elements in lead-outs array.", function,
                          error) != 1 ||
            count_entries(handle->tracks_array, &track_index,
                          "%s: unable to retrieve number of elements in tracks array.", function,
                          error) != 1) {
            return -1;
        }
    }
    // The cursor is written only after every step has succeeded, so a failed seek leaves the
    // offset and both indexes unchanged and in agreement.
    handle->current_offset = target;
    handle->current_lead_out_index = lead_out_index;
    handle->current_track_index = track_index;
    return target;
}

// Reports the cursor without moving it. The value can be at or beyond media_size, since a seek
// accepts such targets.
int kovra_handle_get_offset(kovra_handle_t *handle, int64_t *offset, kovra_error_t **error_out) {
    static constexpr char function[] = "kovra_handle_get_offset";
    tesk_error **error = tesk_error_unwrap(error_out);
    if (kovra_handle_check_io_handle(handle, function, error) != 1) return -1;
    if (offset == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid offset.", function);
    }
    *offset = handle->current_offset;
    return 1;
}
