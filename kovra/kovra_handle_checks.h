// SPDX-License-Identifier: MIT
// Checks shared by the handle's open, seek, read and media value functions.
// Each reports under the caller's function name and returns 1 or -1.
#pragma once

#include <cstdint>

#include "tesk/tesk_error.h"

struct kovra_handle;
struct kovra_track_value;

// The handle exists and has its IO handle.
int kovra_handle_check_io_handle(kovra_handle *handle, const char *function, tesk_error **error);

// The handle exists and has its data file IO pool (its data files are open).
int kovra_handle_check_data_file_pool(kovra_handle *handle, const char *function,
                                      tesk_error **error);

// The handle exists and has a cue sheet open (its TOC file IO handle).
int kovra_handle_check_opened(kovra_handle *handle, const char *function, tesk_error **error);

// Access flags with the read bit or the write bit, and without the write bit.
int kovra_handle_check_access_flags(int access_flags, const char *function, tesk_error **error);

// As kovra_handle_check_io_handle, and the IO handle's bytes per sector is not 0.
int kovra_handle_check_sector_size(kovra_handle *handle, const char *function, tesk_error **error);

// The disc stream sector holding offset; it must fit in 32 bits.
int kovra_handle_sector_of_offset(kovra_handle *handle, int64_t offset, uint64_t *sector,
                                  const char *function, tesk_error **error);

// The track at index; it must exist and not be null.
int kovra_handle_fetch_track(kovra_handle *handle, int32_t index, kovra_track_value **track,
                             const char *function, tesk_error **error);

// As kovra_handle_fetch_track, and the track has a stored sector size (a
// track of undefined type has none), so its sectors can be placed in its file.
int kovra_handle_fetch_stored_track(kovra_handle *handle, int32_t index, kovra_track_value **track,
                                    const char *function, tesk_error **error);
