// SPDX-License-Identifier: MIT
// The host-independent core of full path resolution: splitting a path and the
// current directory into components, resolving "", "." and "..", and
// assembling the result behind a host-specific prefix. Both path backends and
// the Windows path rules build on it. Messages name the reporting function
// given by the caller, so every backend reports under its public name.
#pragma once

#include <cstddef>
#include <string_view>

#include <kovra/types.h>

#include "tesk/tesk_error.h"

template <typename Character>
struct trevan_path_assembly {
    std::basic_string_view<Character> prefix[4]; // written first, in order; empty parts skipped
    const Character *current_directory;          // its components, or null for none
    size_t current_directory_size;               // their size, terminator included
    bool is_relative;                            // the current directory's components come first
    const Character *path_part;                  // the components of the path
    size_t path_part_size;     // their size, terminator included; 0 when there are none
    Character separator;       // the separator of both component lists
    bool keeps_root_separator; // with no components the prefix keeps its last character
};

// The argument checks of every full path operation, in parameter order.
template <typename Character>
int trevan_path_check_full_path_arguments(const char *function, const Character *path,
                                          size_t path_length, Character **full_path,
                                          size_t *full_path_size, tesk_error **error);

// The argument checks of both current working directory operations, in
// parameter order.
template <typename Character>
int trevan_path_check_current_working_directory_arguments(const char *function,
                                                          Character **current_working_directory,
                                                          size_t *current_working_directory_size,
                                                          tesk_error **error);

// Resolves the components and assembles the full path: the prefix, for a
// relative path the current directory's remaining components, then the
// path's kept components, each followed by the separator, the last separator
// replaced by the terminator (unless keeps_root_separator applies). Returns 1,
// or -1 with *full_path null and *full_path_size 0.
template <typename Character>
int trevan_path_resolve(const char *function, const trevan_path_assembly<Character> &assembly,
                        Character **full_path, size_t *full_path_size, tesk_error **error);
