// SPDX-License-Identifier: MIT
// The parse entry of the cue sheet reader: runs the scanner and the grammar
// over a cue sheet held whole in memory and fills the disc layout of a handle.
#pragma once

#include <cstddef>
#include <cstdint>

#include <kovra/types.h>

#include "tesk/tesk_error.h"

struct cue_data_file_placement;

// Parses buffer, the whole cue sheet followed by two zero bytes (size counts
// them), into the disc layout of handle. A UTF-8 byte order mark at the start
// is skipped. The buffer must be writable (tokens are terminated in place
// while they are read) and stays the caller's; a parse that succeeds leaves it
// as it was. A last statement without its line end is taken as though it had
// one. Syntax errors are reported on standard error only.
// Whatever the outcome, the layout keeps every entry appended, including the
// last session, lead-out and track, which are appended with 0 sectors.
// Returns 1 on success, -1 on failure; when the buffer does not end in two
// zero bytes or the cue sheet does not parse, no error is set.
int cue_parser_parse_buffer(kovra_handle *handle, uint8_t *buffer, size_t size, tesk_error **error);

// Parses buffer, which cue_parser_parse_buffer has parsed into the data file
// descriptors of the handle it was given, again into the sessions, lead-outs
// and tracks of handle, with each FILE statement's positions counted from the
// start of its own data file as placement lays the data files out. No data
// file descriptor is appended and no syntax error line is printed. The parse
// may change the buffer. Returns 1 when the layout fits the placement: every
// position lies inside its data file and every data file holds a track; 0
// when it does not (handle keeps what was appended); -1 on failure.
int cue_parser_parse_buffer_per_file(kovra_handle *handle, uint8_t *buffer, size_t size,
                                     const cue_data_file_placement *placement, tesk_error **error);
