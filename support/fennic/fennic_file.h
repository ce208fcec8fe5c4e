// SPDX-License-Identifier: MIT
// The platform file: a file or device opened by its wide (UTF-16) name, read,
// written and repositioned while this layer tracks the current offset. Every
// platform failure is reported with the system's error code and text.
//
// fennic_file.cpp holds what every host shares (creating and freeing the
// record, the plain forms of the _with_error_code operations, the read
// checks); each backend (fennic_file_posix.cpp, and a Win32 one) implements
// the operations that call the host: open, close, the read at an offset,
// write, seek, is device, get size, IO control read and exists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

#include <kovra/types.h>

#include "tesk/tesk_error.h"

#if defined(_WIN32)
using fennic_file_handle = void *;
inline void *const FENNIC_FILE_INVALID_HANDLE = reinterpret_cast<void *>(~uintptr_t{0});
#else
using fennic_file_handle = int;
inline constexpr fennic_file_handle FENNIC_FILE_INVALID_HANDLE = -1;
#endif

enum fennic_access_flags : int {
    FENNIC_ACCESS_FLAG_READ = 0x01,
    FENNIC_ACCESS_FLAG_WRITE = 0x02,
    FENNIC_ACCESS_FLAG_TRUNCATE = 0x04, // with write: the file is created anew
};

// The file is open exactly when handle is not FENNIC_FILE_INVALID_HANDLE.
struct fennic_file {
    fennic_file_handle handle;  // the open file, or FENNIC_FILE_INVALID_HANDLE
    uint8_t is_device_path;     // opened as a device; 0 after initialize and close
    uint8_t uses_overlapped_io; // reads take the tracked offset; set with is_device_path
    int64_t current_offset;     // where the next read or write takes place
    uint8_t is_positioned;      // an ordinary file, whose transfers name their offset: a seek
                                // from the start or the current offset needs no platform call;
                                // 0 after initialize and close
};

// Creates a closed record in *file, which must hold null. Returns 1 or -1.
int fennic_file_initialize(fennic_file **file, tesk_error **error);

// Closes the file when it is open, releases the record and sets *file to
// null in every case; null is accepted. Returns 1, or -1 when the close failed.
int fennic_file_free(fennic_file **file, tesk_error **error);

// Opens name with access flags (read and/or write, truncate only with write).
// Read-only opens never create or truncate; write opens create a missing file
// and truncate only with the truncate flag. Only regular files and block
// devices (on Windows: disk files and device paths) are opened; a FIFO or
// pipe, a socket or a character device is refused with io/1 naming its type,
// and the open never waits for the other end of a pipe. Returns 1 or -1;
// *error_code gets the system error code on failure (0 for a refused type).
int fennic_file_open_wide(fennic_file *file, const kovra_wide_char_t *name, int access_flags,
                          tesk_error **error);
int fennic_file_open_wide_with_error_code(fennic_file *file, const kovra_wide_char_t *name,
                                          int access_flags, uint32_t *error_code,
                                          tesk_error **error);

// Closes an open file; returns 0 (also when it was not open) or -1.
int fennic_file_close(fennic_file *file, tesk_error **error);

// Reads up to size bytes (at most 4294967295) at the current offset with one
// platform read; returns the count, which is smaller at the end of the file
// and 0 there, or -1 with the offset unchanged. A size of 0 returns 0 without
// calling the platform.
ssize_t fennic_file_read_buffer(fennic_file *file, uint8_t *buffer, size_t size,
                                tesk_error **error);
ssize_t fennic_file_read_buffer_with_error_code(fennic_file *file, uint8_t *buffer, size_t size,
                                                uint32_t *error_code, tesk_error **error);

// The checks of an open, in this order: the file, that it holds no handle
// yet, the name, the access flags (read, write or both) and the error code's
// address. Reports under function; returns 1 or -1.
int fennic_internal_file_check_open(const char *function, const fennic_file *file,
                                    const kovra_wide_char_t *name, int access_flags,
                                    const uint32_t *error_code, tesk_error **error);

// The checks of an operation on an open file: the file and its handle.
// Reports under function; returns 1 or -1.
int fennic_internal_file_check_open_handle(const char *function, const fennic_file *file,
                                           tesk_error **error);

// Forgets the handle and what was learnt of it at the open: the record is
// closed again, whether or not the platform's close succeeded.
void fennic_internal_file_forget_handle(fennic_file *file);

// The checks of a read or write, in this order: the file, its handle (when
// needs_handle), the buffer, the size (at most 32 bits per platform call) and
// the error code's address. Reports under function; returns 1 or -1.
int fennic_internal_file_check_transfer(const char *function, const fennic_file *file,
                                        bool needs_handle, const void *buffer, size_t size,
                                        const uint32_t *error_code, tesk_error **error);

// The positioned read: one platform read of up to size bytes at offset,
// whatever the platform's own position of the file (pread; ReadFile given
// the offset in an OVERLAPPED record), so that a read needs no seek before
// it. Returns the count, 0 at the end of the file, or -1.
ssize_t fennic_internal_file_read_buffer_at_offset_with_error_code(fennic_file *file,
                                                                   int64_t offset, uint8_t *buffer,
                                                                   size_t size,
                                                                   uint32_t *error_code,
                                                                   tesk_error **error);

// Writes up to size bytes at the current offset; returns the count or -1.
ssize_t fennic_file_write_buffer(fennic_file *file, const uint8_t *buffer, size_t size,
                                 tesk_error **error);
ssize_t fennic_file_write_buffer_with_error_code(fennic_file *file, const uint8_t *buffer,
                                                 size_t size, uint32_t *error_code,
                                                 tesk_error **error);

// Moves the current offset (whence 0 from the start, 1 from the current
// offset, 2 from the end); returns the new offset or -1.
int64_t fennic_file_seek_offset(fennic_file *file, int64_t offset, int whence, tesk_error **error);

// 1 when open, 0 when not, -1 on error.
int fennic_file_is_open(fennic_file *file, tesk_error **error);

// 1 for a device, 0 for an ordinary file, -1 on error.
int fennic_file_is_device(fennic_file *file, tesk_error **error);

// The size of an ordinary file, or of a device as the device reports it (a
// device that cannot tell leaves *size as it was and still succeeds).
int fennic_file_get_size(fennic_file *file, uint64_t *size, tesk_error **error);

// Which file an open file is: two opens of one file give the same identity,
// two files that exist at once give different ones. A device path has
// neither number (both 0): it is known by its path.
struct fennic_file_identity {
    uint64_t volume; // the device of the file system (st_dev; the volume serial number)
    uint64_t index;  // the file on it (st_ino; the file index)
};

// The identity of an open file. Returns 1 or -1.
int fennic_file_get_identity(fennic_file *file, fennic_file_identity *identity, tesk_error **error);

// Reads a device's control structure for control_code into output_data;
// returns the number of bytes it holds, or -1.
ssize_t fennic_file_io_control_read(fennic_file *file, uint32_t control_code, uint8_t *input_data,
                                    size_t input_data_size, uint8_t *output_data,
                                    size_t output_data_size, tesk_error **error);
ssize_t fennic_file_io_control_read_with_error_code(fennic_file *file, uint32_t control_code,
                                                    uint8_t *input_data, size_t input_data_size,
                                                    uint8_t *output_data, size_t output_data_size,
                                                    uint32_t *error_code, tesk_error **error);

// 1 when name exists (also when access to it is denied), 0 when it does not,
// -1 on error.
int fennic_file_exists_wide(const kovra_wide_char_t *name, tesk_error **error);
