// SPDX-License-Identifier: MIT
/* The file IO handle: the source record of an IO handle over a file, holding
 * the file's full path as a wide string and a platform file, with the ten
 * operations of the IO handle's table implemented over it.
 *
 * vorrel_file_initialize creates an IO handle that owns a new file IO handle;
 * vorrel_file_set_name or vorrel_file_set_name_wide names its file, resolved
 * to a full path. Then use the IO handle's operations and free it.
 *
 * Results: 1 success, -1 error, unless stated; close returns 0 on success.
 * The error out-parameter comes last and may be null. */
#pragma once

#include "vorrel_definitions.h"

#ifdef __cplusplus
extern "C" {
#endif

struct fennic_file;

/* The record; its fields belong to the library, use the functions. */
struct vorrel_file_io_handle {
    kovra_wide_char_t *name;  /* the full path, terminated; null until a name is set */
    size_t name_size;         /* characters of name with the terminator; 0 without a name */
    struct fennic_file *file; /* the platform file, owned */
    int32_t access_flags;     /* of the last successful open; 0 when closed */
    uint8_t has_identity;     /* the file of the first read-only open is known: */
    uint64_t volume;          /* its volume (the device) */
    uint64_t file_index;      /* its index on the volume (the inode) */
    uint64_t size;            /* its size */
};

/* Creates a file IO handle without a name and with a closed file in
 * *file_io_handle, which must hold null. */
int vorrel_file_io_handle_initialize(vorrel_file_io_handle_t **file_io_handle,
                                     vorrel_error_t **error);

/* Frees the name and the file (closing it first); *file_io_handle is null
 * afterwards. Null is accepted. */
int vorrel_file_io_handle_free(vorrel_file_io_handle_t **file_io_handle, vorrel_error_t **error);

/* Creates in *destination_file_io_handle (which must hold null) a file IO
 * handle with the source's name and a new, closed file. A null source leaves
 * the destination null. */
int vorrel_file_io_handle_clone(vorrel_file_io_handle_t **destination_file_io_handle,
                                vorrel_file_io_handle_t *source_file_io_handle,
                                vorrel_error_t **error);

/* Sets the name (name_length characters, terminated there) while the file is
 * closed. Narrow names are converted with the library-wide codepage (0:
 * UTF-8). The name is used as given; vorrel_file_set_name resolves it first. */
int vorrel_file_io_handle_set_name(vorrel_file_io_handle_t *file_io_handle, const char *name,
                                   size_t name_length, vorrel_error_t **error);
int vorrel_file_io_handle_set_name_wide(vorrel_file_io_handle_t *file_io_handle,
                                        const kovra_wide_char_t *name, size_t name_length,
                                        vorrel_error_t **error);

/* The operations of the IO handle's table. A read-only open remembers which
 * file it found (volume, file index and size) the first time, and every later
 * read-only open compares: one that finds another file (the name replaced or
 * the file resized in between) closes it again and fails with io/9, so that
 * reads never mix two files. Setting a name or opening for writing forgets
 * the file. */
int vorrel_file_open(vorrel_file_io_handle_t *file_io_handle, int access_flags,
                     vorrel_error_t **error);
int vorrel_file_close(vorrel_file_io_handle_t *file_io_handle, vorrel_error_t **error);
vorrel_ssize_t vorrel_file_read(vorrel_file_io_handle_t *file_io_handle, uint8_t *buffer,
                                size_t size, vorrel_error_t **error);
vorrel_ssize_t vorrel_file_write(vorrel_file_io_handle_t *file_io_handle, const uint8_t *buffer,
                                 size_t size, vorrel_error_t **error);
int64_t vorrel_file_seek_offset(vorrel_file_io_handle_t *file_io_handle, int64_t offset, int whence,
                                vorrel_error_t **error);
int vorrel_file_exists(vorrel_file_io_handle_t *file_io_handle, vorrel_error_t **error);
int vorrel_file_is_open(vorrel_file_io_handle_t *file_io_handle, vorrel_error_t **error);
int vorrel_file_get_size(vorrel_file_io_handle_t *file_io_handle, uint64_t *size,
                         vorrel_error_t **error);

/* Creates in *handle (which must hold null) an IO handle that owns a new file
 * IO handle. */
int vorrel_file_initialize(vorrel_handle_t **handle, vorrel_error_t **error);

/* Names the file of an IO handle made by vorrel_file_initialize: the name
 * (name_length characters) is resolved to a full path and stored. */
int vorrel_file_set_name(vorrel_handle_t *handle, const char *name, size_t name_length,
                         vorrel_error_t **error);
int vorrel_file_set_name_wide(vorrel_handle_t *handle, const kovra_wide_char_t *name,
                              size_t name_length, vorrel_error_t **error);

#ifdef __cplusplus
}
#endif
