// SPDX-License-Identifier: MIT
/* Basic file IO: the constants and types shared by the IO handle, the file IO
 * handle and the pool. The vorrel headers are C and C++ headers: a caller of
 * the library includes them to build IO handles and pools of its own and
 * links libkovra_vorrel.a. */
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <kovra/types.h>

/* The signed byte count of reads and writes, -1 on error: ssize_t on POSIX
 * hosts; Windows has no ssize_t, and there it is the pointer-sized signed
 * integer that mingw-w64 names ssize_t. */
#if defined(_WIN32)
typedef ptrdiff_t vorrel_ssize_t;
#else
#include <sys/types.h>
typedef ssize_t vorrel_ssize_t;
#endif

/* Access flags; read and write are the library's access flags. */
enum VORREL_ACCESS_FLAGS {
    VORREL_ACCESS_FLAG_READ = 0x01,
    VORREL_ACCESS_FLAG_WRITE = 0x02,
    VORREL_ACCESS_FLAG_TRUNCATE = 0x04 /* with write: the source is created anew when opened */
};

/* Flags of an IO handle. */
enum VORREL_FLAGS {
    VORREL_FLAG_OWNS_IO_HANDLE = 0x01 /* the handle frees its source record */
};

/* The error object of these functions is the kovra_error_t of <kovra.h>: free
 * it with kovra_error_free, print it with the kovra_error_* printers. */
#if defined(KOVRA_BUILDING_LIBRARY)
typedef struct tesk_error vorrel_error_t;
#else
typedef struct kovra_error vorrel_error_t;
#endif

typedef struct vorrel_handle vorrel_handle_t;
typedef struct vorrel_file_io_handle vorrel_file_io_handle_t;
typedef struct vorrel_pool vorrel_pool_t;
