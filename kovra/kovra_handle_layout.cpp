// SPDX-License-Identifier: MIT
// Fitting the layout of a sheet with several FILE statements to the sizes of
// its data files, once they are open.
//
// Design notes:
// - The sheet was parsed with absolute positions, counted from the start of
//   the first data file, a later data file beginning at the first index of
//   its first track. That layout stays when it fits: every data file but the
//   last holds exactly the whole stored sectors that the layout places in it,
//   from its beginning to the beginning of the next, and every track lies
//   inside its own data file.
// - Otherwise the sheet is parsed again with each FILE's positions counted
//   from the start of its own data file, the data files following each other
//   on the disc in FILE order, each beginning where the whole stored sectors
//   of the one before end. That layout replaces the first when every position
//   lies inside its own data file and every data file holds a track.
// - When neither fits, the layout as parsed stays.
// - A sheet read leniently may give a session gap before a data file, sectors
//   that no data file stores: its data files are then laid out per data
//   file only, each gap between the data file before and its own.
// - The whole stored sectors of a data file are counted from the bytes that
//   hold its sectors (a WAVE file's data chunk) in the stored sector size of
//   the last track placed in it; a data file without a track, or
//   whose last track has no stored sector size, leaves the layout as parsed.
#include "kovra/kovra_handle_layout.h"

#include <cstdint>
#include <utility>

#include <kovra/handle.h>
#include <kovra/opening.h>

#include "kovra/cue/cue_parser.h"
#include "kovra/cue/cue_parser_state.h"
#include "kovra/kovra_data_file_area.h"
#include "kovra/kovra_handle.h"
#include "kovra/kovra_handle_checks.h"
#include "kovra/kovra_track_value.h"
#include "mossel/mossel_array.h"
#include "tesk/tesk_memory.h"
#include "vorrel/vorrel_pool.h"

namespace {

constexpr uint64_t unset = UINT64_MAX;

// Frees a handle that holds a layout being built.
struct handle_guard {
    kovra_handle_t *handle = nullptr;
    ~handle_guard() { kovra_handle_free(&handle, nullptr); }
};

// The whole stored sectors of each of the number_of_data_files data files.
// Returns 1, 0 when a data file cannot be sized, -1 on error.
int count_stored_sectors(kovra_handle *handle, int32_t number_of_data_files,
                         int32_t number_of_tracks, uint64_t *stored_sectors, uint64_t *sector_sizes,
                         const char *function, tesk_error **error) {
    for (int32_t file = 0; file < number_of_data_files; file++)
        sector_sizes[file] = 0;
    for (int32_t index = 0; index < number_of_tracks; index++) {
        kovra_track_value *track = nullptr;
        if (kovra_handle_fetch_track(handle, index, &track, function, error) != 1) return -1;
        if (track->data_file_index >= number_of_data_files) return 0;
        sector_sizes[track->data_file_index] = track->bytes_per_sector;
    }
    for (int32_t file = 0; file < number_of_data_files; file++) {
        if (sector_sizes[file] == 0) return 0;
        // Counted from the bytes that hold sectors, as the stream counts them:
        // a WAVE file's header is not a sector.
        uint64_t offset = 0;
        uint64_t size = 0;
        if (kovra_handle_get_data_file_area_bytes(handle, file, &offset, &size, function, error) !=
            1) {
            return -1;
        }
        stored_sectors[file] = size / sector_sizes[file];
    }
    return 1;
}

// Whether the layout as parsed fits the data files; first_sectors receives
// where each data file begins. Returns 1, 0, or -1 on error.
int layout_fits(kovra_handle *handle, int32_t number_of_data_files, int32_t number_of_tracks,
                const uint64_t *stored_sectors, uint64_t *first_sectors, const char *function,
                tesk_error **error) {
    for (int32_t file = 0; file < number_of_data_files; file++)
        first_sectors[file] = unset;
    int32_t previous_file = 0;
    for (int32_t index = 0; index < number_of_tracks; index++) {
        kovra_track_value *track = nullptr;
        if (kovra_handle_fetch_track(handle, index, &track, function, error) != 1) return -1;
        const int32_t file = track->data_file_index;
        if (file < previous_file) return 0;
        previous_file = file;
        const uint64_t first_sector = track->start_sector - track->data_file_start_sector;
        if (first_sectors[file] == unset) first_sectors[file] = first_sector;
        if (first_sectors[file] != first_sector) return 0;
        const uint64_t stored = stored_sectors[file];
        if (track->data_file_start_sector > stored ||
            track->number_of_sectors > stored - track->data_file_start_sector) {
            return 0;
        }
    }
    for (int32_t file = 0; file < number_of_data_files; file++) {
        if (first_sectors[file] == unset) return 0;
        if (file + 1 < number_of_data_files &&
            (first_sectors[file + 1] < first_sectors[file] ||
             first_sectors[file + 1] - first_sectors[file] != stored_sectors[file])) {
            return 0;
        }
    }
    return 1;
}

} // namespace

int kovra_handle_fit_layout(kovra_handle *handle, tesk_error **error) {
    static constexpr char function[] = "kovra_handle_fit_layout";
    if (handle == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid handle.", function);
    }
    // The text serves this fit only; a sheet with one FILE keeps none.
    tesk_buffer<uint8_t> text(handle->toc_file_data);
    const size_t text_size = handle->toc_file_data_size;
    const tesk_buffer<uint64_t> gaps(handle->data_file_gaps);
    const size_t number_of_gaps = handle->number_of_data_file_gaps;
    handle->toc_file_data = nullptr;
    handle->toc_file_data_size = 0;
    handle->data_file_gaps = nullptr;
    handle->number_of_data_file_gaps = 0;
    if (text == nullptr) return 1;

    int32_t number_of_data_files = 0;
    if (mossel_array_get_number_of_entries(handle->data_file_descriptors_array,
                                           &number_of_data_files, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                "%s: unable to retrieve number of data file descriptors.",
                                function);
    }
    int number_of_handles = 0;
    if (vorrel_pool_get_number_of_handles(handle->data_file_io_pool, &number_of_handles, error) !=
        1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                "%s: unable to retrieve number of file IO handles in pool.",
                                function);
    }
    int32_t number_of_tracks = 0;
    if (mossel_array_get_number_of_entries(handle->tracks_array, &number_of_tracks, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                "%s: unable to retrieve number of elements in tracks array.",
                                function);
    }
    // A caller's pool of another shape keeps the layout as parsed.
    if (number_of_data_files < 2 || number_of_handles != number_of_data_files ||
        number_of_tracks == 0) {
        return 1;
    }
    const auto count = static_cast<size_t>(number_of_data_files);
    tesk_buffer<uint64_t> values(tesk_memory_allocate_array<uint64_t>(3 * count));
    if (values == nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_MEMORY, TESK_MEMORY_ERROR_INSUFFICIENT,
                                "%s: unable to create data file sectors.", function);
    }
    uint64_t *stored_sectors = values.get();
    uint64_t *first_sectors = stored_sectors + count;
    uint64_t *sector_sizes = first_sectors + count;
    int result = count_stored_sectors(handle, number_of_data_files, number_of_tracks,
                                      stored_sectors, sector_sizes, function, error);
    if (result != 1) return result;
    // Positions that count from the first data file cannot pass a session
    // gap that no data file stores.
    const bool has_gaps = gaps != nullptr && number_of_gaps == count;
    if (!has_gaps) {
        result = layout_fits(handle, number_of_data_files, number_of_tracks, stored_sectors,
                             first_sectors, function, error);
        if (result != 0) return result;
    }

    first_sectors[0] = has_gaps ? gaps.get()[0] : 0;
    for (size_t file = 1; file < count; file++) {
        first_sectors[file] =
            first_sectors[file - 1] + stored_sectors[file - 1] + (has_gaps ? gaps.get()[file] : 0);
    }
    const cue_data_file_placement placement = {first_sectors, stored_sectors, number_of_data_files};
    handle_guard laid_out;
    if (kovra_handle_initialize(&laid_out.handle, reinterpret_cast<kovra_error_t **>(error)) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_INITIALIZE_FAILED,
                                "%s: unable to create layout per data file.", function);
    }
    result =
        cue_parser_parse_buffer_per_file(laid_out.handle, text.get(), text_size, &placement, error);
    if (result == -1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_SET_FAILED,
                                "%s: unable to lay out the positions per data file.", function);
    }
    if (result == 1) {
        // The layout as parsed goes with the handle that built the new one.
        std::swap(handle->sessions_array, laid_out.handle->sessions_array);
        std::swap(handle->lead_outs_array, laid_out.handle->lead_outs_array);
        std::swap(handle->tracks_array, laid_out.handle->tracks_array);
        handle->positions_reading = KOVRA_POSITIONS_PER_DATA_FILE;
    }
    return 1;
}
