// SPDX-License-Identifier: MIT
/* Library-level functions: version, access flags, the library-wide codepage of
 * narrow strings, and the notify settings. */
#ifndef KOVRA_SUPPORT_H
#define KOVRA_SUPPORT_H

#include <stdio.h>

#include <kovra/extern.h>
#include <kovra/types.h>

#ifdef __cplusplus
extern "C" {
#endif

/* @return the constant version string "20150105" (KOVRA_VERSION_STRING): the
 * version of the interface, the date on which its functions and their
 * contracts were fixed. It stays the same as long as they do. The package
 * version (1.0.0: the shared library's SONAME 1, pkg-config's and CMake's
 * version) numbers the releases of this library, which change while the
 * interface stays; compare it to know which release is installed. */
KOVRA_EXTERN const char *kovra_get_version(void);

/* @return the access flags for reading (1), writing (2) and both (3). */
KOVRA_EXTERN int kovra_get_access_flags_read(void);
KOVRA_EXTERN int kovra_get_access_flags_write(void);
KOVRA_EXTERN int kovra_get_access_flags_read_write(void);

/* The codepage of every narrow string that the library converts: 1252 after
 * loading, 0 for UTF-8. Process-wide and unlocked: set it before other threads
 * use handles. On Linux, callers with UTF-8 names set 0.
 * @param codepage get: receives the codepage; set: the codepage, 0 (UTF-8),
 *        874, 932, 936, 949, 950, 1250 to 1254, 1256 to 1258, 20127,
 *        20866, 21866, or 28591 to 28606 but 28602 (ISO 8859)
 * @param error receives the error on failure (may be null)
 * @return 1 on success, -1 on error. */
KOVRA_EXTERN int kovra_get_codepage(int *codepage, kovra_error_t **error);
KOVRA_EXTERN int kovra_set_codepage(int codepage, kovra_error_t **error);

/* The notify verbose flag; the library itself never reads it.
 * @param verbose 0 or 1 */
KOVRA_EXTERN void kovra_notify_set_verbose(int verbose);

/* Sets the notify stream (may be null). A stream set this way is never closed
 * by the library. The library writes one line there for each read of a data
 * file that failed and that it recovered from (a read ahead of the request
 * that failed where the request read alone succeeded): the read's result is
 * right, but the medium or the disk may be failing.
 * @param stream the stream for notifications, or null for none
 * @param error receives the error on failure (may be null)
 * @return 1 on success, -1 on error. */
KOVRA_EXTERN int kovra_notify_set_stream(FILE *stream, kovra_error_t **error);

/* Opens filename for appending as the notify stream.
 * @param filename the path of the file (narrow: in the library-wide codepage)
 * @param error receives the error on failure (may be null)
 * @return 1 on success, -1 on error. */
KOVRA_EXTERN int kovra_notify_stream_open(const char *filename, kovra_error_t **error);

/* Closes a notify stream opened by kovra_notify_stream_open.
 * @param error receives the error on failure (may be null)
 * @return 0 on success, -1 on error. */
KOVRA_EXTERN int kovra_notify_stream_close(kovra_error_t **error);

#ifdef __cplusplus
}
#endif

#endif
