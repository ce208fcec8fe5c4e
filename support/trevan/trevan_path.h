// SPDX-License-Identifier: MIT
// Paths: changing and reading the process's current directory, and turning a
// file name into the full path under which the library opens it. Every
// operation has a narrow form and a wide (UTF-16) form; sizes count
// characters of their width and include the terminator. Results are
// allocated with the allocation layer and owned by the caller.
#pragma once

#include <cstddef>

#include <kovra/types.h>

#include "tesk/tesk_error.h"

// The separator of path components on this host.
#if defined(_WIN32)
inline constexpr char TREVAN_PATH_SEPARATOR = '\\';
#else
inline constexpr char TREVAN_PATH_SEPARATOR = '/';
#endif

// Sets the process's current directory. Returns 1 or -1.
int trevan_path_change_directory(const char *directory_name, tesk_error **error);
int trevan_path_change_directory_wide(const kovra_wide_char_t *directory_name, tesk_error **error);

// Stores the process's current directory in *current_working_directory (which
// must hold null) and its size in *current_working_directory_size. Returns 1
// or -1; on failure the pointer stays null and the size 0.
int trevan_path_get_current_working_directory(char **current_working_directory,
                                              size_t *current_working_directory_size,
                                              tesk_error **error);
int trevan_path_get_current_working_directory_wide(kovra_wide_char_t **current_working_directory,
                                                   size_t *current_working_directory_size,
                                                   tesk_error **error);

// Resolves path (path_length characters, terminated there) to an absolute
// path with "." and ".." components resolved and relative paths completed
// from the current directory: "/..." on POSIX, "\\?\..." or "\\.\..." on
// Windows. Stores it in *full_path (which must hold null) and its size in
// *full_path_size. Returns 1 or -1; on failure *full_path is null and the
// size 0.
int trevan_path_get_full_path(const char *path, size_t path_length, char **full_path,
                              size_t *full_path_size, tesk_error **error);
int trevan_path_get_full_path_wide(const kovra_wide_char_t *path, size_t path_length,
                                   kovra_wide_char_t **full_path, size_t *full_path_size,
                                   tesk_error **error);
