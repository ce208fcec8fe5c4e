// SPDX-License-Identifier: MIT
// Reading a track's stored sectors as its data file holds them, shared by the
// raw read and the read of audio samples.
#pragma once

#include <cstdint>

#include "tesk/tesk_error.h"

struct kovra_handle;
struct kovra_track_value;

// The checks that both reads start with, in the order of their parameters:
// the handle with its data file IO pool and the track at track_index, which
// must have a stored sector size; then, after any check of the track itself,
// the buffer and its size (at least one stored sector, at most the largest
// signed 64-bit value). Both report under function and return 1 or -1.
int kovra_handle_check_track_read(kovra_handle *handle, int32_t track_index,
                                  kovra_track_value **track, const char *function,
                                  tesk_error **error);
int kovra_handle_check_track_buffer(const kovra_track_value *track, const void *buffer,
                                    uint64_t buffer_size, const char *function, tesk_error **error);

// Reads the whole stored sectors of track from sector_index on that fit in
// buffer_size, up to the end of the track, into buffer. Returns the bytes
// read, 0 at or beyond the end of the track, or -1.
int64_t kovra_handle_read_stored_track_sectors(kovra_handle *handle, const kovra_track_value *track,
                                               uint64_t sector_index, uint8_t *buffer,
                                               uint64_t buffer_size, const char *function,
                                               tesk_error **error);

// As kovra_handle_read_stored_track_sectors for an AUDIO track, delivered as
// little-endian PCM samples (kovra_handle_read_track_samples); checks the
// track's type, its data file's type and the buffer first.
int64_t kovra_handle_read_stored_track_samples(kovra_handle *handle, const kovra_track_value *track,
                                               uint64_t sector_index, void *buffer,
                                               uint64_t buffer_size, const char *function,
                                               tesk_error **error);
