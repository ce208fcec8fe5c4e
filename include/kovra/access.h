// SPDX-License-Identifier: MIT
/* Opening a cue sheet and its data files, reading and seeking the disc
 * stream, and closing. The disc stream is every sector of the disc as 2048
 * bytes of user data; audio sectors read as zeros. */
#ifndef KOVRA_ACCESS_H
#define KOVRA_ACCESS_H

#include <stdint.h>

#include <kovra/definitions.h>
#include <kovra/extern.h>
#include <kovra/types.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A basic IO handle and a pool of them, as built with the vorrel library;
 * see the README for callers that build their own. */
struct vorrel_handle;
struct vorrel_pool;

/* Opens the cue sheet at filename (narrow: in the library-wide codepage) for
 * reading. access_flags must hold KOVRA_ACCESS_FLAG_READ and not
 * KOVRA_ACCESS_FLAG_WRITE. The whole cue sheet is read into memory and parsed;
 * the names in it are decoded with the library-wide codepage. The cue sheet's
 * directory becomes the directory in which the data files are looked for.
 * Only regular files and block devices are opened, as cue sheet and as data
 * files: a FIFO, socket or character device is refused without blocking.
 *
 * A syntax error in the cue sheet is also written to standard error, as one
 * line that names the token where parsing stopped (control characters and
 * bytes that are not UTF-8 as \xHH), its offset and its size ("syntax error
 * at token: ...").
 *
 * The open of a handle that is already open is refused and changes nothing.
 * Any other failed open leaves the handle not open, with the layout as far as
 * it was appended before the failure: after a syntax error or a name that
 * cannot be decoded, the data files, sessions, lead-outs and tracks of the
 * statements before it. The next open empties the layout first;
 * kovra_handle_free releases it.
 * @param handle the handle, not open
 * @param filename the path of the cue sheet
 * @param access_flags KOVRA_ACCESS_FLAG_READ
 * @param error receives the error on failure (may be null)
 * @return 1 on success, -1 on error. */
KOVRA_EXTERN int kovra_handle_open(kovra_handle_t *handle, const char *filename, int access_flags,
                                   kovra_error_t **error);

/* As kovra_handle_open, with a UTF-16 filename; the library-wide codepage
 * then decodes only the names in the cue sheet.
 * @param handle the handle, not open
 * @param filename the path of the cue sheet, UTF-16 and terminated
 * @param access_flags KOVRA_ACCESS_FLAG_READ
 * @param error receives the error on failure (may be null)
 * @return 1 on success, -1 on error. */
KOVRA_EXTERN int kovra_handle_open_wide(kovra_handle_t *handle, const kovra_wide_char_t *filename,
                                        int access_flags, kovra_error_t **error);

/* Opens the cue sheet read through file_io_handle, which stays the caller's
 * (the caller frees it, after the handle's close): an IO handle passed open
 * stays open after close; one passed closed is opened by the handle and
 * closed again at close. Data file names are then resolved against the
 * current directory. Syntax errors reach standard error and a failure leaves
 * the handle as kovra_handle_open says; an IO handle that this call opened
 * stays open after a failure, and the caller closes it.
 * @param handle the handle, not open
 * @param file_io_handle the IO handle that reads the cue sheet, open or not
 * @param access_flags KOVRA_ACCESS_FLAG_READ
 * @param error receives the error on failure (may be null)
 * @return 1 on success, -1 on error. */
KOVRA_EXTERN int kovra_handle_open_file_io_handle(kovra_handle_t *handle,
                                                  struct vorrel_handle *file_io_handle,
                                                  int access_flags, kovra_error_t **error);

/* Opens every data file the cue sheet names and computes the size of the
 * disc stream. Under a limit of open data files (set before, see below) each
 * is opened in turn and the least recently used one closed, so that no more
 * than the limit stay open (one more for a moment while the next opens). A
 * cue sheet with several FILEs is laid out to fit the sizes of the data
 * files: its positions counted from the start of the first data file when
 * every data file but the last holds exactly the sectors that they place in
 * it, else counted from the start of each FILE's own data file when every
 * position lies inside it, else as parsed. The stream ends where the whole
 * stored sectors of the last data file end.
 * @param handle the handle, with a cue sheet open
 * @param error receives the error on failure (may be null)
 * @return 1 on success, -1 on error. */
KOVRA_EXTERN int kovra_handle_open_data_files(kovra_handle_t *handle, kovra_error_t **error);

/* Uses the caller's pool (entry i = data file i) instead, laid out in the
 * same way when it has one entry per data file; the pool stays the caller's
 * and must outlive the handle's close.
 * @param handle the handle, with a cue sheet open
 * @param file_io_pool the pool that holds the data files, the caller's
 * @param error receives the error on failure (may be null)
 * @return 1 on success, -1 on error. */
KOVRA_EXTERN int kovra_handle_open_data_files_file_io_pool(kovra_handle_t *handle,
                                                           struct vorrel_pool *file_io_pool,
                                                           kovra_error_t **error);

/* Limits how many data files are open at once (0: no limit), now and for
 * data files opened later. A limit below 0 is refused and the limit in force
 * stays.
 * @param handle the handle
 * @param maximum_number_of_open_handles the limit, 0 for none
 * @param error receives the error on failure (may be null)
 * @return 1 on success, -1 on error. */
KOVRA_EXTERN int kovra_handle_set_maximum_number_of_open_handles(kovra_handle_t *handle,
                                                                 int maximum_number_of_open_handles,
                                                                 kovra_error_t **error);

/* Reads up to buffer_size bytes of the disc stream from the current offset.
 * After a failure the offset stays after what earlier passes delivered.
 * @param handle the handle, with its data files open
 * @param buffer receives the bytes read
 * @param buffer_size the size of buffer in bytes
 * @param error receives the error on failure (may be null)
 * @return the number of bytes read (0 at or beyond the end), or -1. */
KOVRA_EXTERN int64_t kovra_handle_read_buffer(kovra_handle_t *handle, void *buffer,
                                              uint64_t buffer_size, kovra_error_t **error);

/* Seeks to offset (from the start), then reads: the offset moves, to the end
 * of what was read, as with kovra_handle_seek_offset and
 * kovra_handle_read_buffer.
 * @param handle the handle, with its data files open
 * @param buffer receives the bytes read
 * @param buffer_size the size of buffer in bytes
 * @param offset the offset in the disc stream to read from (0 or more)
 * @param error receives the error on failure (may be null)
 * @return the number of bytes read (0 at or beyond the end), or -1. */
KOVRA_EXTERN int64_t kovra_handle_read_buffer_at_offset(kovra_handle_t *handle, void *buffer,
                                                        uint64_t buffer_size, int64_t offset,
                                                        kovra_error_t **error);

/* The same as kovra_handle_read_buffer_at_offset, the current offset moved
 * included: it is no positioned read that leaves the offset alone, and no
 * two threads may call it on one handle at once.
 * @param handle the handle, with its data files open
 * @param buffer receives the bytes read
 * @param buffer_size the size of buffer in bytes
 * @param offset the offset in the disc stream to read from (0 or more)
 * @param error receives the error on failure (may be null)
 * @return the number of bytes read (0 at or beyond the end), or -1. */
KOVRA_EXTERN int64_t kovra_handle_read_random(kovra_handle_t *handle, void *buffer,
                                              uint64_t buffer_size, int64_t offset,
                                              kovra_error_t **error);

/* Moves the offset of the disc stream. Seeking beyond the end is allowed; a
 * read there gives 0 bytes.
 * @param handle the handle, with its data files open
 * @param offset the new offset, relative to where whence says
 * @param whence SEEK_SET (0), SEEK_CUR (1) or SEEK_END (2)
 * @param error receives the error on failure (may be null)
 * @return the new offset, or -1. */
KOVRA_EXTERN int64_t kovra_handle_seek_offset(kovra_handle_t *handle, int64_t offset, int whence,
                                              kovra_error_t **error);

/* The current offset of the disc stream.
 * @param handle the handle
 * @param offset receives the offset in bytes
 * @param error receives the error on failure (may be null)
 * @return 1 on success, -1 on error. */
KOVRA_EXTERN int kovra_handle_get_offset(kovra_handle_t *handle, int64_t *offset,
                                         kovra_error_t **error);

/* Closes the cue sheet and the data files the handle opened and empties the
 * layout; IO handles and pools of the caller are only forgotten.
 * @param handle the handle, open
 * @param error receives the error on failure (may be null)
 * @return 0 on success (not 1), -1 on error or when nothing is open. */
KOVRA_EXTERN int kovra_handle_close(kovra_handle_t *handle, kovra_error_t **error);

#ifdef __cplusplus
}
#endif

#endif
