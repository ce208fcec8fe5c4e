// SPDX-License-Identifier: MIT
/* What opening a cue sheet and its data files chose and found, so that a
 * caller asks the library instead of working it out again: which reading of
 * the positions the layout follows, where each data file is looked for, and
 * where a cue sheet that does not parse stops making sense. */
#ifndef KOVRA_OPENING_H
#define KOVRA_OPENING_H

#include <stddef.h>
#include <stdint.h>

#include <kovra/extern.h>
#include <kovra/types.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The readings of the positions (mm:ss:ff) of a cue sheet; a lenient reading
 * may join them. */
enum KOVRA_POSITIONS_READINGS {
    KOVRA_POSITIONS_ABSOLUTE = 0,     /* from the start of the first data file */
    KOVRA_POSITIONS_PER_DATA_FILE = 1 /* from the start of each FILE's own data file */
};

/* Which reading of the positions the layout of handle follows: absolute as
 * parsed, until opening the data files of a sheet with several FILEs finds
 * that only the per-file reading fits their sizes and lays the layout out
 * again by it.
 * @param handle an opened handle
 * @param reading receives KOVRA_POSITIONS_*
 * @param error receives the error on failure; may be null
 * @return 1, or -1 on error (no cue sheet open, a null out-parameter). */
KOVRA_EXTERN int kovra_handle_get_positions_reading(kovra_handle_t *handle, int *reading,
                                                    kovra_error_t **error);

/* The size of the path at which kovra_handle_open_data_files last opened (or
 * tried to open) the data file, as its lookup found it (the cue sheet's
 * directory and the name's last component, or a fallback: the name's folders
 * kept, the name matched without regard to case); before that, and after
 * kovra_data_file_set_filename, the path that the lookup tries first: that
 * name as it stands, or the last component of the cue sheet's name in the
 * cue sheet's directory as the path to the cue sheet gave it. Narrow in
 * bytes through the library-wide codepage, wide in characters, the
 * terminator included.
 * @param data_file a data file object of kovra_handle_get_data_file
 * @param path_size receives the size
 * @param error receives the error on failure; may be null
 * @return 1, or -1 on error (a null argument, a name that the codepage
 *         cannot hold). */
KOVRA_EXTERN int kovra_data_file_get_path_size(kovra_data_file_t *data_file, size_t *path_size,
                                               kovra_error_t **error);
KOVRA_EXTERN int kovra_data_file_get_path_size_wide(kovra_data_file_t *data_file, size_t *path_size,
                                                    kovra_error_t **error);

/* Copies that path, terminated, into a caller's buffer of at least its size.
 * @param data_file a data file object of kovra_handle_get_data_file
 * @param path the caller's buffer
 * @param path_size the buffer's size (bytes, or characters for the wide form)
 * @param error receives the error on failure; may be null
 * @return 1, or -1 on error (a null argument, a buffer too small, a name
 *         that the codepage cannot hold). */
KOVRA_EXTERN int kovra_data_file_get_path(kovra_data_file_t *data_file, char *path,
                                          size_t path_size, kovra_error_t **error);
KOVRA_EXTERN int kovra_data_file_get_path_wide(kovra_data_file_t *data_file,
                                               kovra_wide_char_t *path, size_t path_size,
                                               kovra_error_t **error);

/* Where the last open of a cue sheet on handle met a syntax error: the token
 * at which the cue sheet stopped making sense, at byte offset (from the start
 * of the file) with length bytes (0 at the end of the text), on line line
 * (from 1; a line ends at LF, CR or CR LF) in column column (the characters
 * before it on its line, plus 1). The cue sheet's own line on standard error
 * says the same. The values stay until the next open or close.
 * @param handle the handle whose open failed
 * @param line receives the line; may be null, as may the next three
 * @param column receives the column
 * @param offset receives the token's offset
 * @param length receives the token's length
 * @param error receives the error on failure; may be null
 * @return 1 when the last open failed on a syntax error, 0 when it did not,
 *         -1 when handle is null. */
KOVRA_EXTERN int kovra_handle_get_syntax_error(kovra_handle_t *handle, uint64_t *line,
                                               uint64_t *column, uint64_t *offset, uint64_t *length,
                                               kovra_error_t **error);

#ifdef __cplusplus
}
#endif

#endif
