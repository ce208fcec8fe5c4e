// SPDX-License-Identifier: MIT
// The Windows path rules as plain string logic: how a path is classified
// (drive letter, UNC, \\?\ and \\.\ prefixes, drive-relative) and how its full
// path is assembled from the current directory that the system reports. The
// Win32 backend reads the current directory (that of the path's drive for a
// drive-letter path) and hands it in; everything here is host-independent.
#pragma once

#include <cstddef>

#include <kovra/types.h>

#include "tesk/tesk_error.h"

enum class trevan_windows_path_type { absolute, relative, device, extended_length, unc };

struct trevan_windows_path_classification {
    trevan_windows_path_type type;
    size_t volume_start;   // the volume inside the path
    size_t volume_length;  // 0 when the path gives no volume
    bool is_unc_volume;    // the volume is a server and share
    bool has_drive_letter; // the volume is a drive letter and colon
    size_t part_start;     // where the components to resolve begin
};

// Classifies path (path_length characters). Fails only for a UNC path that
// lacks a share name. Returns 1 or -1.
template <typename Character>
int trevan_windows_path_classify(const char *function, const Character *path, size_t path_length,
                                 trevan_windows_path_classification *classification,
                                 tesk_error **error);

// The full path of path by the Windows rules, completed from
// current_directory (current_directory_size characters, terminator included;
// needed only for absolute and relative paths, null otherwise). Checks its
// arguments as the full path operations do. Returns 1 or -1, with *full_path
// null and the size 0 on failure.
template <typename Character>
int trevan_windows_path_get_full_path(const char *function, const Character *path,
                                      size_t path_length, const Character *current_directory,
                                      size_t current_directory_size, Character **full_path,
                                      size_t *full_path_size, tesk_error **error);
