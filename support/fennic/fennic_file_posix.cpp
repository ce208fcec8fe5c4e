// SPDX-License-Identifier: MIT
// The platform file on POSIX hosts: open(2), pread(2), pwrite(2), lseek(2),
// fstat(2) (also for the identity), ioctl(BLKGETSIZE64) for block devices and stat(2) for exists;
// errno is the system error code. Only POSIX code belongs in this file.
//
// Only regular files and block devices are opened. Every open is made
// without blocking, and the type is checked on the open descriptor before
// anything is read: a FIFO, a socket or a character device named as a cue
// sheet or a data file could block the open or a read forever, and has no
// size to read by, so they are refused.
//
// Both kinds are read and written at the tracked offset (pread, pwrite): one
// system call per transfer, more when one comes short. A seek of a regular
// file from its start or its current offset only moves the tracked offset,
// refusing a negative result as lseek(2) does; a seek from the end asks
// lseek(2) for the size. Block devices (the devices) are positioned by
// lseek(2), which also refuses an offset beyond their end.
#include "fennic/fennic_file.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__linux__)
#include <linux/fs.h>
#endif

#include "fennic/fennic_system_name.h"
#include "tesk/tesk_memory.h"

namespace {

uint32_t last_error() {
    return static_cast<uint32_t>(errno);
}

size_t wide_length(const kovra_wide_char_t *name) {
    return std::char_traits<kovra_wide_char_t>::length(name);
}

// The name as the system calls take it.
int system_name(const char *function, const kovra_wide_char_t *name, tesk_buffer<char> &converted,
                tesk_error **error) {
    char *result = nullptr;
    if (fennic_system_name_from_wide(name, wide_length(name), &result, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_CONVERSION, TESK_CONVERSION_ERROR_GENERIC,
                                "%s: unable to convert filename.", function);
    }
    converted.reset(result);
    return 1;
}

// O_NONBLOCK keeps the open of a FIFO from waiting for its other end;
// O_NOCTTY keeps a terminal from becoming the controlling one before it is
// refused.
int open_flags(int access_flags) {
    const bool read = (access_flags & FENNIC_ACCESS_FLAG_READ) != 0;
    const bool write = (access_flags & FENNIC_ACCESS_FLAG_WRITE) != 0;
    int flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    if (!write) return flags | O_RDONLY;
    flags |= (read ? O_RDWR : O_WRONLY) | O_CREAT;
    if ((access_flags & FENNIC_ACCESS_FLAG_TRUNCATE) != 0) flags |= O_TRUNC;
    return flags;
}

// The name of a file type that is refused, or null for a regular file, a
// block device or a directory (refused as the open of one).
const char *refused_type(mode_t mode) {
    if (S_ISFIFO(mode)) return "FIFO";
    if (S_ISSOCK(mode)) return "socket";
    if (S_ISCHR(mode)) return "character device";
    if (S_ISREG(mode) || S_ISBLK(mode) || S_ISDIR(mode)) return nullptr;
    return "special file";
}

int refuse_type(const char *function, const kovra_wide_char_t *name, const char *type,
                uint32_t *error_code, tesk_error **error) {
    *error_code = 0;
    return tesk_error_raise(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_OPEN_FAILED,
                            "%s: unable to open file: %ls - unsupported file type: %s (only "
                            "regular files and block devices are opened).",
                            function, name, type);
}

// pread(2) and pwrite(2) may move fewer bytes than asked before the end of
// the file (a signal after part of the transfer, a network file system): the
// transfer goes on from where it stopped until size bytes are moved, or one
// step moves nothing (the end of the file, a full device). step(from) moves
// bytes from..size - 1. Returns the bytes moved, or -1 with errno set by a
// step that failed other than by EINTR.
template <typename Step>
ssize_t transfer_whole(size_t size, Step step) {
    size_t done = 0;
    while (done < size) {
        const ssize_t count = step(done);
        if (count == 0) break;
        if (count > 0) {
            done += static_cast<size_t>(count);
        } else if (errno != EINTR) {
            return -1;
        }
    }
    return static_cast<ssize_t>(done);
}

} // namespace

int fennic_file_open_wide_with_error_code(fennic_file *file, const kovra_wide_char_t *name,
                                          int access_flags, uint32_t *error_code,
                                          tesk_error **error) {
    static constexpr char function[] = "fennic_file_open_wide_with_error_code";
    if (fennic_internal_file_check_open(function, file, name, access_flags, error_code, error) !=
        1) {
        return -1;
    }
    tesk_buffer<char> path;
    if (system_name(function, name, path, error) != 1) return -1;

    int descriptor = -1;
    do {
        descriptor = open(path.get(), open_flags(access_flags), 0666);
    } while (descriptor == -1 && errno == EINTR);

    struct stat status = {};
    if (descriptor == -1 && errno == ENXIO) {
        // A socket, or a FIFO opened for writing without a reader: named by
        // type like the ones that open.
        const int reason = errno;
        const char *type = stat(path.get(), &status) == 0 ? refused_type(status.st_mode) : nullptr;
        if (type != nullptr) return refuse_type(function, name, type, error_code, error);
        errno = reason;
    }
    // A directory is no file to read: refused as the open of one.
    if (descriptor != -1) {
        if (fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode)) {
            const int reason = S_ISDIR(status.st_mode) ? EISDIR : errno;
            close(descriptor);
            descriptor = -1;
            errno = reason;
        } else if (const char *type = refused_type(status.st_mode); type != nullptr) {
            close(descriptor);
            return refuse_type(function, name, type, error_code, error);
        }
    }
    // Reads and writes of the files kept block as usual.
    if (descriptor != -1) {
        const int flags = fcntl(descriptor, F_GETFL);
        if (flags == -1 || fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == -1) {
            const int reason = errno;
            close(descriptor);
            descriptor = -1;
            errno = reason;
        }
    }
    if (descriptor == -1) {
        *error_code = last_error();
        switch (errno) {
        case ENOENT:
        case ENOTDIR:
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_NO_SUCH_FILE,
                                    "%s: no such file: %ls.", function, name);
        case EACCES:
        case EPERM:
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_ACCESS_DENIED,
                                    "%s: access denied to file: %ls.", function, name);
        default:
            return tesk_error_raise_system(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_OPEN_FAILED,
                                           *error_code, "%s: unable to open file: %ls.", function,
                                           name);
        }
    }
    if (S_ISBLK(status.st_mode)) {
        file->is_device_path = 1;
        file->uses_overlapped_io = 1;
    }
    file->is_positioned = S_ISREG(status.st_mode) ? 1 : 0;
    file->handle = descriptor;
    file->current_offset = 0;
    return 1;
}

int fennic_file_close(fennic_file *file, tesk_error **error) {
    static constexpr char function[] = "fennic_file_close";
    if (file == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid file.", function);
    }
    if (file->handle == FENNIC_FILE_INVALID_HANDLE) return 0;
    const int result = close(file->handle);
    const uint32_t error_code = last_error();
    // The descriptor is released even when close(2) fails; keeping it would
    // let a later close hit a descriptor that has been reused.
    fennic_internal_file_forget_handle(file);
    if (result != 0) {
        return tesk_error_raise_system(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_CLOSE_FAILED,
                                       error_code, "%s: unable to close file.", function);
    }
    return 0;
}

ssize_t fennic_internal_file_read_buffer_at_offset_with_error_code(fennic_file *file,
                                                                   int64_t offset, uint8_t *buffer,
                                                                   size_t size,
                                                                   uint32_t *error_code,
                                                                   tesk_error **error) {
    static constexpr char function[] = "fennic_internal_file_read_buffer_at_offset_with_error_code";
    if (fennic_internal_file_check_transfer(function, file, false, buffer, size, error_code,
                                            error) != 1) {
        return -1;
    }
    const ssize_t done = transfer_whole(size, [&](size_t from) {
        return pread(file->handle, buffer + from, size - from,
                     static_cast<off_t>(offset + static_cast<int64_t>(from)));
    });
    if (done < 0) {
        *error_code = last_error();
        return tesk_error_raise_system(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_READ_FAILED,
                                       *error_code, "%s: unable to read from file.", function);
    }
    return done;
}

ssize_t fennic_file_write_buffer_with_error_code(fennic_file *file, const uint8_t *buffer,
                                                 size_t size, uint32_t *error_code,
                                                 tesk_error **error) {
    static constexpr char function[] = "fennic_file_write_buffer_with_error_code";
    if (fennic_internal_file_check_transfer(function, file, true, buffer, size, error_code,
                                            error) != 1) {
        return -1;
    }
    const ssize_t done = transfer_whole(size, [&](size_t from) {
        return pwrite(file->handle, buffer + from, size - from,
                      static_cast<off_t>(file->current_offset + static_cast<int64_t>(from)));
    });
    if (done < 0) {
        *error_code = last_error();
        return tesk_error_raise_system(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_WRITE_FAILED,
                                       *error_code, "%s: unable to write to file.", function);
    }
    file->current_offset += done;
    return done;
}

int64_t fennic_file_seek_offset(fennic_file *file, int64_t offset, int whence, tesk_error **error) {
    static constexpr char function[] = "fennic_file_seek_offset";
    if (fennic_internal_file_check_open_handle(function, file, error) != 1) return -1;
    static constexpr int methods[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (whence < 0 || whence > 2) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_UNSUPPORTED_VALUE, "%s: unsupported whence.",
                                function);
    }
    if (file->is_positioned != 0 && whence != 2) {
        // The reads and writes name their offset: no system call is needed.
        const int64_t base = whence == 0 ? 0 : file->current_offset;
        if (offset > INT64_MAX - base || base + offset < 0) {
            return tesk_error_raise_system(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_SEEK_FAILED,
                                           EINVAL, "%s: unable to seek offset in file.", function);
        }
        file->current_offset = base + offset;
        return file->current_offset;
    }
    const off_t position =
        lseek(file->handle, static_cast<off_t>(offset), methods[static_cast<size_t>(whence)]);
    if (position == -1) {
        return tesk_error_raise_system(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_SEEK_FAILED,
                                       last_error(), "%s: unable to seek offset in file.",
                                       function);
    }
    if (position < 0) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_SEEK_FAILED,
                                "%s: invalid offset: %I64i returned.", function,
                                static_cast<int64_t>(position));
    }
    file->current_offset = position;
    return position;
}

int fennic_file_is_device(fennic_file *file, tesk_error **error) {
    static constexpr char function[] = "fennic_file_is_device";
    if (fennic_internal_file_check_open_handle(function, file, error) != 1) return -1;
    struct stat status = {};
    if (fstat(file->handle, &status) != 0) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                "%s: unable to determine file type.", function);
    }
    return S_ISBLK(status.st_mode) && file->is_device_path != 0 ? 1 : 0;
}

int fennic_file_get_identity(fennic_file *file, fennic_file_identity *identity,
                             tesk_error **error) {
    static constexpr char function[] = "fennic_file_get_identity";
    if (fennic_internal_file_check_open_handle(function, file, error) != 1) return -1;
    if (identity == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid identity.", function);
    }
    struct stat status = {};
    if (fstat(file->handle, &status) != 0) {
        return tesk_error_raise_system(error, TESK_ERROR_DOMAIN_RUNTIME,
                                       TESK_RUNTIME_ERROR_GET_FAILED, last_error(),
                                       "%s: unable to retrieve file identity.", function);
    }
    identity->volume = static_cast<uint64_t>(status.st_dev);
    identity->index = static_cast<uint64_t>(status.st_ino);
    return 1;
}

int fennic_file_get_size(fennic_file *file, uint64_t *size, tesk_error **error) {
    static constexpr char function[] = "fennic_file_get_size";
    if (fennic_internal_file_check_open_handle(function, file, error) != 1) return -1;
    if (size == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid size.", function);
    }
    const int is_device = fennic_file_is_device(file, error);
    if (is_device == -1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                "%s: unable to determine if file is a device.", function);
    }
    if (is_device == 0) {
        struct stat status = {};
        if (fstat(file->handle, &status) != 0) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                    "%s: unable to retrieve file size.", function);
        }
        *size = static_cast<uint64_t>(status.st_size);
        return 1;
    }
#if defined(BLKGETSIZE64)
    // A device that cannot tell its size leaves *size as it was; the failed
    // query's messages stay out of the caller's error.
    uint64_t length = 0;
    uint32_t error_code = 0;
    tesk_error *query_error = nullptr;
    if (fennic_file_io_control_read_with_error_code(
            file, static_cast<uint32_t>(BLKGETSIZE64), nullptr, 0,
            reinterpret_cast<uint8_t *>(&length), sizeof(length), &error_code,
            &query_error) != -1) {
        *size = length;
    }
    tesk_error_free(&query_error);
#endif
    return 1;
}

ssize_t fennic_file_io_control_read_with_error_code(fennic_file *file, uint32_t control_code,
                                                    uint8_t *, size_t, uint8_t *output_data,
                                                    size_t output_data_size, uint32_t *error_code,
                                                    tesk_error **error) {
    static constexpr char function[] = "fennic_file_io_control_read_with_error_code";
    if (fennic_internal_file_check_open_handle(function, file, error) != 1) return -1;
    if (error_code == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid error code.", function);
    }
    if (ioctl(file->handle, static_cast<unsigned long>(control_code), output_data) == -1) {
        *error_code = last_error();
        return tesk_error_raise_system(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_IOCTL_FAILED,
                                       *error_code, "%s: unable to IO control device.", function);
    }
    return static_cast<ssize_t>(output_data_size);
}

int fennic_file_exists_wide(const kovra_wide_char_t *name, tesk_error **error) {
    static constexpr char function[] = "fennic_file_exists_wide";
    if (name == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid filename.", function);
    }
    tesk_buffer<char> path;
    if (system_name(function, name, path, error) != 1) return -1;
    struct stat status = {};
    if (stat(path.get(), &status) == 0) return 1;
    switch (errno) {
    case ENOENT:
    case ENOTDIR:
        return 0;
    case EACCES:
        // A name that cannot be examined for lack of access counts as existing.
        return 1;
    default:
        return tesk_error_raise_system(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_GENERIC,
                                       last_error(),
                                       "%s: unable to determine attributes of "
                                       "file: %ls.",
                                       function, name);
    }
}
