// SPDX-License-Identifier: MIT
// Internal steps of opening a cue sheet.
#pragma once

#include <cstddef>

#include <kovra/types.h>

#include "tesk/tesk_error.h"

struct kovra_handle;
struct vorrel_handle;

// Empties the disc layout, reads the whole TOC file from file_io_handle and
// parses it into the layout. The text of a sheet with several FILEs is kept in
// the handle, to be laid out again when the data files are opened. Returns 1
// or -1.
int kovra_handle_open_read(kovra_handle *handle, vorrel_handle *file_io_handle, tesk_error **error);

// Sets the basename from the first basename_length bytes of a narrow string
// in the library-wide codepage. Returns 1 or -1.
int kovra_handle_set_basename(kovra_handle *handle, const char *basename, size_t basename_length,
                              tesk_error **error);

// Sets the basename from the first basename_length characters of a wide string.
int kovra_handle_set_basename_wide(kovra_handle *handle, const kovra_wide_char_t *basename,
                                   size_t basename_length, tesk_error **error);
