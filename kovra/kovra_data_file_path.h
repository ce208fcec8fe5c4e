// SPDX-License-Identifier: MIT
// Where a data file is looked for: the one rule that opening the data files
// follows and that callers read through the data file objects.
#pragma once

#include <cstddef>

#include <kovra/types.h>

#include "tesk/tesk_error.h"

struct kovra_handle;
struct kovra_data_file_descriptor;

// Makes in *path (which must hold null; the caller frees it) the path of the
// data file of descriptor: a name from the cue sheet counts only by its final
// component (after the last '/' or '\', on Windows '\'), joined to the cue
// sheet's directory (with one separator between them) when the cue sheet was
// opened by path; a name that the
// caller set is used as it stands. *path_size counts the terminator.
// Returns 1 or -1.
int kovra_data_file_path_create(const kovra_handle *handle,
                                const kovra_data_file_descriptor *descriptor,
                                kovra_wide_char_t **path, size_t *path_size, tesk_error **error);
