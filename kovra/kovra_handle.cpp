// SPDX-License-Identifier: MIT
// The handle's creation and release, its settings, and the sessions, lead-outs
// and tracks of its disc layout.
#include <kovra/access.h>
#include <kovra/pregap.h>

#include "kovra/kovra_handle.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "kovra/kovra_data_file_descriptor.h"
#include "kovra/kovra_handle_checks.h"
#include "kovra/kovra_record_owner.h"
#include "kovra/kovra_sector_range.h"
#include "kovra/kovra_sheet_metadata.h"
#include "kovra/kovra_track_value.h"
#include "tesk/tesk_memory.h"

namespace {

// Creates an empty handle, fills its disc layout one record at a time and answers queries from
// what is stored. The exported functions unwrap the public error pointer, then lean on helpers
// that check the handle and report under the function name passed to them. Sessions and lead-outs
// share one record type, so a pointer to member selects which array a common helper counts, reads
// or extends; tracks have their own record and path. An appended record belongs to its array until
// kovra_handle_free releases both. Success is 1 throughout, and callers compare with exactly that
// value.
constexpr std::array<int32_t, 15> supported_ascii_codepages = {
    874, 932, 936, 949, 950, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258, 20127};

// The one sector size that the setter accepts; it is a size in the disc stream, separate from the
// stored sector size that each track carries.
constexpr uint32_t supported_bytes_per_sector = 2048;

using sector_range_owner = kovra_record_owner<kovra_sector_range, kovra_sector_range_free>;
using track_value_owner = kovra_record_owner<kovra_track_value, kovra_track_value_free>;

// The message carries the name of the exported function, not of this helper, so a failure is
// reported where the caller entered.
int check_handle(const kovra_handle *handle, const char *function, tesk_error **error) {
    if (handle == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid handle.", function);
    }
    return 1;
}

// Needed by the settings that live in the IO handle record rather than in the handle itself. The
// handle is tested first because the second test reads through it.
int check_io_handle(const kovra_handle *handle, const char *function, tesk_error **error) {
    if (check_handle(handle, function, error) != 1) return -1;
    if (handle->io_handle == nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_VALUE_MISSING,
                                "%s: invalid handle - missing IO handle.", function);
    }
    return 1;
}

// The message must contain exactly one %s, which receives the function name. Callers run this
// before writing through the pointer.
int check_out_parameter(const void *pointer, const char *message, const char *function,
                        tesk_error **error) {
    if (pointer == nullptr) {
        return tesk_error_invalid_argument(error, message, function);
    }
    return 1;
}

// Releases a partly built handle in the reverse order of its creation.
struct handle_under_construction {
    // Owned while not null. Setting it to null hands the handle over and turns the destructor into
    // a no-op, which also covers an allocation that failed.
    kovra_handle *handle;
    ~handle_under_construction() {
        if (handle == nullptr) return;
        // No entry free function is passed because nothing has been appended yet at this stage.
        // The IO handle is absent from this list because it is created last: once it exists, no
        // later step of the initialize can fail.
        mossel_array_free(&handle->tracks_array, nullptr, nullptr);
        mossel_array_free(&handle->lead_outs_array, nullptr, nullptr);
        mossel_array_free(&handle->sessions_array, nullptr, nullptr);
        mossel_array_free(&handle->data_file_descriptors_array, nullptr, nullptr);
        tesk_memory_delete(handle);
    }
};

using array_field = mossel_array *kovra_handle::*;

// The member pointer is applied only after the handle check, since handle->*array reads the
// handle. The message takes the function name as its only argument.
int count_entries(const kovra_handle *handle, array_field array, int32_t *count,
                  const char *message, const char *function, tesk_error **error) {
    if (check_handle(handle, function, error) != 1) return -1;
    if (mossel_array_get_number_of_entries(handle->*array, count, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                message, function);
    }
    return 1;
}

// Reads the sector range at index; entry_message names the array in the
// failure of the lookup.
int get_sector_range(const kovra_handle *handle, array_field array, int32_t index,
                     uint64_t *start_sector, uint64_t *number_of_sectors, const char *entry_message,
                     const char *function, tesk_error **error) {
    if (check_handle(handle, function, error) != 1) return -1;
    kovra_sector_range *range = nullptr;
    // An index that the array refuses ends here, before the range is touched. The entry message
    // must hold a %s followed by a %d, in the order of the arguments below.
    if (mossel_array_get_entry_by_index(handle->*array, index, &range, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                entry_message, function, index);
    }
    // Both values are copied out through the caller's pointers; the range itself stays in the
    // array and is not handed out.
    if (kovra_sector_range_get(range, start_sector, number_of_sectors, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                "%s: unable to retrieve sector range.", function);
    }
    return 1;
}

// Builds the complete record before the array sees it, so a failure on the way leaves the array
// without a half-filled entry.
int append_sector_range(kovra_handle *handle, array_field array, uint64_t start_sector,
                        uint64_t number_of_sectors, const char *append_message,
                        const char *function, tesk_error **error) {
    if (check_handle(handle, function, error) != 1) return -1;
    kovra_sector_range *created = nullptr;
    if (kovra_sector_range_initialize(&created, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_INITIALIZE_FAILED,
                                "%s: unable to create sector range.", function);
    }
    // From here on each early return frees the new range through its owner.
    sector_range_owner range(created);
    if (kovra_sector_range_set(range.get(), start_sector, number_of_sectors, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_SET_FAILED,
                                "%s: unable to set sector range.", function);
    }
    int32_t index = 0;
    // The index at which the range lands is required by the call but not passed on; callers can
    // derive it from the entry count.
    if (mossel_array_append_entry(handle->*array, &index, range.get(), error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_APPEND_FAILED,
                                append_message, function);
    }
    // The array now holds the pointer and frees it later, so the owner has to let go. Without this
    // the range would be freed on return and the array left with a dangling entry; releasing
    // before the append would leak the range if the append failed.
    range.release();
    return 1;
}

} // namespace

// Takes a pointer that must be null on entry and sets it only when the whole handle has been
// built. On a failure the caller's pointer is therefore still null.
int kovra_handle_initialize(kovra_handle_t **handle, kovra_error_t **error_out) {
    static constexpr char function[] = "kovra_handle_initialize";
    tesk_error **error = tesk_error_unwrap(error_out);
    if (handle == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid handle.", function);
    }
    // Refusing a pointer already in use keeps an existing handle from being overwritten and
    // leaked.
    if (*handle != nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_VALUE_ALREADY_SET,
                                "%s: invalid handle value already set.", function);
    }
    // The guard takes the allocation before it is tested, so every return below, including the one
    // for a null result, goes through its destructor.
    handle_under_construction created{tesk_memory_new<kovra_handle>()};
    kovra_handle *record = created.handle;
    if (record == nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_MEMORY, TESK_MEMORY_ERROR_INSUFFICIENT,
                                "%s: unable to create handle.", function);
    }
    // Pairs each array with its failure message so that one loop can create them all. The order
    // matters to the guard, which frees them from the last to the first.
    const struct {
        array_field array;
        const char *message;
    } arrays[] = {
        {&kovra_handle::data_file_descriptors_array,
         "%s: unable to create data file descriptors array."},
        {&kovra_handle::sessions_array, "%s: unable to create sessions array."},
        {&kovra_handle::lead_outs_array, "%s: unable to create lead-outs array."},
        {&kovra_handle::tracks_array, "%s: unable to create tracks array."},
    };
    for (const auto &entry : arrays) {
        // Each array starts with 0 entries; the layout is filled in later by the append functions.
        if (mossel_array_initialize(&(record->*entry.array), 0, error) != 1) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                    TESK_RUNTIME_ERROR_INITIALIZE_FAILED, entry.message, function);
        }
    }
    if (kovra_io_handle_initialize(&record->io_handle, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_INITIALIZE_FAILED,
                                "%s: unable to create IO handle.", function);
    }
    record->maximum_number_of_open_handles = 0;
    *handle = record;
    // The caller owns the handle now. If the guard kept its pointer, its destructor would delete
    // the handle just returned.
    created.handle = nullptr;
    return 1;
}

int kovra_handle_free(kovra_handle_t **handle, kovra_error_t **error_out) {
    static constexpr char function[] = "kovra_handle_free";
    tesk_error **error = tesk_error_unwrap(error_out);
    if (handle == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid handle.", function);
    }
    kovra_handle *record = *handle;
    if (record == nullptr) return 1;

    int result = 1;
    // An open handle is closed first; the free goes on when the close fails.
    if ((record->toc_file_io_handle != nullptr || record->data_file_io_pool != nullptr) &&
        kovra_handle_close(record, error_out) != 0) {
        tesk_error_set(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_CLOSE_FAILED,
                       "%s: unable to close handle.", function);
        result = -1;
    }
    *handle = nullptr;
    const auto free_part = [&](int part_result, const char *message) {
        if (part_result != 1) {
            tesk_error_set(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_FINALIZE_FAILED,
                           message, function);
            result = -1;
        }
    };
    kovra_sheet_metadata_free(&record->sheet_metadata, nullptr);
    free_part(mossel_array_free(&record->data_file_descriptors_array,
                                kovra_data_file_descriptor_free, error),
              "%s: unable to free files array.");
    free_part(mossel_array_free(&record->sessions_array, kovra_sector_range_free, error),
              "%s: unable to free sessions array.");
    free_part(mossel_array_free(&record->lead_outs_array, kovra_sector_range_free, error),
              "%s: unable to free lead-outs array.");
    free_part(mossel_array_free(&record->tracks_array, kovra_track_value_free, error),
              "%s: unable to free tracks array.");
    tesk_memory_free(record->basename);
    tesk_memory_free(record->toc_file_data);
    tesk_memory_free(record->data_file_gaps);
    tesk_memory_free(record->sector_data);
    free_part(kovra_io_handle_free(&record->io_handle, error), "%s: unable to free IO handle.");
    tesk_memory_delete(record);
    return result;
}

int kovra_handle_signal_abort(kovra_handle_t *handle, kovra_error_t **error) {
    static constexpr char function[] = "kovra_handle_signal_abort";
    if (check_io_handle(handle, function, tesk_error_unwrap(error)) != 1) return -1;
    // Only stores a flag in the IO handle and returns at once; nothing is stopped or waited for
    // here. The effect depends on running operations looking at the flag.
    handle->io_handle->abort.store(1);
    return 1;
}

// Reads the value held in the IO handle, so it needs that record as well as the handle. The output
// is written only after both checks pass.
int kovra_handle_get_ascii_codepage(kovra_handle_t *handle, int *ascii_codepage,
                                    kovra_error_t **error_out) {
    static constexpr char function[] = "kovra_handle_get_ascii_codepage";
    tesk_error **error = tesk_error_unwrap(error_out);
    if (check_io_handle(handle, function, error) != 1) return -1;
    if (check_out_parameter(ascii_codepage, "%s: invalid ASCII codepage.", function, error) != 1) {
        return -1;
    }
    *ascii_codepage = handle->io_handle->ascii_codepage;
    return 1;
}

int kovra_handle_set_ascii_codepage(kovra_handle_t *handle, int ascii_codepage,
                                    kovra_error_t **error_out) {
    static constexpr char function[] = "kovra_handle_set_ascii_codepage";
    tesk_error **error = tesk_error_unwrap(error_out);
    if (check_io_handle(handle, function, error) != 1) return -1;
    // Membership is exact, not a range: 1258 is found, 1259 is not, and 874 is accepted although
    // 875 is refused. A refused value leaves the current codepage as it was.
    if (std::ranges::find(supported_ascii_codepages, ascii_codepage) ==
        supported_ascii_codepages.end()) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_UNSUPPORTED_VALUE,
                                "%s: unsupported ASCII codepage.", function);
    }
    handle->io_handle->ascii_codepage = ascii_codepage;
    return 1;
}

int kovra_handle_get_media_size(kovra_handle_t *handle, uint64_t *media_size,
                                kovra_error_t **error_out) {
    static constexpr char function[] = "kovra_handle_get_media_size";
    tesk_error **error = tesk_error_unwrap(error_out);
    // The size is a field of the handle itself, so the IO handle is not required. The stored value
    // is returned as it stands; nothing is computed on this call.
    if (check_handle(handle, function, error) != 1) return -1;
    if (check_out_parameter(media_size, "%s: invalid media size.", function, error) != 1) {
        return -1;
    }
    *media_size = handle->media_size;
    return 1;
}

int kovra_handle_get_number_of_sectors(kovra_handle_t *handle, uint64_t *number_of_sectors,
                                       kovra_error_t **error_out) {
    static constexpr char function[] = "kovra_handle_get_number_of_sectors";
    tesk_error **error = tesk_error_unwrap(error_out);
    // Like the media size, a plain read of the handle's own field, which makes the simpler handle
    // check enough.
    if (check_handle(handle, function, error) != 1) return -1;
    if (check_out_parameter(number_of_sectors, "%s: invalid number of sectors.", function, error) !=
        1) {
        return -1;
    }
    *number_of_sectors = handle->number_of_sectors;
    return 1;
}

int kovra_handle_get_bytes_per_sector(kovra_handle_t *handle, uint32_t *bytes_per_sector,
                                      kovra_error_t **error_out) {
    static constexpr char function[] = "kovra_handle_get_bytes_per_sector";
    tesk_error **error = tesk_error_unwrap(error_out);
    // Unlike the media size and the sector count, this value lives in the IO handle, so that
    // record must exist.
    if (check_io_handle(handle, function, error) != 1) return -1;
    if (check_out_parameter(bytes_per_sector, "%s: invalid bytes per sector.", function, error) !=
        1) {
        return -1;
    }
    *bytes_per_sector = handle->io_handle->bytes_per_sector;
    return 1;
}

int kovra_handle_set_bytes_per_sector(kovra_handle_t *handle, uint32_t bytes_per_sector,
                                      kovra_error_t **error_out) {
    static constexpr char function[] = "kovra_handle_set_bytes_per_sector";
    tesk_error **error = tesk_error_unwrap(error_out);
    if (check_io_handle(handle, function, error) != 1) return -1;
    // Any value but 2048 is refused, 0 and 2352 included, and the stored size stays unchanged.
    // Offsets are divided by the stored value in kovra_handle_sector_of_offset, so a 0 must not
    // get in this way.
    if (bytes_per_sector != supported_bytes_per_sector) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_UNSUPPORTED_VALUE,
                                "%s: unsupported bytes per sector.", function);
    }
    handle->io_handle->bytes_per_sector = bytes_per_sector;
    return 1;
}

int kovra_handle_get_number_of_sessions(kovra_handle_t *handle, int32_t *number_of_sessions,
                                        kovra_error_t **error) {
    static constexpr char function[] = "kovra_handle_get_number_of_sessions";
    // The member pointer is what makes this the session count; the lead-out and track counts
    // differ only in that argument and in the message.
    return count_entries(handle, &kovra_handle::sessions_array, number_of_sessions,
                         "%s: unable to retrieve number of elements in sessions array.", function,
                         tesk_error_unwrap(error));
}

int kovra_handle_get_session(kovra_handle_t *handle, int32_t session_index, uint64_t *start_sector,
                             uint64_t *number_of_sectors, kovra_error_t **error) {
    static constexpr char function[] = "kovra_handle_get_session";
    // Indexes are those of the append order, starting at 0: the first session appended is session
    // 0.
    return get_sector_range(handle, &kovra_handle::sessions_array, session_index, start_sector,
                            number_of_sectors,
                            "%s: unable to retrieve session sector range: %d from array.", function,
                            tesk_error_unwrap(error));
}

int kovra_handle_append_session(kovra_handle_t *handle, uint64_t start_sector,
                                uint64_t number_of_sectors, kovra_error_t **error) {
    static constexpr char function[] = "kovra_handle_append_session";
    // The range is stored as given, without comparing it with the sessions already present.
    // Keeping the sessions in order is therefore up to the caller.
    return append_sector_range(
        handle, &kovra_handle::sessions_array, start_sector, number_of_sectors,
        "%s: unable to append session sector range to array.", function, tesk_error_unwrap(error));
}

int kovra_handle_get_number_of_lead_outs(kovra_handle_t *handle, int32_t *number_of_lead_outs,
                                         kovra_error_t **error) {
    static constexpr char function[] = "kovra_handle_get_number_of_lead_outs";
    return count_entries(handle, &kovra_handle::lead_outs_array, number_of_lead_outs,
                         "%s: unable to retrieve number of elements in lead-outs array.", function,
                         tesk_error_unwrap(error));
}

int kovra_handle_get_lead_out(kovra_handle_t *handle, int32_t lead_out_index,
                              uint64_t *start_sector, uint64_t *number_of_sectors,
                              kovra_error_t **error) {
    static constexpr char function[] = "kovra_handle_get_lead_out";
    // Lead-outs have an array of their own, so a lead-out index is independent of any session or
    // track index.
    return get_sector_range(handle, &kovra_handle::lead_outs_array, lead_out_index, start_sector,
                            number_of_sectors,
                            "%s: unable to retrieve lead-out sector range: %d from array.",
                            function, tesk_error_unwrap(error));
}

int kovra_handle_append_lead_out(kovra_handle_t *handle, uint64_t start_sector,
                                 uint64_t number_of_sectors, kovra_error_t **error) {
    static constexpr char function[] = "kovra_handle_append_lead_out";
    // Only the lead-outs array grows; neither the sessions nor the handle's sector count is
    // adjusted to match.
    return append_sector_range(
        handle, &kovra_handle::lead_outs_array, start_sector, number_of_sectors,
        "%s: unable to append lead-out sector range to array.", function, tesk_error_unwrap(error));
}

int kovra_handle_get_number_of_tracks(kovra_handle_t *handle, int32_t *number_of_tracks,
                                      kovra_error_t **error) {
    static constexpr char function[] = "kovra_handle_get_number_of_tracks";
    return count_entries(handle, &kovra_handle::tracks_array, number_of_tracks,
                         "%s: unable to retrieve number of elements in tracks array.", function,
                         tesk_error_unwrap(error));
}

int kovra_handle_get_track(kovra_handle_t *handle, int32_t track_index, uint64_t *start_sector,
                           uint64_t *number_of_sectors, uint8_t *type, int32_t *data_file_index,
                           uint64_t *data_file_start_sector, kovra_error_t **error_out) {
    static constexpr char function[] = "kovra_handle_get_track";
    tesk_error **error = tesk_error_unwrap(error_out);
    if (check_handle(handle, function, error) != 1) return -1;
    kovra_track_value *track = nullptr;
    // The lookup is written out here because a track record has more values than a sector range
    // and does not fit get_sector_range.
    if (mossel_array_get_entry_by_index(handle->tracks_array, track_index, &track, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                "%s: unable to retrieve track value: %d from array.", function,
                                track_index);
    }
    // The five output pointers go straight to the record's getter. The pregap is not among them;
    // it has its own function, kovra_handle_get_track_pregap.
    if (kovra_track_value_get(track, start_sector, number_of_sectors, type, data_file_index,
                              data_file_start_sector, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                "%s: unable to retrieve track value.", function);
    }
    return 1;
}

int kovra_handle_get_track_pregap(kovra_handle_t *handle, int32_t track_index,
                                  uint64_t *number_of_sectors, kovra_error_t **error_out) {
    static constexpr char function[] = "kovra_handle_get_track_pregap";
    tesk_error **error = tesk_error_unwrap(error_out);
    if (check_handle(handle, function, error) != 1) return -1;
    kovra_track_value *track = nullptr;
    // Besides looking up the index, this guarantees a non-null track, on which the read of
    // pregap_sectors below relies. It does not test the handle, so that check has to come first.
    if (kovra_handle_fetch_track(handle, track_index, &track, function, error) != 1) return -1;
    // Tested after the lookup, so when both the index and this pointer are bad, the index is what
    // gets reported.
    if (number_of_sectors == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid number of sectors.", function);
    }
    *number_of_sectors = track->pregap_sectors;
    return 1;
}

int kovra_handle_append_track(kovra_handle_t *handle, uint64_t start_sector,
                              uint64_t number_of_sectors, uint8_t type, int32_t data_file_index,
                              uint64_t data_file_start_sector, kovra_error_t **error) {
    return kovra_handle_append_track_with_pregap(handle, start_sector, number_of_sectors, type,
                                                 data_file_index, data_file_start_sector, 0, 0,
                                                 tesk_error_unwrap(error));
}

int kovra_handle_append_track_with_pregap(kovra_handle *handle, uint64_t start_sector,
                                          uint64_t number_of_sectors, uint8_t type,
                                          int32_t data_file_index, uint64_t data_file_start_sector,
                                          uint64_t pregap_sectors, uint64_t index_01_offset,
                                          tesk_error **error) {
    // One operation under two names: its messages are those of the export.
    static constexpr char function[] = "kovra_handle_append_track";
    if (check_handle(handle, function, error) != 1) return -1;
    kovra_track_value *created = nullptr;
    if (kovra_track_value_initialize(&created, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_INITIALIZE_FAILED,
                                "%s: unable to create track value.", function);
    }
    track_value_owner track(created);
    if (kovra_track_value_set(track.get(), start_sector, number_of_sectors, type, data_file_index,
                              data_file_start_sector, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_SET_FAILED,
                                "%s: unable to set track value.", function);
    }
    if (pregap_sectors > data_file_start_sector) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_VALUE_OUT_OF_BOUNDS,
                                "%s: pregap value out of bounds.", function);
    }
    track->pregap_sectors = pregap_sectors;
    track->index_01_offset = index_01_offset;
    int32_t index = 0;
    if (mossel_array_append_entry(handle->tracks_array, &index, track.get(), error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_APPEND_FAILED,
                                "%s: unable to append track to array.", function);
    }
    track.release();
    return 1;
}
