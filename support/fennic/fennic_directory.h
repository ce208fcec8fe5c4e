// SPDX-License-Identifier: MIT
// Looking up a name in a directory without regard to case, for names that
// moved from a file system that compares them so.
#pragma once

#include <cstddef>

#include <kovra/types.h>

#include "tesk/tesk_error.h"

// Looks in directory (directory_length characters; 0 for the current
// directory) for an entry whose name equals name (name_length characters)
// when letters are compared without regard to case, and sets *entry (which
// must hold null) to a new terminated copy of the first such entry's name,
// with its size, terminator included, in *entry_size. Hosts whose file
// systems compare names so already find no other entry. Returns 1 when an
// entry is found, 0 when none is (or the directory cannot be read), -1 on
// error.
int fennic_directory_find_ignoring_case(const kovra_wide_char_t *directory, size_t directory_length,
                                        const kovra_wide_char_t *name, size_t name_length,
                                        kovra_wide_char_t **entry, size_t *entry_size,
                                        tesk_error **error);

// The host's search, after the argument checks.
int fennic_internal_directory_find_ignoring_case(const kovra_wide_char_t *directory,
                                                 size_t directory_length,
                                                 const kovra_wide_char_t *name, size_t name_length,
                                                 kovra_wide_char_t **entry, size_t *entry_size,
                                                 tesk_error **error);
