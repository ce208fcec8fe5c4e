// SPDX-License-Identifier: MIT
// Where each data file keeps its sectors. A WAVE data file is a RIFF file
// whose data chunk holds the samples: positions of sectors in it count from
// the chunk's first byte, and the chunk's end is where its sectors end. Every
// other data file keeps its sectors from its first byte to its end; so does a
// data file of encoded audio, whose bytes are its decoded samples.
#pragma once

#include <cstdint>

#include "tesk/tesk_error.h"

struct kovra_data_file_descriptor;
struct kovra_handle;

// Reads the chunks of every WAVE data file through the data file IO pool and
// records its data chunk and format in its descriptor. Called when the data
// files are opened, before the media values. Returns 1 or -1.
int kovra_handle_locate_data_file_areas(kovra_handle *handle, tesk_error **error);

// The descriptor of data file data_file_index: 1 with it in *descriptor, 0
// when the cue sheet named no such data file (a caller's pool may hold more
// entries than the cue sheet has FILEs), -1 on error.
int kovra_handle_find_data_file_descriptor(kovra_handle *handle, int32_t data_file_index,
                                           kovra_data_file_descriptor **descriptor,
                                           const char *function, tesk_error **error);

// The byte of data file data_file_index where its sectors start. Reports
// under function. Returns 1 or -1.
int kovra_handle_get_data_file_area_offset(kovra_handle *handle, int32_t data_file_index,
                                           uint64_t *offset, const char *function,
                                           tesk_error **error);

// The bytes of data file data_file_index that hold its sectors: *size bytes
// from byte *offset. Reports under function. Returns 1 or -1.
int kovra_handle_get_data_file_area_bytes(kovra_handle *handle, int32_t data_file_index,
                                          uint64_t *offset, uint64_t *size, const char *function,
                                          tesk_error **error);
