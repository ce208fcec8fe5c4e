// SPDX-License-Identifier: MIT
// The raw read: a track's stored sectors, several at a time, straight from its
// data file into the caller's buffer through the data file IO pool.
#include <kovra/raw.h>

#include "kovra/kovra_raw_read.h"

#include "kovra/kovra_data_file_area.h"
#include "kovra/kovra_handle.h"
#include "kovra/kovra_handle_checks.h"
#include "kovra/kovra_handle_short_read.h"
#include "kovra/kovra_track_value.h"
#include "vorrel/vorrel_pool.h"

namespace {

int check_data_files_open(kovra_handle *handle, const char *function, tesk_error **error) {
    if (kovra_handle_check_io_handle(handle, function, error) != 1) return -1;
    return kovra_handle_check_data_file_pool(handle, function, error);
}

} // namespace

// The pool is tested before the track is fetched, so a handle without one fails whatever the track
// index. On success *track is ready for the buffer check and the reader, which do not test it for
// null.
int kovra_handle_check_track_read(kovra_handle *handle, int32_t track_index,
                                  kovra_track_value **track, const char *function,
                                  tesk_error **error) {
    if (check_data_files_open(handle, function, error) != 1) return -1;
    return kovra_handle_fetch_stored_track(handle, track_index, track, function, error);
}

int kovra_handle_check_track_buffer(const kovra_track_value *track, const void *buffer,
                                    uint64_t buffer_size, const char *function,
                                    tesk_error **error) {
    if (buffer == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid buffer.", function);
    }
    // The reader returns its byte count as a signed 64-bit value, so a larger buffer could ask for
    // a count that does not fit.
    if (buffer_size > static_cast<uint64_t>(INT64_MAX)) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_VALUE_EXCEEDS_MAXIMUM,
                                "%s: invalid buffer size value exceeds maximum.", function);
    }
    // Room for one sector means that a result of 0 can only stand for the end of the track. With
    // 2352-byte sectors, 2351 bytes are refused and 5000 bytes take two sectors.
    if (buffer_size < track->bytes_per_sector) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_VALUE_TOO_SMALL,
                                "%s: invalid buffer size value too small.", function);
    }
    return 1;
}

// Relies on both checks having passed: it divides by the track's sector size and tests neither the
// track nor the buffer.
int64_t kovra_handle_read_stored_track_sectors(kovra_handle *handle, const kovra_track_value *track,
                                               uint64_t sector_index, uint8_t *buffer,
                                               uint64_t buffer_size, const char *function,
                                               tesk_error **error) {
    // Reaching the end is a normal result, not an error. Returning here also keeps the subtraction
    // below from wrapping.
    if (sector_index >= track->number_of_sectors) return 0;
    uint64_t count = buffer_size / track->bytes_per_sector;
    // Cuts the request at the track's end: with 10 sectors, index 8 and room for 5, count becomes
    // 2.
    if (count > track->number_of_sectors - sector_index) {
        count = track->number_of_sectors - sector_index;
    }
    uint64_t area_offset = 0;
    if (kovra_handle_get_data_file_area_offset(handle, track->data_file_index, &area_offset,
                                               function, error) != 1) {
        return -1;
    }
    // Sector counts of a track fit in 32 bits, so the product cannot wrap.
    const uint64_t position =
        area_offset + track->data_file_offset + sector_index * track->bytes_per_sector;
    // The range test comes first, so the cast to the signed offset of the seek keeps its value.
    // With an area offset of 0, a track offset of 4704 and sector 3 of 2352 bytes, position is
    // 4704 + 7056 = 11760.
    if (position > static_cast<uint64_t>(INT64_MAX) ||
        vorrel_pool_seek_offset(handle->data_file_io_pool, track->data_file_index,
                                static_cast<int64_t>(position), SEEK_SET, error) == -1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_SEEK_FAILED,
                                "%s: unable to seek data file: %d offset: %I64i.", function,
                                track->data_file_index, position);
    }
    // Never more than buffer_size, as count was rounded down; bytes of the buffer beyond size stay
    // untouched.
    const uint64_t size = count * track->bytes_per_sector;
    uint64_t done = 0;
    // A single read(2) may deliver less than a large request.
    while (done < size) {
        // Each turn asks only for the rest, right behind what has arrived. If 4096 of 7056 bytes
        // came, the next turn asks for 2960 at buffer + 4096.
        const ssize_t read_count =
            vorrel_pool_read_buffer(handle->data_file_io_pool, track->data_file_index,
                                    buffer + done, static_cast<size_t>(size - done), error);
        if (read_count < 0) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_READ_FAILED,
                                    "%s: unable to read buffer from data file: %d.", function,
                                    track->data_file_index);
        }
        // No bytes before size is reached means that the data file ended early; without this exit
        // the loop would not end. The report gives the start and size of the whole request, and
        // the bytes already read stay in the buffer although the call fails.
        if (read_count == 0) {
            return kovra_handle_report_short_read(handle, track->data_file_index, position, size,
                                                  done, function, error);
        }
        done += static_cast<uint64_t>(read_count);
    }
    // A result above 0 is always the whole request, hence a multiple of the sector size.
    return static_cast<int64_t>(size);
}

int kovra_handle_get_track_bytes_per_sector(kovra_handle_t *handle, int32_t track_index,
                                            uint32_t *bytes_per_sector, kovra_error_t **error_out) {
    static constexpr char function[] = "kovra_handle_get_track_bytes_per_sector";
    tesk_error **error = tesk_error_unwrap(error_out);
    if (handle == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid handle.", function);
    }
    kovra_track_value *track = nullptr;
    if (kovra_handle_fetch_stored_track(handle, track_index, &track, function, error) != 1) {
        return -1;
    }
    // Tested after the track, in parameter order, so a bad track index is reported first when both
    // are wrong.
    if (bytes_per_sector == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid bytes per sector.", function);
    }
    *bytes_per_sector = track->bytes_per_sector;
    return 1;
}

// To read on, a caller advances sector_index by the returned bytes divided by the track's sector
// size, until 0 comes back.
int64_t kovra_handle_read_track_sectors(kovra_handle_t *handle, int32_t track_index,
                                        uint64_t sector_index, void *buffer, uint64_t buffer_size,
                                        kovra_error_t **error_out) {
    static constexpr char function[] = "kovra_handle_read_track_sectors";
    tesk_error **error = tesk_error_unwrap(error_out);
    kovra_track_value *track = nullptr;
    // The short-circuit matters: the buffer check reads the track's sector size, so it must not
    // run when the track check failed and track may be null.
    if (kovra_handle_check_track_read(handle, track_index, &track, function, error) != 1 ||
        kovra_handle_check_track_buffer(track, buffer, buffer_size, function, error) != 1) {
        return -1;
    }
    return kovra_handle_read_stored_track_sectors(
        handle, track, sector_index, static_cast<uint8_t *>(buffer), buffer_size, function, error);
}
