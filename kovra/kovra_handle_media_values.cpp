// SPDX-License-Identifier: MIT
// The media values: the size of the disc stream, derived from the last data
// file, and the lengths of the last track and the last session when the cue
// sheet left them open. The first computation lays a sheet with several data
// files out to fit them.
//
// With a single data file the whole stream is stored in it with the last
// track's sector size. With several, the stream ends where the whole stored
// sectors of the last data file end: at the disc sector where it begins (that
// of the last track, less the track's start inside it) plus those sectors.
#include "kovra/kovra_handle_media_values.h"

#include "kovra/kovra_data_file_area.h"
#include "kovra/kovra_handle.h"
#include "kovra/kovra_handle_checks.h"
#include "kovra/kovra_handle_layout.h"
#include "kovra/kovra_handle_track_extent.h"
#include "kovra/kovra_sector_range.h"
#include "kovra/kovra_track_value.h"
#include "mossel/mossel_array.h"
#include "vorrel/vorrel_pool.h"

namespace {

// The sectors from start_sector to the end of the stream, which must fit in 32 bits.
int remaining_sectors(const kovra_handle *handle, uint64_t start_sector, uint64_t *count,
                      const char *function, tesk_error **error) {
    // The difference wraps when the start lies beyond the end, and is refused then too.
    const uint64_t difference = handle->number_of_sectors - start_sector;
    if (difference > UINT32_MAX) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_VALUE_OUT_OF_BOUNDS,
                                "%s: number of sectors value out of bounds.", function);
    }
    *count = difference;
    return 1;
}

} // namespace

int kovra_handle_set_media_values(kovra_handle *handle, tesk_error **error) {
    static constexpr char function[] = "kovra_handle_set_media_values";
    if (kovra_handle_check_sector_size(handle, function, error) != 1) return -1;
    if (kovra_handle_check_data_file_pool(handle, function, error) != 1) return -1;
    int number_of_data_files = 0;
    if (vorrel_pool_get_number_of_handles(handle->data_file_io_pool, &number_of_data_files,
                                          error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                "%s: unable to retrieve number of file IO handles in pool.",
                                function);
    }
    // The bytes that hold sectors: a WAVE file's data chunk, any other whole file.
    uint64_t last_data_file_offset = 0;
    uint64_t last_data_file_size = 0;
    if (kovra_handle_get_data_file_area_bytes(handle, number_of_data_files - 1,
                                              &last_data_file_offset, &last_data_file_size,
                                              function, error) != 1) {
        return -1;
    }
    // Only the first computation lays the sheet out, before anything is read.
    if (handle->media_size == 0 && kovra_handle_fit_layout(handle, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_SET_FAILED,
                                "%s: unable to fit the layout to the data files.", function);
    }
    int32_t number_of_tracks = 0;
    if (mossel_array_get_number_of_entries(handle->tracks_array, &number_of_tracks, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                "%s: unable to retrieve number of elements in tracks array.",
                                function);
    }
    if (number_of_tracks == 0) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_VALUE_MISSING,
                                "%s: missing track values.", function);
    }
    const int32_t last_track_index = number_of_tracks - 1;
    kovra_track_value *last_track = nullptr;
    if (kovra_handle_fetch_stored_track(handle, last_track_index, &last_track, function, error) !=
        1) {
        return -1;
    }
    if (handle->media_size == 0) {
        uint64_t total = 0;
        if (number_of_data_files > 1) {
            uint64_t first_sector = last_track->start_sector;
            if (last_track->data_file_index == number_of_data_files - 1)
                first_sector -= last_track->data_file_start_sector;
            total = last_track->bytes_per_sector * first_sector;
        }
        total += last_data_file_size;
        handle->number_of_sectors = total / last_track->bytes_per_sector;
        handle->media_size = handle->number_of_sectors * handle->io_handle->bytes_per_sector;
    }
    if (last_track->number_of_sectors == 0) {
        uint64_t count = 0;
        if (remaining_sectors(handle, last_track->start_sector, &count, function, error) != 1) {
            return -1;
        }
        if (kovra_track_value_set(last_track, last_track->start_sector, count, last_track->type,
                                  last_track->data_file_index, last_track->data_file_start_sector,
                                  error) != 1) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_SET_FAILED,
                                    "%s: unable to set last track value.", function);
        }
    }
    if (kovra_handle_set_track_extents(handle, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_SET_FAILED,
                                "%s: unable to set track extents.", function);
    }
    int32_t number_of_sessions = 0;
    if (mossel_array_get_number_of_entries(handle->sessions_array, &number_of_sessions, error) !=
        1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                "%s: unable to retrieve number of elements in sessions array.",
                                function);
    }
    if (number_of_sessions == 0) return 1;
    const int32_t last_session_index = number_of_sessions - 1;
    kovra_sector_range *last_session = nullptr;
    if (mossel_array_get_entry_by_index(handle->sessions_array, last_session_index, &last_session,
                                        error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                "%s: unable to retrieve session sector range: %d from array.",
                                function, last_session_index);
    }
    if (last_session == nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_VALUE_MISSING,
                                "%s: missing sessions sector range: %d.", function,
                                last_session_index);
    }
    if (last_session->number_of_sectors != 0) return 1;
    uint64_t count = 0;
    if (remaining_sectors(handle, last_session->start_sector, &count, function, error) != 1) {
        return -1;
    }
    if (kovra_sector_range_set(last_session, last_session->start_sector, count, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_SET_FAILED,
                                "%s: unable to set last session sector range.", function);
    }
    return 1;
}
