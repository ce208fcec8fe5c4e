// SPDX-License-Identifier: MIT
// Reading the disc stream.
//
// The stream is every sector of the disc as 2048 bytes of user data. A read
// works in passes: each pass asks the area that holds the current sector (the
// track under the track cursor, then the lead-out under the lead-out cursor,
// else an unspecified sector in a gap) for as much as fits, and advances the
// position and cursors by what it delivered. An area request is one seek of
// its data file, then one read straight into the caller's buffer for sectors
// stored with 2048 bytes; other sectors are read and reduced by the sector
// data conversion in slices of 256, through one scratch buffer that the
// handle keeps, so that memory stays bounded whatever the request.
//
// The scratch buffer doubles as a read-ahead window. A request that starts
// where the last one left off in the same data file, and is at most half the
// window, reads ahead with its one seek and read: its own stored bytes and as
// many more of its size as fit in the window and in the data file's area
// (requests of 2048-byte sectors only below 32 KiB). A request whose stored
// bytes the window holds is served from it with no pool call: copied for
// sectors of 2048 bytes, converted straight from the window otherwise. The
// first request of a run, and a request at a random place, reads what it
// needs as above. A read-ahead that fails or comes short of the request is
// dropped, error and all, and the request is read as above, so that what a
// request returns, errors included, is what it returns without the window.
// Any failure, any slice read into the scratch buffer, and any change of the
// data files or the pool forget the window.
//
// Lead-outs and gap sectors are stored after the sectors of the track before
// them, in that track's data file; when they lie past the end of the file
// they read as zeros. A track's sectors must all be present.
//
// A track's pregap, the sectors just before its start, lies in the track
// before it or in the gap before it, but is read as the pregap's own track:
// zeros for audio, otherwise the stored sectors before the track's start in
// its data file, delivered without verification: the user data comes from
// where the track's type keeps it, its framing and sub-header unread.
#include <kovra/access.h>

#include <algorithm>
#include <cstring>

#include "kovra/kovra_data_file_area.h"
#include "kovra/kovra_handle.h"
#include "kovra/kovra_handle_checks.h"
#include "kovra/kovra_handle_recovered_read.h"
#include "kovra/kovra_handle_short_read.h"
#include "kovra/kovra_sector_conversion.h"
#include "kovra/kovra_sector_range.h"
#include "kovra/kovra_track_value.h"
#include "mossel/mossel_array.h"
#include "tesk/tesk_memory.h"
#include "vorrel/vorrel_pool.h"

namespace {

// What an area reader asks of its data file: whole stored sectors of one
// track's layout, delivered from sector_offset of the first one.
struct stored_request {
    int32_t data_file_index;
    uint64_t position;      // byte position of the first stored sector in the data file
    uint64_t sector_count;  // number of stored sectors wanted
    uint32_t stored_size;   // bytes per stored sector
    uint8_t track_type;     // layout of the stored sectors
    uint32_t sector_offset; // first byte of the first sector's user data to deliver
    bool unverified;        // converted without its checks, as a data track's pregap is
};

// Reduces stored sectors of a request to user data.
int64_t convert_sectors(kovra_handle *handle, const stored_request &request, const uint8_t *bytes,
                        uint64_t size, uint8_t *buffer, uint64_t buffer_size,
                        uint32_t sector_offset, tesk_error **error) {
    const auto convert = request.unverified ? kovra_io_handle_copy_unverified_sector_data_to_buffer
                                            : kovra_io_handle_copy_sector_data_to_buffer;
    return convert(handle->io_handle, bytes, size, request.stored_size, request.track_type, buffer,
                   buffer_size, sector_offset, error);
}

// Stored sectors that need converting are read and converted a slice at a
// time, through the handle's scratch buffer, so that memory stays bounded
// whatever the request. A slice of 256 sectors (600 KiB) still fits the cache
// between its read and its conversion, and the platform copies file data in
// reads of half a megabyte and more at up to twice the speed of smaller ones
// (bench/read_path_benchmark.cpp measures it).
constexpr uint64_t slice_sectors = 256;
// The platform copies file data fastest into a buffer that lies at the same
// place within a cache line as the file position: each slice goes that far
// into the scratch buffer.
constexpr uint64_t cache_line_size = 64;
// The read-ahead window holds two slices of CDG sectors, the largest stored
// sectors: small sequential requests read 20 % faster from fills of a
// megabyte than from fills of one slice (bench/library-benchmarks.sh, paired
// rows), while large requests keep their slices to the cache.
constexpr uint64_t window_capacity = 2 * slice_sectors * 2448;
constexpr size_t sector_data_size = window_capacity + cache_line_size;
// A request of sectors of 2048 bytes reads ahead only while it is smaller than
// this: from there on, copying it out of the window costs more than the
// system calls that the window saves (bench/library-benchmarks.sh).
constexpr uint64_t direct_read_ahead_limit = 32 << 10;

// Where in the scratch buffer the stored bytes at position go.
uint8_t *scratch_for(uint8_t *sector_data, uint64_t position) {
    return sector_data +
           ((position - reinterpret_cast<uintptr_t>(sector_data)) & (cache_line_size - 1));
}

// The handle's scratch buffer, made on first use; it is never cleared, as
// each slice is read into it before it is converted.
uint8_t *sector_data(kovra_handle *handle, const char *function, tesk_error **error) {
    if (handle->sector_data == nullptr) {
        handle->sector_data = static_cast<uint8_t *>(tesk_memory_allocate(sector_data_size));
        if (handle->sector_data == nullptr) {
            tesk_error_set(error, TESK_ERROR_DOMAIN_MEMORY, TESK_MEMORY_ERROR_INSUFFICIENT,
                           "%s: unable to create sector data.", function);
        }
    }
    return handle->sector_data;
}

// The reads of one request from its data file, one after another from the
// request's position. A read that comes short is reported as the short read
// of the whole request, as one read of it would have been.
struct data_file_reads {
    kovra_handle *handle;
    int32_t data_file_index;
    uint64_t position; // where the request starts in the data file
    uint64_t size;     // bytes of the whole request
    uint64_t done;     // bytes read so far

    // Reads the next count bytes into target; returns 1 or -1.
    int next(uint8_t *target, uint64_t count, const char *function, tesk_error **error) {
        const auto read_count = vorrel_pool_read_buffer(handle->data_file_io_pool, data_file_index,
                                                        target, static_cast<size_t>(count), error);
        if (read_count < 0) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_READ_FAILED,
                                    "%s: unable to read buffer from data file: %d.", function,
                                    data_file_index);
        }
        if (static_cast<uint64_t>(read_count) != count) {
            return kovra_handle_report_short_read(handle, data_file_index, position, size,
                                                  done + static_cast<uint64_t>(read_count),
                                                  function, error);
        }
        done += count;
        return 1;
    }
};

// The stored bytes of a request: read_size bytes from position (the area
// offset included) of its data file, and whether they are user data as they
// stand (sectors of 2048 bytes, from the request's sector offset on).
struct stored_range {
    uint64_t position;
    uint64_t read_size;
    bool direct;
};

// Whether the window holds the stored bytes of range from data file index.
bool window_holds(const kovra_read_window &window, int32_t index, const stored_range &range) {
    return window.bytes != nullptr && window.data_file_index == index &&
           range.position >= window.start && range.position - window.start <= window.size &&
           range.read_size <= window.size - (range.position - window.start);
}

// Fills the window from the position of range, which continues a run of
// requests: one seek and one read of the range and of as many more of its
// size as fit in the window's capacity and in the data file's area, so that
// a run of requests of one size reads each stored byte once. A range that
// leaves no room for another one is not read ahead. Returns true when the
// window then holds the range. A read-ahead that fails or comes short of the
// range leaves no window and no error, so that the request is read, and
// fails, as it would without one.
bool fill_window(kovra_handle *handle, int32_t index, const stored_range &range,
                 const char *function, uint64_t &failed_size) {
    kovra_read_window &window = handle->read_window;
    window.bytes = nullptr;
    uint8_t *scratch = sector_data(handle, function, nullptr);
    uint64_t area_offset = 0;
    uint64_t area_size = 0;
    if (scratch == nullptr ||
        kovra_handle_get_data_file_area_bytes(handle, index, &area_offset, &area_size, function,
                                              nullptr) != 1) {
        return false;
    }
    const uint64_t area_end = area_offset + area_size;
    if (range.position > area_end) return false;
    const uint64_t room = std::min(window_capacity, area_end - range.position);
    if (room / range.read_size < 2) return false;
    const uint64_t size = room / range.read_size * range.read_size;
    uint8_t *bytes = scratch_for(scratch, range.position);
    failed_size = size;
    if (vorrel_pool_seek_offset(handle->data_file_io_pool, index,
                                static_cast<int64_t>(range.position), SEEK_SET, nullptr) == -1) {
        return false;
    }
    const auto count = vorrel_pool_read_buffer(handle->data_file_io_pool, index, bytes,
                                               static_cast<size_t>(size), nullptr);
    if (count < 0 || static_cast<uint64_t>(count) < range.read_size ||
        static_cast<uint64_t>(count) > size) {
        return false;
    }
    failed_size = 0;
    window.bytes = bytes;
    window.start = range.position;
    window.size = static_cast<uint64_t>(count);
    window.data_file_index = index;
    return true;
}

// Delivers the user data of a request whose stored bytes the window holds:
// a copy for sectors of 2048 bytes, else the conversion straight from there.
int64_t deliver_from_window(kovra_handle *handle, const stored_request &request,
                            const stored_range &range, uint8_t *buffer, uint64_t buffer_size,
                            const char *function, tesk_error **error) {
    const kovra_read_window &window = handle->read_window;
    const uint8_t *bytes = window.bytes + (range.position - window.start);
    if (range.direct) {
        std::memcpy(buffer, bytes, static_cast<size_t>(range.read_size));
        return static_cast<int64_t>(range.read_size);
    }
    const int64_t count = convert_sectors(handle, request, bytes, range.read_size, buffer,
                                          buffer_size, request.sector_offset, error);
    if (count < 0) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_COPY_FAILED,
                                "%s: unable to copy sector data to buffer.", function);
    }
    return count;
}

int64_t read_stored_range_alone(kovra_handle *handle, const stored_request &request,
                                const stored_range &range, uint8_t *buffer, uint64_t buffer_size,
                                const char *function, tesk_error **error);

// Reads the stored range of a request and delivers their user data into
// buffer: from the window when it holds them or when a read-ahead for a
// request that continues the run fills it; otherwise one seek, then one read
// straight into buffer for sectors of 2048 bytes, else one read and one
// conversion per slice. Returns the bytes delivered or -1.
int64_t read_stored_range(kovra_handle *handle, const stored_request &request,
                          const stored_range &range, uint8_t *buffer, uint64_t buffer_size,
                          const char *function, tesk_error **error) {
    kovra_read_window &window = handle->read_window;
    const int32_t index = request.data_file_index;
    uint64_t failed_size = 0;
    // An empty request or a missing buffer fails as it always does.
    if (buffer != nullptr && range.read_size != 0) {
        if (window_holds(window, index, range) ||
            (range.read_size < (range.direct ? direct_read_ahead_limit : window_capacity) &&
             window.has_next != 0 && window.next_data_file_index == index &&
             window.next == range.position &&
             fill_window(handle, index, range, function, failed_size))) {
            return deliver_from_window(handle, request, range, buffer, buffer_size, function,
                                       error);
        }
    }
    const int64_t delivered =
        read_stored_range_alone(handle, request, range, buffer, buffer_size, function, error);
    // The request read alone what the read-ahead could not: a medium or disk
    // that fails now and then, which the caller may want to know of.
    if (failed_size != 0 && delivered >= 0) {
        kovra_handle_notify_recovered_read(index, range.position, failed_size, function);
    }
    return delivered;
}

// Reads the stored range of a request as read_stored_range does without the
// window. Returns the bytes delivered or -1.
int64_t read_stored_range_alone(kovra_handle *handle, const stored_request &request,
                                const stored_range &range, uint8_t *buffer, uint64_t buffer_size,
                                const char *function, tesk_error **error) {
    kovra_read_window &window = handle->read_window;
    const int32_t index = request.data_file_index;
    const uint64_t position = range.position;
    const uint64_t read_size = range.read_size;
    uint8_t *scratch = nullptr;
    if (!range.direct) {
        if ((scratch = sector_data(handle, function, error)) == nullptr) return -1;
        window.bytes = nullptr;
    }
    if (vorrel_pool_seek_offset(handle->data_file_io_pool, index, static_cast<int64_t>(position),
                                SEEK_SET, error) == -1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_SEEK_FAILED,
                                "%s: unable to seek data file: %d offset: %I64i.", function, index,
                                position);
    }
    data_file_reads reads = {handle, index, position, read_size, 0};
    if (range.direct) {
        if (reads.next(buffer, read_size, function, error) != 1) return -1;
        return static_cast<int64_t>(read_size);
    }

    const uint64_t slice_size = slice_sectors * request.stored_size;
    uint64_t delivered = 0;
    uint32_t sector_offset = request.sector_offset;
    // The first slice is converted even when it is empty, so that a request
    // of no sectors fails in the conversion's checks.
    do {
        const uint64_t size = std::min(read_size - reads.done, slice_size);
        uint8_t *slice = scratch_for(scratch, position + reads.done);
        if (reads.next(slice, size, function, error) != 1) return -1;
        tesk_error *conversion_error = nullptr;
        const int64_t count = convert_sectors(handle, request, slice, size, buffer + delivered,
                                              buffer_size - delivered, sector_offset,
                                              error != nullptr ? &conversion_error : nullptr);
        if (count < 0) {
            // A failure to read the rest of the request comes first, as if the
            // whole request had been read before any of it was converted.
            while (reads.done < read_size) {
                if (reads.next(scratch, std::min(read_size - reads.done, slice_size), function,
                               error) != 1) {
                    tesk_error_free(&conversion_error);
                    return -1;
                }
            }
            tesk_error_append(error, &conversion_error);
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                    TESK_RUNTIME_ERROR_COPY_FAILED,
                                    "%s: unable to copy sector data to buffer.", function);
        }
        delivered += static_cast<uint64_t>(count);
        sector_offset = 0;
    } while (reads.done < read_size);
    return static_cast<int64_t>(delivered);
}

// Reads the stored sectors of a request and delivers their user data into
// buffer (read_stored_range). A request that succeeds records where a request
// continuing it starts: after the bytes it delivered, or at the stored sector
// that holds the next byte of user data. Any failure forgets the window.
// Returns the bytes delivered or -1.
int64_t read_stored_sectors(kovra_handle *handle, const stored_request &request, uint8_t *buffer,
                            uint64_t buffer_size, const char *function, tesk_error **error) {
    const uint32_t bytes_per_sector = handle->io_handle->bytes_per_sector;
    stored_range range = {request.position, request.sector_count * request.stored_size,
                          request.stored_size == bytes_per_sector};
    if (range.direct) {
        range.position += request.sector_offset;
        range.read_size -= request.sector_offset;
        if (range.read_size > buffer_size) range.read_size = buffer_size;
    }
    kovra_read_window &window = handle->read_window;
    uint64_t area_offset = 0;
    if (kovra_handle_get_data_file_area_offset(handle, request.data_file_index, &area_offset,
                                               function, error) != 1) {
        kovra_read_window_forget(&window);
        return -1;
    }
    if (range.position > static_cast<uint64_t>(INT64_MAX) - area_offset) {
        kovra_read_window_forget(&window);
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_SEEK_FAILED,
                                "%s: unable to seek data file: %d offset: %I64i.", function,
                                request.data_file_index, range.position);
    }
    range.position += area_offset;
    const int64_t delivered =
        read_stored_range(handle, request, range, buffer, buffer_size, function, error);
    if (delivered < 0) {
        kovra_read_window_forget(&window);
        return -1;
    }
    window.has_next = 1;
    window.next_data_file_index = request.data_file_index;
    window.next =
        range.direct ? range.position + static_cast<uint64_t>(delivered)
                     : range.position + (request.sector_offset + static_cast<uint64_t>(delivered)) /
                                            bytes_per_sector * request.stored_size;
    return delivered;
}

// Fetches the lead-out at index; it must exist and not be null.
int fetch_lead_out(kovra_handle *handle, int32_t index, kovra_sector_range **lead_out,
                   const char *function, tesk_error **error) {
    if (mossel_array_get_entry_by_index(handle->lead_outs_array, index, lead_out, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                "%s: unable to retrieve lead-out sector range: %d from array.",
                                function, index);
    }
    if (*lead_out == nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_VALUE_MISSING,
                                "%s: missing lead-out sector range: %d.", function, index);
    }
    return 1;
}

// The current sector and the offset of the current position inside it.
int current_sector(kovra_handle *handle, uint64_t *sector, uint32_t *sector_offset,
                   const char *function, tesk_error **error) {
    if (kovra_handle_sector_of_offset(handle, handle->current_offset, sector, function, error) !=
        1) {
        return -1;
    }
    *sector_offset = static_cast<uint32_t>(static_cast<uint64_t>(handle->current_offset) -
                                           *sector * handle->io_handle->bytes_per_sector);
    return 1;
}

int sector_out_of_bounds(const char *function, tesk_error **error) {
    return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                            TESK_RUNTIME_ERROR_VALUE_OUT_OF_BOUNDS,
                            "%s: current sector value out of bounds.", function);
}

// Sectors needed to fill buffer_size bytes, rounded up.
uint64_t sectors_for(uint64_t buffer_size, uint32_t bytes_per_sector) {
    return buffer_size / bytes_per_sector + (buffer_size % bytes_per_sector != 0 ? 1 : 0);
}

// The track before a lead-out or gap holds its stored sectors.
int fetch_preceding_track(kovra_handle *handle, kovra_track_value **track, const char *function,
                          tesk_error **error) {
    return kovra_handle_fetch_stored_track(handle, handle->current_track_index - 1, track, function,
                                           error);
}

// Number of whole stored sectors in the area of the data file of track.
int stored_sectors_in_file(kovra_handle *handle, const kovra_track_value *track,
                           uint64_t *stored_sectors, const char *function, tesk_error **error) {
    uint64_t area_offset = 0;
    uint64_t area_size = 0;
    if (kovra_handle_get_data_file_area_bytes(handle, track->data_file_index, &area_offset,
                                              &area_size, function, error) != 1) {
        return -1;
    }
    *stored_sectors = area_size / track->bytes_per_sector;
    return 1;
}

// Zeros for a lead-out or gap whose stored sectors are missing.
int64_t deliver_zeros(uint8_t *buffer, uint64_t buffer_size, uint64_t size, const char *message,
                      const char *function, tesk_error **error) {
    if (buffer == nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_MEMORY, TESK_MEMORY_ERROR_COPY_FAILED,
                                message, function);
    }
    if (size > buffer_size) size = buffer_size;
    std::memset(buffer, 0, static_cast<size_t>(size));
    return static_cast<int64_t>(size);
}

// A sector offset outside the sector, impossible for an offset of the stream.
int check_sector_offset(uint32_t sector_offset, uint32_t bytes_per_sector, const char *function,
                        tesk_error **error) {
    if (sector_offset >= bytes_per_sector) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_VALUE_OUT_OF_BOUNDS,
                                "%s: invalid current sector offset value out of bounds.", function);
    }
    return 1;
}

// The track at index, when there is one: 1 with *track set, 0 when index lies
// past the last track, -1 on error.
int fetch_track_if_any(kovra_handle *handle, int32_t index, kovra_track_value **track,
                       const char *function, tesk_error **error) {
    int32_t number_of_tracks = 0;
    if (mossel_array_get_number_of_entries(handle->tracks_array, &number_of_tracks, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                "%s: unable to retrieve number of elements in tracks array.",
                                function);
    }
    if (index >= number_of_tracks) return 0;
    return kovra_handle_fetch_track(handle, index, track, function, error);
}

// The first sector of a track's pregap.
uint64_t pregap_start(const kovra_track_value *track) {
    return track->start_sector - track->pregap_sectors;
}

// Sectors sector .. end - 1 of the pregap of track: zeros for audio,
// otherwise its stored sectors before the track's start, unverified, or zeros
// where the data file lacks them.
int64_t read_pregap(kovra_handle *handle, const kovra_track_value *track, uint64_t sector,
                    uint32_t sector_offset, uint64_t end, uint8_t *buffer, uint64_t buffer_size,
                    const char *function, tesk_error **error) {
    const uint32_t bytes_per_sector = handle->io_handle->bytes_per_sector;
    uint64_t sector_count = sectors_for(buffer_size, bytes_per_sector);
    if (sector_count > end - sector) sector_count = end - sector;
    const uint64_t zeros = sector_count * bytes_per_sector - sector_offset;
    static constexpr char zeros_failed[] = "%s: unable to copy pregap data to buffer.";
    if (track->type == KOVRA_TRACK_TYPE_AUDIO) {
        return deliver_zeros(buffer, buffer_size, zeros, zeros_failed, function, error);
    }
    const uint64_t before_start = track->start_sector - sector;
    uint64_t stored_sectors = 0;
    if (stored_sectors_in_file(handle, track, &stored_sectors, function, error) != 1) return -1;
    if (stored_sectors < track->data_file_start_sector - before_start + sector_count) {
        return deliver_zeros(buffer, buffer_size, zeros, zeros_failed, function, error);
    }
    const stored_request request = {
        track->data_file_index,
        track->data_file_offset - before_start * track->bytes_per_sector,
        sector_count,
        track->bytes_per_sector,
        track->type,
        sector_offset,
        true,
    };
    return read_stored_sectors(handle, request, buffer, buffer_size, function, error);
}

// Adds delivered bytes to the position and the total; recomputes the sector.
int advance(kovra_handle *handle, int64_t delivered, uint64_t *total, uint64_t *sector,
            const char *function, tesk_error **error) {
    handle->current_offset += delivered;
    *total += static_cast<uint64_t>(delivered);
    return kovra_handle_sector_of_offset(handle, handle->current_offset, sector, function, error);
}

constexpr char read_from_track_function[] = "kovra_handle_read_buffer_from_track";

// The track reader after its checks: track, at the current track index,
// holds the current sector, sector_offset bytes into it.
int64_t read_from_track(kovra_handle *handle, const kovra_track_value *track, uint64_t sector,
                        uint32_t sector_offset, uint8_t *buffer, uint64_t buffer_size,
                        tesk_error **error) {
    static constexpr const char *function = read_from_track_function;
    // The part of the next track's pregap that lies in this track is the
    // next track's to read.
    const int32_t next_index = handle->current_track_index + 1;
    kovra_track_value *next = nullptr;
    const int has_next = fetch_track_if_any(handle, next_index, &next, function, error);
    if (has_next == -1) return -1;
    uint64_t own_end = track->end_sector;
    if (has_next == 1 && next->pregap_sectors != 0) {
        const uint64_t begin = std::max(pregap_start(next), track->start_sector);
        const uint64_t end = std::min(next->start_sector, track->end_sector);
        if (begin < end && sector >= begin && sector < end) {
            if (kovra_handle_fetch_stored_track(handle, next_index, &next, function, error) != 1)
                return -1;
            return read_pregap(handle, next, sector, sector_offset, end, buffer, buffer_size,
                               function, error);
        }
        if (begin < end && sector < begin) own_end = begin;
    }
    const uint32_t bytes_per_sector = handle->io_handle->bytes_per_sector;
    uint64_t sector_count = sectors_for(buffer_size, bytes_per_sector);
    if (sector_count > own_end - sector) sector_count = own_end - sector;

    if (track->bytes_per_sector != bytes_per_sector) {
        switch (track->type) {
        case KOVRA_TRACK_TYPE_AUDIO:
        case KOVRA_TRACK_TYPE_MODE1_2048:
        case KOVRA_TRACK_TYPE_MODE1_2352:
        case KOVRA_TRACK_TYPE_MODE2_2048:
        case KOVRA_TRACK_TYPE_MODE2_2336:
        case KOVRA_TRACK_TYPE_MODE2_2352:
            break;
        default:
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                    TESK_ARGUMENT_ERROR_UNSUPPORTED_VALUE,
                                    "%s: unsupported track type.", function);
        }
    }
    const stored_request request = {
        track->data_file_index,
        track->data_file_offset + (sector - track->start_sector) * track->bytes_per_sector,
        sector_count,
        track->bytes_per_sector,
        track->type,
        sector_offset,
        false,
    };
    return read_stored_sectors(handle, request, buffer, buffer_size, function, error);
}

} // namespace

int64_t kovra_handle_read_buffer_from_track(kovra_handle *handle, uint8_t *buffer,
                                            uint64_t buffer_size, tesk_error **error) {
    static constexpr const char *function = read_from_track_function;
    if (kovra_handle_check_sector_size(handle, function, error) != 1) return -1;
    kovra_track_value *track = nullptr;
    if (kovra_handle_fetch_track(handle, handle->current_track_index, &track, function, error) != 1)
        return -1;
    uint64_t sector = 0;
    uint32_t sector_offset = 0;
    if (current_sector(handle, &sector, &sector_offset, function, error) != 1) return -1;
    if (sector < track->start_sector || sector >= track->end_sector) {
        return sector_out_of_bounds(function, error);
    }
    return read_from_track(handle, track, sector, sector_offset, buffer, buffer_size, error);
}

int64_t kovra_handle_read_buffer_from_lead_out(kovra_handle *handle, uint8_t *buffer,
                                               uint64_t buffer_size, tesk_error **error) {
    static constexpr char function[] = "kovra_handle_read_buffer_from_lead_out";
    if (kovra_handle_check_sector_size(handle, function, error) != 1) return -1;
    kovra_sector_range *lead_out = nullptr;
    if (fetch_lead_out(handle, handle->current_lead_out_index, &lead_out, function, error) != 1) {
        return -1;
    }
    uint64_t sector = 0;
    uint32_t sector_offset = 0;
    if (current_sector(handle, &sector, &sector_offset, function, error) != 1) return -1;
    if (sector < lead_out->start_sector || sector >= lead_out->end_sector) {
        return sector_out_of_bounds(function, error);
    }
    kovra_track_value *track = nullptr;
    if (fetch_preceding_track(handle, &track, function, error) != 1) return -1;
    if (lead_out->start_sector != track->end_sector) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_VALUE_OUT_OF_BOUNDS,
                                "%s: sector range start sector value out of bounds.", function);
    }
    const uint32_t bytes_per_sector = handle->io_handle->bytes_per_sector;
    if (check_sector_offset(sector_offset, bytes_per_sector, function, error) != 1) return -1;
    uint64_t sector_count = sectors_for(buffer_size, bytes_per_sector);
    if (sector_count > lead_out->end_sector - sector) sector_count = lead_out->end_sector - sector;

    uint64_t stored_sectors = 0;
    if (stored_sectors_in_file(handle, track, &stored_sectors, function, error) != 1) return -1;
    if (stored_sectors <
        track->data_file_start_sector + lead_out->number_of_sectors + track->number_of_sectors) {
        return deliver_zeros(buffer, buffer_size, sector_count * bytes_per_sector - sector_offset,
                             "%s: unable to copy lead-out data to buffer.", function, error);
    }
    const stored_request request = {
        track->data_file_index,
        track->data_file_offset +
            (track->number_of_sectors + sector - lead_out->start_sector) * track->bytes_per_sector,
        sector_count,
        track->bytes_per_sector,
        KOVRA_TRACK_TYPE_UNDEFINED,
        sector_offset,
        false,
    };
    return read_stored_sectors(handle, request, buffer, buffer_size, function, error);
}

int64_t kovra_handle_read_buffer_from_unspecified_sector(kovra_handle *handle, uint8_t *buffer,
                                                         uint64_t buffer_size, tesk_error **error) {
    static constexpr char function[] = "kovra_handle_read_buffer_from_unspecified_sector";
    if (kovra_handle_check_sector_size(handle, function, error) != 1) return -1;
    uint64_t sector = 0;
    uint32_t sector_offset = 0;
    if (current_sector(handle, &sector, &sector_offset, function, error) != 1) return -1;
    kovra_track_value *track = nullptr;
    if (fetch_preceding_track(handle, &track, function, error) != 1) return -1;
    const uint32_t bytes_per_sector = handle->io_handle->bytes_per_sector;
    if (check_sector_offset(sector_offset, bytes_per_sector, function, error) != 1) return -1;
    // A gap lies after its track; a sector before the track's end is no gap sector.
    if (sector < track->end_sector) return sector_out_of_bounds(function, error);
    // A gap sector in the pregap of the track after the gap is that track's.
    kovra_track_value *next = nullptr;
    const int has_next =
        fetch_track_if_any(handle, handle->current_track_index, &next, function, error);
    if (has_next == -1) return -1;
    if (has_next == 1 && sector >= pregap_start(next) && sector < next->start_sector) {
        if (kovra_handle_fetch_stored_track(handle, handle->current_track_index, &next, function,
                                            error) != 1) {
            return -1;
        }
        return read_pregap(handle, next, sector, sector_offset, sector + 1, buffer, buffer_size,
                           function, error);
    }

    uint64_t stored_sectors = 0;
    if (stored_sectors_in_file(handle, track, &stored_sectors, function, error) != 1) return -1;
    if (stored_sectors < track->data_file_start_sector + track->number_of_sectors +
                             (sector - track->end_sector) + 1) {
        return deliver_zeros(buffer, buffer_size, bytes_per_sector - sector_offset,
                             "%s: unable to copy unspecified data to buffer.", function, error);
    }
    const stored_request request = {
        track->data_file_index,
        track->data_file_offset + (sector - track->start_sector) * track->bytes_per_sector,
        1,
        track->bytes_per_sector,
        KOVRA_TRACK_TYPE_UNDEFINED,
        sector_offset,
        false,
    };
    return read_stored_sectors(handle, request, buffer, buffer_size, function, error);
}

int64_t kovra_handle_read_buffer(kovra_handle_t *handle, void *buffer, uint64_t buffer_size,
                                 kovra_error_t **error_out) {
    static constexpr char function[] = "kovra_handle_read_buffer";
    tesk_error **error = tesk_error_unwrap(error_out);
    if (kovra_handle_check_sector_size(handle, function, error) != 1) return -1;
    // A caller's own pool may hand the buffer to its source unchecked.
    if (buffer == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid buffer.", function);
    }
    if (handle->current_offset < 0) {
        return tesk_error_raise(
            error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_VALUE_OUT_OF_BOUNDS,
            "%s: invalid handle - invalid IO handle - current offset value out of bounds.",
            function);
    }
    int32_t number_of_lead_outs = 0;
    if (mossel_array_get_number_of_entries(handle->lead_outs_array, &number_of_lead_outs, error) !=
        1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                "%s: unable to retrieve number of elements in lead-outs array.",
                                function);
    }
    if (static_cast<uint64_t>(handle->current_offset) >= handle->media_size) return 0;
    uint64_t sector = 0;
    if (kovra_handle_sector_of_offset(handle, handle->current_offset, &sector, function, error) !=
        1) {
        return -1;
    }
    if (buffer_size == 0) return 0;

    const uint32_t bytes_per_sector = handle->io_handle->bytes_per_sector;
    auto *bytes = static_cast<uint8_t *>(buffer);
    uint64_t total = 0;
    auto finished = [&] {
        return total >= buffer_size ||
               static_cast<uint64_t>(handle->current_offset) >= handle->media_size;
    };
    for (;;) {
        bool delivered = false;
        kovra_track_value *track = nullptr;
        if (kovra_handle_fetch_track(handle, handle->current_track_index, &track, function,
                                     error) != 1) {
            return -1;
        }
        if (sector >= track->start_sector && sector < track->end_sector) {
            // The track reader's own checks hold: the track and the sector
            // are those just fetched and computed.
            const auto sector_offset = static_cast<uint32_t>(
                static_cast<uint64_t>(handle->current_offset) - sector * bytes_per_sector);
            const int64_t count = read_from_track(handle, track, sector, sector_offset,
                                                  bytes + total, buffer_size - total, error);
            if (count < 0) {
                return tesk_error_raise(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_READ_FAILED,
                                        "%s: unable to read buffer from track: %d.", function,
                                        handle->current_track_index);
            }
            if (advance(handle, count, &total, &sector, function, error) != 1) return -1;
            if (sector >= track->end_sector) handle->current_track_index++;
            delivered = true;
        }
        if (finished()) break;

        if (handle->current_lead_out_index < number_of_lead_outs) {
            kovra_sector_range *lead_out = nullptr;
            if (fetch_lead_out(handle, handle->current_lead_out_index, &lead_out, function,
                               error) != 1) {
                return -1;
            }
            if (sector >= lead_out->start_sector && sector < lead_out->end_sector) {
                const int64_t count = kovra_handle_read_buffer_from_lead_out(
                    handle, bytes + total, buffer_size - total, error);
                if (count < 0) {
                    return tesk_error_raise(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_READ_FAILED,
                                            "%s: unable to read buffer from lead-out: %d.",
                                            function, handle->current_lead_out_index);
                }
                if (advance(handle, count, &total, &sector, function, error) != 1) return -1;
                if (sector >= lead_out->end_sector) handle->current_lead_out_index++;
                delivered = true;
            }
            if (finished()) break;
        }
        if (!delivered) {
            const int64_t count = kovra_handle_read_buffer_from_unspecified_sector(
                handle, bytes + total, buffer_size - total, error);
            if (count < 0) {
                return tesk_error_raise(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_READ_FAILED,
                                        "%s: unable to read buffer from unspecified.", function);
            }
            if (advance(handle, count, &total, &sector, function, error) != 1) return -1;
            if (sector >= track->end_sector) handle->current_track_index++;
            if (finished()) break;
        }
        if (handle->io_handle->abort.load() != 0) break;
    }
    return static_cast<int64_t>(total);
}

int64_t kovra_handle_read_buffer_at_offset(kovra_handle_t *handle, void *buffer,
                                           uint64_t buffer_size, int64_t offset,
                                           kovra_error_t **error_out) {
    static constexpr char function[] = "kovra_handle_read_buffer_at_offset";
    tesk_error **error = tesk_error_unwrap(error_out);
    if (kovra_handle_seek_offset(handle, offset, SEEK_SET, error_out) == -1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_SEEK_FAILED,
                                "%s: unable to seek offset.", function);
    }
    const int64_t count = kovra_handle_read_buffer(handle, buffer, buffer_size, error_out);
    if (count < 0) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_READ_FAILED,
                                "%s: unable to read buffer.", function);
    }
    return count;
}

int64_t kovra_handle_read_random(kovra_handle_t *handle, void *buffer, uint64_t buffer_size,
                                 int64_t offset, kovra_error_t **error) {
    return kovra_handle_read_buffer_at_offset(handle, buffer, buffer_size, offset, error);
}
