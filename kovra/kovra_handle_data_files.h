// SPDX-License-Identifier: MIT
// Internal steps of opening the data files.
#pragma once

#include <cstdint>

#include <kovra/types.h>

#include "tesk/tesk_error.h"

struct kovra_handle;
struct vorrel_handle;

// Creates a file IO handle named filename and opens it as data file
// data_file_index. Returns 1 or -1; the IO handle is freed on failure.
int kovra_handle_open_data_file_wide(kovra_handle *handle, int32_t data_file_index,
                                     const kovra_wide_char_t *filename, tesk_error **error);

// Opens file_io_handle for reading and stores it as entry data_file_index of
// the pool, creating the pool first. Returns 1 or -1; the pool owns the IO
// handle once stored.
int kovra_handle_open_data_file_io_handle(kovra_handle *handle, int32_t data_file_index,
                                          vorrel_handle *file_io_handle, tesk_error **error);
