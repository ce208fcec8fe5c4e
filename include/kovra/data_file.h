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

/* The number of data files of the handle (the FILE statements of its cue
 * sheet).
 * @param handle the handle
 * @param number_of_data_files receives the count
 * @param error receives the error on failure (may be null)
 * @return 1 on success, -1 on error. */
KOVRA_EXTERN int kovra_handle_get_number_of_data_files(kovra_handle_t *handle,
                                                       int32_t *number_of_data_files,
                                                       kovra_error_t **error);

/* Creates in *data_file, which must hold null, an object that presents data
 * file data_file_index (0 to count - 1). The caller owns the object and frees
 * it with kovra_data_file_free; it is usable until the handle is closed,
 * opened again or freed.
 * @param handle the handle
 * @param data_file_index the data file, counted from 0
 * @param data_file receives the new object; must point to null
 * @param error receives the error on failure (may be null)
 * @return 1 on success, -1 on error (no such data file). */
KOVRA_EXTERN int kovra_handle_get_data_file(kovra_handle_t *handle, int32_t data_file_index,
                                            kovra_data_file_t **data_file, kovra_error_t **error);

/* Appends a data file with the first name_length bytes (or characters) of name
 * and a type KOVRA_FILE_TYPE_*; its index is the number of data files before
 * the append. A failed append leaves the data files unchanged.
 * @param handle the handle
 * @param name the name (narrow: in the library-wide codepage; wide: UTF-16)
 * @param name_length its length in bytes (narrow) or characters (wide)
 * @param type KOVRA_FILE_TYPE_*
 * @param error receives the error on failure (may be null)
 * @return 1 on success, -1 on error. */
KOVRA_EXTERN int kovra_handle_append_data_file(kovra_handle_t *handle, const char *name,
                                               size_t name_length, uint8_t type,
                                               kovra_error_t **error);
KOVRA_EXTERN int kovra_handle_append_data_file_wide(kovra_handle_t *handle,
                                                    const kovra_wide_char_t *name,
                                                    size_t name_length, uint8_t type,
                                                    kovra_error_t **error);

/* Frees the object and sets *data_file to null; a *data_file holding null
 * gives 1. The data file itself stays with the handle.
 * @param data_file the object to free; *data_file is set to null
 * @param error receives the error on failure (may be null)
 * @return 1 on success, -1 on error. */
KOVRA_EXTERN int kovra_data_file_free(kovra_data_file_t **data_file, kovra_error_t **error);

/* The size of the name, terminator included: in bytes of the library-wide
 * codepage (narrow) or in UTF-16 characters (wide).
 * @param data_file the data file
 * @param filename_size receives the size
 * @param error receives the error on failure (may be null)
 * @return 1 on success, -1 on error. */
KOVRA_EXTERN int kovra_data_file_get_filename_size(kovra_data_file_t *data_file,
                                                   size_t *filename_size, kovra_error_t **error);
KOVRA_EXTERN int kovra_data_file_get_filename_size_wide(kovra_data_file_t *data_file,
                                                        size_t *filename_size,
                                                        kovra_error_t **error);

/* A copy of the name, terminated, into a caller's buffer of at least the size
 * that kovra_data_file_get_filename_size (or _size_wide) gives.
 * @param data_file the data file
 * @param filename receives the name
 * @param filename_size the size of filename in bytes (narrow) or characters (wide)
 * @param error receives the error on failure (may be null)
 * @return 1 on success, -1 on error (also when filename is too small). */
KOVRA_EXTERN int kovra_data_file_get_filename(kovra_data_file_t *data_file, char *filename,
                                              size_t filename_size, kovra_error_t **error);
KOVRA_EXTERN int kovra_data_file_get_filename_wide(kovra_data_file_t *data_file,
                                                   kovra_wide_char_t *filename,
                                                   size_t filename_size, kovra_error_t **error);

/* Gives the data file a new name from the first filename_length bytes (or
 * characters) of filename. Opening the data files then uses it as it stands,
 * instead of joining the last component of the cue sheet's name to the cue
 * sheet's directory. A failed set keeps the previous name.
 * @param data_file the data file
 * @param filename the new name (narrow: in the library-wide codepage; wide: UTF-16)
 * @param filename_length its length in bytes (narrow) or characters (wide)
 * @param error receives the error on failure (may be null)
 * @return 1 on success, -1 on error. */
KOVRA_EXTERN int kovra_data_file_set_filename(kovra_data_file_t *data_file, const char *filename,
                                              size_t filename_length, kovra_error_t **error);
KOVRA_EXTERN int kovra_data_file_set_filename_wide(kovra_data_file_t *data_file,
                                                   const kovra_wide_char_t *filename,
                                                   size_t filename_length, kovra_error_t **error);

/* The type of the data file, as its FILE statement names it.
 * @param data_file the data file
 * @param type receives KOVRA_FILE_TYPE_*
 * @param error receives the error on failure (may be null)
 * @return 1 on success, -1 on error. */
KOVRA_EXTERN int kovra_data_file_get_type(kovra_data_file_t *data_file, uint8_t *type,
                                          kovra_error_t **error);

#ifdef __cplusplus
}
#endif

#endif
