// SPDX-License-Identifier: MIT
// Joining a directory name and a file name into a new wide path.
#pragma once

#include <cstddef>

#include <kovra/types.h>

#include "tesk/tesk_error.h"

// Builds directory_name, the path separator and filename into a new path of
// path_size characters (terminator included), owned by the caller. *path must
// hold null. Returns 1 or -1; on failure *path stays null and *path_size 0.
int trevan_path_join_wide(kovra_wide_char_t **path, size_t *path_size,
                          const kovra_wide_char_t *directory_name, size_t directory_name_length,
                          const kovra_wide_char_t *filename, size_t filename_length,
                          tesk_error **error);
