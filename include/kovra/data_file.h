// SPDX-License-Identifier: MIT
/* Data files: the files that hold the disc's sectors, one per FILE statement
 * of the cue sheet, and the data file objects through which a caller inspects
 * or renames them before they are opened.
 *
 * Every function returns 1 on success and -1 on error; on error *error (when
 * error is not null) receives a backtrace that the caller frees with
 * kovra_error_free. Narrow names are converted through the library-wide
 * codepage (kovra_set_codepage; 0 is UTF-8) at the moment of the call. Sizes
 * include the terminator (narrow in bytes, wide in characters); lengths
 * exclude it. */
#ifndef KOVRA_DATA_FILE_H
#define KOVRA_DATA_FILE_H

#include <stddef.h>
#include <stdint.h>

#include <kovra/extern.h>
#include <kovra/types.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The number of data files of the handle. */
KOVRA_EXTERN int kovra_handle_get_number_of_data_files(kovra_handle_t *handle,
                                                       int32_t *number_of_data_files,
                                                       kovra_error_t **error);

/* Creates in *data_file, which must hold null, an object that presents data
 * file data_file_index (0 to count - 1). The caller owns the object and frees
 * it with kovra_data_file_free; it is usable until the handle is closed,
 * opened again or freed. */
KOVRA_EXTERN int kovra_handle_get_data_file(kovra_handle_t *handle, int32_t data_file_index,
                                            kovra_data_file_t **data_file, kovra_error_t **error);

/* Appends a data file with the first name_length bytes (or characters) of name
 * and a type KOVRA_FILE_TYPE_*; its index is the number of data files before
 * the append. A failed append leaves the data files unchanged. */
KOVRA_EXTERN int kovra_handle_append_data_file(kovra_handle_t *handle, const char *name,
                                               size_t name_length, uint8_t type,
                                               kovra_error_t **error);
KOVRA_EXTERN int kovra_handle_append_data_file_wide(kovra_handle_t *handle,
                                                    const kovra_wide_char_t *name,
                                                    size_t name_length, uint8_t type,
                                                    kovra_error_t **error);

/* Frees the object and sets *data_file to null; a *data_file holding null
 * gives 1. The data file itself stays with the handle. */
KOVRA_EXTERN int kovra_data_file_free(kovra_data_file_t **data_file, kovra_error_t **error);

/* The name: its size, and a copy into a caller's buffer of at least that size
 * (filename_size bytes or characters), terminator included. */
KOVRA_EXTERN int kovra_data_file_get_filename_size(kovra_data_file_t *data_file,
                                                   size_t *filename_size, kovra_error_t **error);
KOVRA_EXTERN int kovra_data_file_get_filename(kovra_data_file_t *data_file, char *filename,
                                              size_t filename_size, kovra_error_t **error);
KOVRA_EXTERN int kovra_data_file_get_filename_size_wide(kovra_data_file_t *data_file,
                                                        size_t *filename_size,
                                                        kovra_error_t **error);
KOVRA_EXTERN int kovra_data_file_get_filename_wide(kovra_data_file_t *data_file,
                                                   kovra_wide_char_t *filename,
                                                   size_t filename_size, kovra_error_t **error);

/* Gives the data file a new name from the first filename_length bytes (or
 * characters) of filename. Opening the data files then uses it as it stands,
 * instead of joining the last component of the cue sheet's name to the cue
 * sheet's directory. A failed set keeps the previous name. */
KOVRA_EXTERN int kovra_data_file_set_filename(kovra_data_file_t *data_file, const char *filename,
                                              size_t filename_length, kovra_error_t **error);
KOVRA_EXTERN int kovra_data_file_set_filename_wide(kovra_data_file_t *data_file,
                                                   const kovra_wide_char_t *filename,
                                                   size_t filename_length, kovra_error_t **error);

/* The type, KOVRA_FILE_TYPE_*. */
KOVRA_EXTERN int kovra_data_file_get_type(kovra_data_file_t *data_file, uint8_t *type,
                                          kovra_error_t **error);

#ifdef __cplusplus
}
#endif

#endif
