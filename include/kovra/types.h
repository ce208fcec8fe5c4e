// SPDX-License-Identifier: MIT
/* Opaque object types and the wide character type of the kovra interface. */
#ifndef KOVRA_TYPES_H
#define KOVRA_TYPES_H

#include <stddef.h>
#include <stdint.h>

/* Wide strings are UTF-16 on every host. */
#if defined(_WIN32)
typedef wchar_t kovra_wide_char_t;
#elif defined(__cplusplus)
typedef char16_t kovra_wide_char_t;
#else
#include <uchar.h>
typedef char16_t kovra_wide_char_t;
#endif

/* The handle: one opened cue sheet with its data files. */
typedef struct kovra_handle kovra_handle_t;

/* A data file named by the cue sheet, handed out by kovra_handle_get_data_file. */
typedef struct kovra_data_file kovra_data_file_t;

/* An error backtrace; free it with kovra_error_free. */
typedef struct kovra_error kovra_error_t;

#endif
