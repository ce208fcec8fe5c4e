// SPDX-License-Identifier: MIT
/* Error objects: every function reports failure through its last parameter, a
 * kovra_error_t ** that may be null. The first failing function creates the
 * error; each caller on the way up adds one message, so the object holds a
 * backtrace, innermost message first. The caller frees it with kovra_error_free. */
#ifndef KOVRA_ERROR_H
#define KOVRA_ERROR_H

#include <stdio.h>

#include <kovra/extern.h>
#include <kovra/types.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Frees the error and sets *error to null; a null error or *error is accepted.
 * @param error the error to free; *error is set to null */
KOVRA_EXTERN void kovra_error_free(kovra_error_t **error);

/* Writes the newest message and a newline to stream as UTF-8.
 * @param error the error
 * @param stream the stream to write to
 * @return the number of bytes written, 0 when the newest message is empty, -1 on error. */
KOVRA_EXTERN int kovra_error_fprint(kovra_error_t *error, FILE *stream);

/* Writes the newest message into string (UTF-8, terminated, no newline).
 * @param error the error
 * @param string receives the message
 * @param size the size of string in bytes
 * @return its length in bytes without the terminator, 0 when the newest message
 *         is empty, -1 on error or when size leaves no room for the terminator. */
KOVRA_EXTERN int kovra_error_sprint(kovra_error_t *error, char *string, size_t size);

/* Writes every message, innermost first, each followed by a newline, as UTF-8.
 * @param error the error
 * @param stream the stream to write to
 * @return the number of bytes written, or -1 on error. */
KOVRA_EXTERN int kovra_error_backtrace_fprint(kovra_error_t *error, FILE *stream);

/* Writes every message, innermost first, directly one after another, into string.
 * @param error the error
 * @param string receives the messages, terminated
 * @param size the size of string in bytes
 * @return the number of bytes used including the terminator, or -1 on error or
 *         when the messages do not fit. */
KOVRA_EXTERN int kovra_error_backtrace_sprint(kovra_error_t *error, char *string, size_t size);

#ifdef __cplusplus
}
#endif

#endif
