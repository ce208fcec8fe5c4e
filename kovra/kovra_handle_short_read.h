// SPDX-License-Identifier: MIT
// The report of a read of a data file that delivered fewer bytes than asked.
#pragma once

#include <cstdint>

#include "tesk/tesk_error.h"

struct kovra_handle;

// Raises io/4 under function, naming data file data_file_index (with its
// name from the cue sheet when the handle has one), the offset in that file
// where the read started, the bytes asked for and the bytes that came.
// Returns -1.
int kovra_handle_report_short_read(kovra_handle *handle, int32_t data_file_index, uint64_t offset,
                                   uint64_t asked, uint64_t delivered, const char *function,
                                   tesk_error **error);
