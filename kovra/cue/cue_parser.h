// The parse entry of the cue sheet reader: runs the scanner and the grammar
// over a cue sheet held whole in memory and fills the disc layout of a handle.
#pragma once

#include <cstddef>
#include <cstdint>

#include <kovra/types.h>

#include "tesk/tesk_error.h"

// Parses buffer, the whole cue sheet followed by two zero bytes (size counts
// them), into the disc layout of handle. A UTF-8 byte order mark at the start
// is skipped. The buffer must be writable (tokens are terminated in place) and
// stays the caller's. Syntax errors are reported on standard error only.
// Whatever the outcome, the layout keeps every entry appended, including the
// last session, lead-out and track, which are appended with 0 sectors.
// Returns 1 on success, -1 on failure; when the buffer does not end in two
// zero bytes or the cue sheet does not parse, no error is set.
int cue_parser_parse_buffer(kovra_handle *handle, uint8_t *buffer, size_t size, tesk_error **error);
