// SPDX-License-Identifier: MIT
/* The pool: a numbered set of IO handles, one per entry, read, seeked and
 * sized by entry number whether or not their sources are open. With a
 * maximum number of open handles set, the pool keeps at most that many
 * sources open: it tracks them in a last-used list, most recently used
 * first, closes the least recently used one when another has to be opened,
 * and reopens a closed handle the next time its entry is used, at the offset
 * where it stood. The pool owns the handles set into it.
 *
 * Results: 1 success, -1 error, unless stated; close operations return 0 on
 * success. The error out-parameter comes last and may be null. */
#pragma once

#include "vorrel_definitions.h"

#ifdef __cplusplus
extern "C" {
#endif

struct mossel_array;
struct mossel_list;

/* The record; its fields belong to the library, use the functions. */
struct vorrel_pool {
    int32_t number_of_open_handles;         /* handles in the last-used list */
    int32_t maximum_number_of_open_handles; /* 0: no limit and no list kept */
    struct mossel_array *handles_array;     /* entry i holds the handle of entry i, owned */
    struct mossel_list *last_used_list;     /* open handles, most recently used first */
};

/* Creates a pool of number_of_handles empty entries in *pool, which must hold
 * null; maximum_number_of_open_handles 0 means no limit. */
int vorrel_pool_initialize(vorrel_pool_t **pool, int number_of_handles,
                           int maximum_number_of_open_handles, vorrel_error_t **error);

/* Frees every handle (closing open ones) and the pool; *pool is null
 * afterwards. Null is accepted. */
int vorrel_pool_free(vorrel_pool_t **pool, vorrel_error_t **error);

int vorrel_pool_get_number_of_handles(vorrel_pool_t *pool, int *number_of_handles,
                                      vorrel_error_t **error);

/* Sets the handle of an empty entry; the pool owns it from then on. A closed
 * handle is given access_flags for its later opens; an open one keeps its own. */
int vorrel_pool_set_handle(vorrel_pool_t *pool, int entry, vorrel_handle_t *handle,
                           int access_flags, vorrel_error_t **error);

/* Sets the limit of open handles (0: none). Handles found open that the pool
 * does not track yet are counted from then on; the least recently used ones
 * are closed until the limit holds. */
int vorrel_pool_set_maximum_number_of_open_handles(vorrel_pool_t *pool,
                                                   int maximum_number_of_open_handles,
                                                   vorrel_error_t **error);

/* Opens a handle through the pool (making room first when the limit is
 * reached) and seeks it to its own current offset. An open handle is left
 * as it is. */
int vorrel_pool_open_handle(vorrel_pool_t *pool, vorrel_handle_t *handle, int access_flags,
                            vorrel_error_t **error);

/* Reads up to size bytes from the entry at its current offset; returns the
 * count (0 at the end) or -1. */
vorrel_ssize_t vorrel_pool_read_buffer(vorrel_pool_t *pool, int entry, uint8_t *buffer, size_t size,
                                       vorrel_error_t **error);

/* Repositions the entry (whence 0 start, 1 current, 2 end); returns the new
 * offset or -1. */
int64_t vorrel_pool_seek_offset(vorrel_pool_t *pool, int entry, int64_t offset, int whence,
                                vorrel_error_t **error);

/* The entry's size; does not make it the most recently used. */
int vorrel_pool_get_size(vorrel_pool_t *pool, int entry, uint64_t *size, vorrel_error_t **error);

/* Closes the entry's handle, which stays in its entry; 0 or -1. */
int vorrel_pool_close(vorrel_pool_t *pool, int entry, vorrel_error_t **error);

/* Closes every open entry; 0, or -1 when any failed (every entry is visited). */
int vorrel_pool_close_all(vorrel_pool_t *pool, vorrel_error_t **error);

/* The last-used list, maintained by the operations above. */
int vorrel_pool_append_handle_to_last_used_list(vorrel_pool_t *pool, vorrel_handle_t *handle,
                                                vorrel_error_t **error);
int vorrel_pool_move_handle_to_front_of_last_used_list(vorrel_pool_t *pool, vorrel_handle_t *handle,
                                                       vorrel_error_t **error);

#ifdef __cplusplus
}
#endif
