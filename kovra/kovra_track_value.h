// SPDX-License-Identifier: MIT
// A track value: a track's run of disc sectors and where and how its sectors
// are stored in a data file. The stored bytes of disc sector s lie at byte
// data_file_offset + (s - start_sector) * bytes_per_sector of data file
// data_file_index. A track's pregap, the sectors just before start_sector, is
// counted in the area before the track but read as this track's, from the
// stored sectors before data_file_offset.
#pragma once

#include <cstdint>

#include "tesk/tesk_error.h"

struct kovra_track_value {
    uint64_t start_sector;             // first sector of the track
    uint64_t end_sector;               // first sector after the track
    uint64_t number_of_sectors;        // 0 while the track is still open
    uint32_t bytes_per_sector;         // stored sector size, follows from the type
    uint8_t type;                      // KOVRA_TRACK_TYPE_*
    int32_t data_file_index;           // index of the data file descriptor holding the track
    uint64_t data_file_start_sector;   // start inside the data file, in stored sectors
    uint64_t data_file_offset;         // data_file_start_sector * bytes_per_sector
    uint64_t pregap_sectors;           // sectors before start_sector read as this track's; at
                                       // most data_file_start_sector
    uint64_t index_01_offset;          // sectors from start_sector to the track's INDEX 01: the
                                       // pregap of a first track that begins before it, else 0
    uint64_t extent_first_sector;      // the track's own extent, set when the data files are
    uint64_t extent_number_of_sectors; // opened: its first index to the next track's first
    uint64_t extent_pregap_sectors;    // index, and the part of it before its INDEX 01
};

// The stored sector size that a track type implies; 0 for
// KOVRA_TRACK_TYPE_UNDEFINED and for values above KOVRA_TRACK_TYPE_CDI_2352.
uint32_t kovra_track_type_get_bytes_per_sector(uint8_t type);

// Creates a zeroed track value in *track_value, which must hold null.
int kovra_track_value_initialize(kovra_track_value **track_value, tesk_error **error);

// Frees *track_value and sets it to null; null is accepted. Serves as the
// entry free function of the tracks array.
int kovra_track_value_free(kovra_track_value **track_value, tesk_error **error);

// Writes the five values that the track was set from; nothing is written
// unless every out-parameter is present.
int kovra_track_value_get(const kovra_track_value *track_value, uint64_t *start_sector,
                          uint64_t *number_of_sectors, uint8_t *type, int32_t *data_file_index,
                          uint64_t *data_file_start_sector, tesk_error **error);

// Sets the track and derives end_sector, bytes_per_sector (kept as it was for
// KOVRA_TRACK_TYPE_UNDEFINED) and data_file_offset. A failed set changes nothing.
int kovra_track_value_set(kovra_track_value *track_value, uint64_t start_sector,
                          uint64_t number_of_sectors, uint8_t type, int32_t data_file_index,
                          uint64_t data_file_start_sector, tesk_error **error);
