// SPDX-License-Identifier: MIT
// The notice of a read of a data file that failed and was recovered from.
#pragma once

#include <cstdint>

// Writes one line on the notify stream, when one is set: under function, a
// read of size bytes at offset of data file data_file_index failed and what
// was asked was then read without it. The read's result is the caller's as
// if nothing had failed; the line is for a caller that watches its media.
void kovra_handle_notify_recovered_read(int32_t data_file_index, uint64_t offset, uint64_t size,
                                        const char *function);
