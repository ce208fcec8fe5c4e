// SPDX-License-Identifier: MIT
// Each track's own extent, computed once the layout fits the data files, and
// the reads of its stored sectors.
//
// Design notes:
// - A track's first index is its start less its pregap; the first track's is
//   sector 0, and its pregap reaches to its INDEX 01. The extent ends at the
//   next track's first index, or earlier where the track's layout ends (a
//   lead-out, a run-out, the end of its data file's whole stored sectors
//   when the next track lies in another data file, the end of the disc
//   stream). A data file cut short inside a track does not shorten it: its
//   missing sectors fail to read, as the track's do.
// - In one data file the layout counts a pregap in the track before, so the
//   extent of that track stops short of its layout's end; with one data file
//   per track the pregap lies before the track's start in its own file and
//   outside every track of the layout. Either way a track's extent is stored
//   in its own data file without a break: its pregap never reaches back past
//   the start of the track's data file (the layout keeps it so).
#include <kovra/track_extent.h>

#include "kovra/kovra_handle_track_extent.h"

#include <algorithm>

#include "kovra/kovra_handle.h"
#include "kovra/kovra_handle_checks.h"
#include "kovra/kovra_raw_read.h"
#include "kovra/kovra_track_value.h"
#include "mossel/mossel_array.h"

namespace {

// The first index of track index.
uint64_t first_index(const kovra_track_value *track, int32_t index) {
    return index == 0 ? track->start_sector : track->start_sector - track->pregap_sectors;
}

// The track at index as a track value over its own extent, so that the
// stored-sector reads of a track serve it.
int fetch_extent(kovra_handle_t *handle, int32_t track_index, kovra_track_value *extent,
                 const char *function, tesk_error **error) {
    kovra_track_value *track = nullptr;
    if (kovra_handle_check_track_read(handle, track_index, &track, function, error) != 1) {
        return -1;
    }
    const uint64_t before_start = track->start_sector - track->extent_first_sector;
    *extent = *track;
    extent->start_sector = track->extent_first_sector;
    extent->number_of_sectors = track->extent_number_of_sectors;
    extent->end_sector = extent->start_sector + extent->number_of_sectors;
    extent->data_file_start_sector = track->data_file_start_sector - before_start;
    extent->data_file_offset = extent->data_file_start_sector * track->bytes_per_sector;
    return 1;
}

} // namespace

int kovra_handle_set_track_extents(kovra_handle *handle, tesk_error **error) {
    static constexpr char function[] = "kovra_handle_set_track_extents";
    int32_t number_of_tracks = 0;
    if (mossel_array_get_number_of_entries(handle->tracks_array, &number_of_tracks, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                "%s: unable to retrieve number of elements in tracks array.",
                                function);
    }
    kovra_track_value *next = nullptr;
    if (number_of_tracks > 0 && kovra_handle_fetch_track(handle, 0, &next, function, error) != 1) {
        return -1;
    }
    for (int32_t index = 0; index < number_of_tracks; index++) {
        kovra_track_value *track = next;
        next = nullptr;
        if (index + 1 < number_of_tracks &&
            kovra_handle_fetch_track(handle, index + 1, &next, function, error) != 1) {
            return -1;
        }
        const uint64_t first = first_index(track, index);
        uint64_t end = track->end_sector;
        if (next != nullptr) end = std::min(end, first_index(next, index + 1));
        end = std::max(first, end);
        track->extent_first_sector = first;
        track->extent_number_of_sectors = end - first;
        track->extent_pregap_sectors =
            std::min(index == 0 ? track->index_01_offset : track->pregap_sectors, end - first);
    }
    return 1;
}

int kovra_handle_get_track_extent(kovra_handle_t *handle, int32_t track_index,
                                  uint64_t *first_sector, uint64_t *number_of_sectors,
                                  uint64_t *pregap_sectors, kovra_error_t **error_out) {
    static constexpr char function[] = "kovra_handle_get_track_extent";
    tesk_error **error = tesk_error_unwrap(error_out);
    if (kovra_handle_check_data_file_pool(handle, function, error) != 1) return -1;
    kovra_track_value *track = nullptr;
    if (kovra_handle_fetch_track(handle, track_index, &track, function, error) != 1) return -1;
    if (first_sector == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid first sector.", function);
    }
    if (number_of_sectors == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid number of sectors.", function);
    }
    if (pregap_sectors == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid pregap sectors.", function);
    }
    *first_sector = track->extent_first_sector;
    *number_of_sectors = track->extent_number_of_sectors;
    *pregap_sectors = track->extent_pregap_sectors;
    return 1;
}

int64_t kovra_handle_read_track_extent_sectors(kovra_handle_t *handle, int32_t track_index,
                                               uint64_t sector_index, void *buffer,
                                               uint64_t buffer_size, kovra_error_t **error_out) {
    static constexpr char function[] = "kovra_handle_read_track_extent_sectors";
    tesk_error **error = tesk_error_unwrap(error_out);
    kovra_track_value extent{};
    if (fetch_extent(handle, track_index, &extent, function, error) != 1 ||
        kovra_handle_check_track_buffer(&extent, buffer, buffer_size, function, error) != 1) {
        return -1;
    }
    return kovra_handle_read_stored_track_sectors(handle, &extent, sector_index,
                                                  static_cast<uint8_t *>(buffer), buffer_size,
                                                  function, error);
}

int64_t kovra_handle_read_track_extent_samples(kovra_handle_t *handle, int32_t track_index,
                                               uint64_t sector_index, void *buffer,
                                               uint64_t buffer_size, kovra_error_t **error_out) {
    static constexpr char function[] = "kovra_handle_read_track_extent_samples";
    tesk_error **error = tesk_error_unwrap(error_out);
    kovra_track_value extent{};
    if (fetch_extent(handle, track_index, &extent, function, error) != 1) return -1;
    return kovra_handle_read_stored_track_samples(handle, &extent, sector_index, buffer,
                                                  buffer_size, function, error);
}
