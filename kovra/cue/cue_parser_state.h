// SPDX-License-Identifier: MIT
// The record that the cue sheet actions share during one parse, and the
// actions that turn completed FILE, TRACK, INDEX and remark statements into
// the disc layout of a handle.
#pragma once

#include <cstdint>

#include <kovra/types.h>

#include "kovra/cue/cue_token_value.h"
#include "tesk/tesk_error.h"

// Where the data files of a sheet lie on the disc when each FILE's positions
// count from the start of its own data file: data file i begins at disc
// sector first_sectors[i] and holds stored_sectors[i] whole stored sectors.
struct cue_data_file_placement {
    const uint64_t *first_sectors;
    const uint64_t *stored_sectors;
    int32_t number_of_data_files;
};

struct cue_parser_state {
    kovra_handle *handle; // receives the disc layout
    tesk_error **error;   // where actions report failures
    int32_t
        current_data_file_index;  // data file of the tracks now being appended; -1 before the first
    int32_t last_data_file_index; // number of file statements so far, minus one
    uint8_t file_type;            // type of the file statement being handled
    uint64_t track_data_file_start_sector; // start of the track being appended, relative to its
                                           // data file
    uint64_t
        data_file_first_sector;     // disc sector at which data file current_data_file_index begins
    uint64_t session_start_sector;  // start of the session not yet appended
    uint64_t lead_out_start_sector; // start of the latest lead-out
    uint64_t track_start_sector;    // start of the track not yet appended
    uint64_t current_sector;        // position of the latest index or run-out statement
    uint64_t session_number_of_sectors; // length of the session not yet appended; 0 = not yet known
    uint64_t
        lead_out_number_of_sectors;   // length of the lead-out not yet appended; 0 = not yet known
    uint64_t track_number_of_sectors; // length of the track not yet appended; 0 = not yet known
    uint8_t previous_track_type;      // track type of the track before the current one
    uint8_t current_track_type;       // track type of the latest track statement
    int32_t previous_session_number;  // session number before the latest session remark
    int32_t current_session_number;   // number of the latest session remark
    int32_t number_of_appended_lead_outs; // number_of_lead_outs when a lead-out was last appended
    int32_t number_of_lead_outs;          // number of lead-out remarks read
    int32_t previous_track_number;        // track number before the latest track statement
    int32_t current_track_number;         // number of the latest track statement
    int32_t number_of_tracks;             // track statements read, TRACK 00 included
    int32_t previous_index_number;        // index number before the latest index statement
    int32_t current_index_number;         // number of the latest index statement
    void *scanner;                        // the scanner object of this parse
    int32_t suppress_error;         // not 0 while an unknown remark is skipped: no error lines
    uint8_t line_open;              // 1 when the latest token began or continued a statement
    uint8_t end_of_text;            // 1 once the scanner has reached the end of the text
    uint8_t has_index_00;           // 1 when the latest track has an INDEX 00
    uint64_t index_00_sector;       // position of that INDEX 00
    uint64_t track_pregap_sectors;  // pregap of the track not yet appended
    uint64_t first_index_01_sector; // position of the first INDEX 01
    uint8_t has_first_index_01;     // 1 once an INDEX 01 has been read
    uint8_t has_appended_track;     // 1 once the first track is appended
    int32_t track_data_file_index;  // the FILE statement of the latest track; -1 before one
    const cue_data_file_placement *placement; // null when positions are absolute
    uint8_t misfit;         // 1 when a position does not fit the placement of its data file
    uint8_t scanner_failed; // 1 after a fatal error of the scanner machinery
};

// Sets the initial values of a parse that fills handle and reports to error.
void cue_parser_state_initialize(cue_parser_state *state, kovra_handle *handle, void *scanner,
                                 tesk_error **error);

// The actions, run when their statement is complete. Each reads the values of
// its statement's tokens and returns 1, or -1 with the error set; the state
// then keeps what was stored before the failure.
int cue_parser_state_apply_file(cue_parser_state *state, const cue_token_value *name,
                                const cue_token_value *type);
int cue_parser_state_apply_track(cue_parser_state *state, const cue_token_value *number,
                                 const cue_token_value *type);
int cue_parser_state_apply_session(cue_parser_state *state, const cue_token_value *number);
int cue_parser_state_apply_lead_out(cue_parser_state *state, const cue_token_value *position);
int cue_parser_state_apply_run_out(cue_parser_state *state, const cue_token_value *position);
int cue_parser_state_apply_index(cue_parser_state *state, const cue_token_value *number,
                                 const cue_token_value *position);

// Reads a position mm:ss:ff (as of an INDEX) into *sector. Returns 1, or -1
// with the error set.
int cue_parser_state_read_position(cue_parser_state *state, const cue_token_value *position,
                                   uint64_t *sector);

// Appends the session, lead-out and track that the parse left pending, each
// whatever became of the one before; their lengths follow only from the data
// files. Returns 1, or -1 when an append failed.
int cue_parser_state_append_pending(cue_parser_state *state);
