// SPDX-License-Identifier: MIT
/* The IO handle: an abstract byte source. It binds a source record (the "IO
 * handle" of its messages) to a table of ten operations on that record and
 * adds access flags, a current offset that survives close and reopen, a size
 * retrieved once, optional open-on-demand behaviour and optional recording of
 * the byte ranges read.
 *
 * Results: 1 success, -1 error, unless stated; close returns 0 on success.
 * The error out-parameter comes last and may be null. */
#pragma once

#include "vorrel_definitions.h"

#ifdef __cplusplus
extern "C" {
#endif

struct mossel_list_element;
struct mossel_range_list;

/* The operations a source implements; each takes its source record first. */
typedef int (*vorrel_free_io_handle_function_t)(void **io_handle, vorrel_error_t **error);
typedef int (*vorrel_clone_io_handle_function_t)(void **destination_io_handle,
                                                 void *source_io_handle, vorrel_error_t **error);
typedef int (*vorrel_open_function_t)(void *io_handle, int access_flags, vorrel_error_t **error);
typedef int (*vorrel_close_function_t)(void *io_handle, vorrel_error_t **error);
typedef vorrel_ssize_t (*vorrel_read_function_t)(void *io_handle, uint8_t *buffer, size_t size,
                                                 vorrel_error_t **error);
typedef vorrel_ssize_t (*vorrel_write_function_t)(void *io_handle, const uint8_t *buffer,
                                                  size_t size, vorrel_error_t **error);
typedef int64_t (*vorrel_seek_offset_function_t)(void *io_handle, int64_t offset, int whence,
                                                 vorrel_error_t **error);
typedef int (*vorrel_exists_function_t)(void *io_handle, vorrel_error_t **error);
typedef int (*vorrel_is_open_function_t)(void *io_handle, vorrel_error_t **error);
typedef int (*vorrel_get_size_function_t)(void *io_handle, uint64_t *size, vorrel_error_t **error);

/* The record; its fields belong to the library, use the functions. */
struct vorrel_handle {
    void *io_handle;        /* the source record, first argument of every operation */
    uint8_t flags;          /* VORREL_FLAG_OWNS_IO_HANDLE: freed with the handle */
    int32_t access_flags;   /* given to open or set access flags */
    int64_t current_offset; /* after the last read or seek; kept across close */
    uint64_t size;          /* the source's size once size_known is set */
    uint8_t size_known;     /* the size was retrieved; kept for the handle's lifetime */
    uint8_t open_on_demand; /* the source is opened for each read and closed after it */
    struct mossel_list_element *pool_last_used_list_element; /* written by the pool only */
    uint8_t track_offsets_read;             /* successful reads record their ranges */
    struct mossel_range_list *offsets_read; /* the ranges read, merged; owned */
    vorrel_free_io_handle_function_t free_io_handle;
    vorrel_clone_io_handle_function_t clone_io_handle;
    vorrel_open_function_t open;
    vorrel_close_function_t close;
    vorrel_read_function_t read;
    vorrel_write_function_t write;
    vorrel_seek_offset_function_t seek_offset;
    vorrel_exists_function_t exists;
    vorrel_is_open_function_t is_open;
    vorrel_get_size_function_t get_size;
};

/* Creates a closed handle over io_handle in *handle, which must hold null. The
 * operations are stored as given (none is required here; each operation of
 * the handle checks the ones it calls). */
int vorrel_handle_initialize(vorrel_handle_t **handle, void *io_handle,
                             vorrel_free_io_handle_function_t free_io_handle,
                             vorrel_clone_io_handle_function_t clone_io_handle,
                             vorrel_open_function_t open, vorrel_close_function_t close,
                             vorrel_read_function_t read, vorrel_write_function_t write,
                             vorrel_seek_offset_function_t seek_offset,
                             vorrel_exists_function_t exists, vorrel_is_open_function_t is_open,
                             vorrel_get_size_function_t get_size, uint8_t flags,
                             vorrel_error_t **error);

/* Closes an open source, frees the source record when the handle owns it and
 * releases the handle; *handle is null afterwards. Null is accepted. Every
 * step runs; -1 when any failed. */
int vorrel_handle_free(vorrel_handle_t **handle, vorrel_error_t **error);

/* Opens the source with access flags (read and/or write). An open-on-demand
 * handle only records the flags (read only). */
int vorrel_handle_open(vorrel_handle_t *handle, int access_flags, vorrel_error_t **error);

/* Closes the source; 0 on success (also for a source already closed), -1 on
 * error. Offset, access flags and size are kept. */
int vorrel_handle_close(vorrel_handle_t *handle, vorrel_error_t **error);

/* Reads up to size bytes at the source's position; returns the count (0 at
 * the end) or -1. An open-on-demand handle opens the source, seeks it to the
 * current offset, reads and closes it again. */
vorrel_ssize_t vorrel_handle_read_buffer(vorrel_handle_t *handle, uint8_t *buffer, size_t size,
                                         vorrel_error_t **error);

/* Repositions the source (whence 0 start, 1 current, 2 end); returns the new
 * offset or -1. */
int64_t vorrel_handle_seek_offset(vorrel_handle_t *handle, int64_t offset, int whence,
                                  vorrel_error_t **error);

/* 1 when the source is open, 0 when not, -1 on error. */
int vorrel_handle_is_open(vorrel_handle_t *handle, vorrel_error_t **error);

int vorrel_handle_get_access_flags(vorrel_handle_t *handle, int *access_flags,
                                   vorrel_error_t **error);

/* Stores the flags (truncate included) without opening or reopening. */
int vorrel_handle_set_access_flags(vorrel_handle_t *handle, int access_flags,
                                   vorrel_error_t **error);

/* The source's size, retrieved from the source once and then kept. */
int vorrel_handle_get_size(vorrel_handle_t *handle, uint64_t *size, vorrel_error_t **error);

/* Turns open-on-demand on (nonzero) or off. */
int vorrel_handle_set_open_on_demand(vorrel_handle_t *handle, uint8_t open_on_demand,
                                     vorrel_error_t **error);

/* Turns the recording of the ranges read on (nonzero) or off. */
int vorrel_handle_set_track_offsets_read(vorrel_handle_t *handle, uint8_t track_offsets_read,
                                         vorrel_error_t **error);

/* The number of separate ranges recorded so far. */
int vorrel_handle_get_number_of_offsets_read(vorrel_handle_t *handle, int *number_of_read_offsets,
                                             vorrel_error_t **error);

/* The recorded range at index (ascending by offset). */
int vorrel_handle_get_offset_read(vorrel_handle_t *handle, int index, int64_t *offset,
                                  uint64_t *size, vorrel_error_t **error);

#ifdef __cplusplus
}
#endif
