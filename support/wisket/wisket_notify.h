// SPDX-License-Identifier: MIT
// The notify settings: a verbose flag and a diagnostic output stream. The
// library never reads the flag; it writes to the stream only the notices of
// reads that failed and were recovered from.
#pragma once

#include <cstdint>
#include <cstdio>

#include "tesk/tesk_error.h"

void wisket_verbose_set(int32_t verbose);

// Sets the notify stream (may be null), closing a file that wisket_stream_open
// opened first. The library never closes a stream set here. Returns 1 or -1.
int wisket_stream_set(FILE *stream, tesk_error **error);

// Opens filename for appending as the notify stream. Returns 1 or -1.
int wisket_stream_open(const char *filename, tesk_error **error);

// Closes the file that wisket_stream_open opened, if any. Returns 0 or -1.
int wisket_stream_close(tesk_error **error);

// The current notify stream and verbose flag, for the library's own checks.
FILE *wisket_stream_get();
int32_t wisket_verbose_get();
