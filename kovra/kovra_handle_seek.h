// SPDX-License-Identifier: MIT
// Finding the track or lead-out that holds an offset of the disc stream.
#pragma once

#include <cstdint>

#include "tesk/tesk_error.h"

struct kovra_handle;
struct kovra_track_value;
struct kovra_sector_range;

// Returns 1 with the index, the entry and the offset relative to its first
// byte when a track holds offset; 0 with a null entry, relative offset 0 and as
// index the first track that starts after it (or the number of tracks); -1 on
// error.
int kovra_handle_get_track_at_offset(kovra_handle *handle, int64_t offset, int32_t *track_index,
                                     kovra_track_value **track_value, int64_t *track_offset,
                                     tesk_error **error);

// The same for the lead-outs.
int kovra_handle_get_lead_out_at_offset(kovra_handle *handle, int64_t offset,
                                        int32_t *lead_out_index,
                                        kovra_sector_range **lead_out_sector_range,
                                        int64_t *lead_out_offset, tesk_error **error);
