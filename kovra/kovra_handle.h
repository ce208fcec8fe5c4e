// SPDX-License-Identifier: MIT
// The handle record: the disc layout built from the cue sheet, the position in
// the disc stream, the cue sheet's directory, the IO handle record and the
// basic IO objects through which the cue sheet and the data files are read.
// The exported operations are declared in <kovra/handle.h> and
// <kovra/data_file.h>.
#pragma once

#include <cstddef>
#include <cstdint>

#include <kovra/data_file.h>
#include <kovra/handle.h>
#include <kovra/opening.h>

#include "kovra/kovra_sector_conversion.h"
#include "kovra/kovra_read_window.h"
#include "mossel/mossel_array.h"
#include "tesk/tesk_error.h"

struct kovra_sheet_metadata;
struct vorrel_handle;
struct vorrel_pool;

// Where the last open met a syntax error; see kovra_handle_get_syntax_error.
struct kovra_syntax_error {
    uint8_t found;   // 1 when the last open failed on a syntax error
    uint64_t offset; // of the token's first byte from the start of the file
    uint64_t length; // bytes of the token, 0 at the end of the text
    uint64_t line;   // from 1
    uint64_t column; // from 1, in characters
};

struct kovra_handle {
    int64_t current_offset;                    // byte offset in the disc stream
    int32_t current_lead_out_index;            // lead-out holding or following the position
    int32_t current_track_index;               // track holding or following the position
    uint64_t media_size;                       // disc stream size in bytes; 0 until computed
    uint64_t number_of_sectors;                // disc stream size in sectors
    mossel_array *data_file_descriptors_array; // kovra_data_file_descriptor, cue sheet order
    mossel_array *sessions_array;              // kovra_sector_range, in order
    mossel_array *lead_outs_array;             // kovra_sector_range, in order
    mossel_array *tracks_array;                // kovra_track_value, in order
    kovra_wide_char_t *basename;               // cue sheet directory with its separator, or null
    size_t basename_size;                      // characters of basename with the terminator
    int32_t access_flags;                      // flags the cue sheet was opened with
    int32_t maximum_number_of_open_handles;    // limit of open data files, 0 for none
    kovra_io_handle *io_handle;                // owned from initialize to free
    vorrel_handle *toc_file_io_handle;         // the cue sheet's IO handle, or null
    uint8_t owns_toc_file_io_handle;           // 1 when the handle created it
    uint8_t opened_toc_file_io_handle;         // 1 when the handle opened it
    vorrel_pool *data_file_io_pool;            // the data files' IO pool, or null
    uint8_t owns_data_file_io_pool;            // 1 when the handle created the pool
    uint8_t *toc_file_data;    // a cue sheet with several FILEs, with its two zero bytes,
                               // kept from its open until the data files are laid out; or null
    size_t toc_file_data_size; // bytes of toc_file_data
    uint64_t *data_file_gaps;  // per data file, the sectors before it that no data file
                               // stores (a session gap of the lenient reading), kept like
                               // toc_file_data; or null when there are none
    size_t number_of_data_file_gaps; // entries of data_file_gaps
    uint8_t *sector_data;            // scratch for stored sectors being converted or read ahead,
                                     // made by the first read that needs it, or null
    kovra_read_window read_window;   // what sequential requests read ahead into sector_data
    uint8_t reading; // KOVRA_READING_EXACT or KOVRA_READING_LENIENT for the next open
    int32_t number_of_reading_warnings; // warnings of the latest open so far
    kovra_sheet_metadata *sheet_metadata; // what the cue sheet says beyond the layout, kept
                                          // from its open to the close; or null
    uint8_t positions_reading;          // KOVRA_POSITIONS_* that the layout follows
    kovra_syntax_error syntax_error;    // of the last open
};

// As kovra_handle_append_track, and the track reads the pregap_sectors before
// its start as its own; they must be stored in its data file, so at most
// data_file_start_sector. Its INDEX 01 lies index_01_offset sectors after its
// start (a first track that begins before its INDEX 01; 0 for the others).
int kovra_handle_append_track_with_pregap(kovra_handle *handle, uint64_t start_sector,
                                          uint64_t number_of_sectors, uint8_t type,
                                          int32_t data_file_index, uint64_t data_file_start_sector,
                                          uint64_t pregap_sectors, uint64_t index_01_offset,
                                          tesk_error **error);
