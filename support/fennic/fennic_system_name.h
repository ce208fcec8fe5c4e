// SPDX-License-Identifier: MIT
// Names as the POSIX system calls take them: UTF-8 bytes, converted from and
// to the library's UTF-16 names. Used by the POSIX backends only.
#pragma once

#include <cstddef>

#include <kovra/types.h>

#include "tesk/tesk_error.h"

// Converts the name_length characters of name into a new terminated UTF-8
// string in *system_name, which must hold null. Returns 1 or -1.
int fennic_system_name_from_wide(const kovra_wide_char_t *name, size_t name_length,
                                 char **system_name, tesk_error **error);

// Converts the system_name_length bytes of system_name into a new terminated
// UTF-16 string in *name (which must hold null) with its size, terminator
// included, in *name_size. Returns 1 or -1.
int fennic_system_name_to_wide(const char *system_name, size_t system_name_length,
                               kovra_wide_char_t **name, size_t *name_size, tesk_error **error);
