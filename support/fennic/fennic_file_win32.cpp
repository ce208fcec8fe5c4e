// SPDX-License-Identifier: MIT
// The platform file on Windows: CreateFileW, CloseHandle, ReadFile and
// GetOverlappedResult, WriteFile, SetFilePointerEx, GetFileType,
// DeviceIoControl, GetFileSizeEx, GetFileInformationByHandle (the identity)
// and GetFileAttributesW; GetLastError is the system error code. Only Win32
// code belongs in this file.
//
// Names in the device namespace (volumes, physical and optical drives) are
// opened for overlapped access: every read and write of such a device names
// its offset (the tracked offset) in an OVERLAPPED record and waits for its
// completion. Reads of ordinary files name their offset the same way and
// complete at once (the positioned read); their writes use the handle's own
// file pointer, which seek keeps equal to the tracked offset.
#include <windows.h>
#include <winioctl.h>

#include <string>

#include "fennic/fennic_device_path.h"
#include "fennic/fennic_file.h"

namespace {

// An OVERLAPPED record that carries a 64-bit offset.
OVERLAPPED overlapped_at(int64_t offset) {
    OVERLAPPED record = {};
    const auto position = static_cast<uint64_t>(offset);
    record.Offset = static_cast<DWORD>(position & 0xffffffffu);
    record.OffsetHigh = static_cast<DWORD>(position >> 32);
    return record;
}

// The desired access, share mode and creation disposition of access flags
// that name read and/or write.
struct open_arguments {
    DWORD desired_access;
    DWORD share_mode;
    DWORD creation_disposition;
};

open_arguments map_access_flags(int access_flags) {
    const bool read = (access_flags & FENNIC_ACCESS_FLAG_READ) != 0;
    const bool write = (access_flags & FENNIC_ACCESS_FLAG_WRITE) != 0;
    open_arguments arguments = {GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING};
    if (write) {
        arguments.desired_access = read ? GENERIC_READ | GENERIC_WRITE : GENERIC_WRITE;
        arguments.share_mode = FILE_SHARE_READ;
        arguments.creation_disposition =
            (access_flags & FENNIC_ACCESS_FLAG_TRUNCATE) != 0 ? CREATE_ALWAYS : OPEN_ALWAYS;
    }
    return arguments;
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
    const open_arguments arguments = map_access_flags(access_flags);
    const bool is_device =
        fennic_device_path_is_device_name(name, std::char_traits<kovra_wide_char_t>::length(name));
    const DWORD flags_and_attributes =
        is_device ? FILE_FLAG_OVERLAPPED | FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_NORMAL;
    const HANDLE handle =
        CreateFileW(name, arguments.desired_access, arguments.share_mode, nullptr,
                    arguments.creation_disposition, flags_and_attributes, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        // The record stays as closed as it was: a later open of another name
        // must not inherit the device flags of this one.
        *error_code = GetLastError();
        switch (*error_code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_NO_SUCH_FILE,
                                    "%s: no such file: %ls.", function, name);
        case ERROR_ACCESS_DENIED:
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_ACCESS_DENIED,
                                    "%s: access denied to file: %ls.", function, name);
        default:
            return tesk_error_raise_system(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_OPEN_FAILED,
                                           *error_code, "%s: unable to open file: %ls.", function,
                                           name);
        }
    }
    // Only files on a disk and disk devices are read: a pipe or a character
    // device (NUL, CON, a serial port) has no size to read by.
    if (const DWORD type = GetFileType(handle); type != FILE_TYPE_DISK) {
        CloseHandle(handle);
        *error_code = 0;
        const char *type_name = type == FILE_TYPE_PIPE   ? "pipe"
                                : type == FILE_TYPE_CHAR ? "character device"
                                                         : "special file";
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_OPEN_FAILED,
                                "%s: unable to open file: %ls - unsupported file type: %s (only "
                                "regular files and block devices are opened).",
                                function, name, type_name);
    }
    file->handle = handle;
    file->is_device_path = is_device ? 1 : 0;
    file->uses_overlapped_io = is_device ? 1 : 0;
    file->current_offset = 0;
    return 1;
}

int fennic_file_close(fennic_file *file, tesk_error **error) {
    static constexpr char function[] = "fennic_file_close";
    if (file == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid file.", function);
    }
    if (file->handle != FENNIC_FILE_INVALID_HANDLE && CloseHandle(file->handle) == 0) {
        return tesk_error_raise_system(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_CLOSE_FAILED,
                                       GetLastError(), "%s: unable to close file.", function);
    }
    fennic_internal_file_forget_handle(file);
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
    // A handle without overlapped access reads at the record's offset too,
    // and returns when the read is done.
    OVERLAPPED record = overlapped_at(offset);
    DWORD count = 0;
    if (ReadFile(file->handle, buffer, static_cast<DWORD>(size), &count, &record) != 0) {
        return static_cast<ssize_t>(count);
    }
    *error_code = GetLastError();
    if (*error_code == ERROR_HANDLE_EOF) return static_cast<ssize_t>(count);
    if (*error_code != ERROR_IO_PENDING) {
        return tesk_error_raise_system(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_READ_FAILED,
                                       *error_code, "%s: unable to read from file.", function);
    }
    if (GetOverlappedResult(file->handle, &record, &count, TRUE) != 0) {
        return static_cast<ssize_t>(count);
    }
    *error_code = GetLastError();
    if (*error_code == ERROR_HANDLE_EOF) return static_cast<ssize_t>(count);
    return tesk_error_raise_system(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_READ_FAILED,
                                   *error_code, "%s: unable to read from file - overlapped result.",
                                   function);
}

ssize_t fennic_file_write_buffer_with_error_code(fennic_file *file, const uint8_t *buffer,
                                                 size_t size, uint32_t *error_code,
                                                 tesk_error **error) {
    static constexpr char function[] = "fennic_file_write_buffer_with_error_code";
    if (fennic_internal_file_check_transfer(function, file, true, buffer, size, error_code,
                                            error) != 1) {
        return -1;
    }
    // A handle opened for overlapped access takes an OVERLAPPED record with
    // every write; without one the system may report a write that has not
    // completed.
    OVERLAPPED overlapped = overlapped_at(file->current_offset);
    OVERLAPPED *record = file->uses_overlapped_io != 0 ? &overlapped : nullptr;
    DWORD count = 0;
    BOOL written = WriteFile(file->handle, buffer, static_cast<DWORD>(size), &count, record);
    if (written == 0 && record != nullptr && GetLastError() == ERROR_IO_PENDING) {
        written = GetOverlappedResult(file->handle, record, &count, TRUE);
    }
    if (written == 0) {
        *error_code = GetLastError();
        return tesk_error_raise_system(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_WRITE_FAILED,
                                       *error_code, "%s: unable to write to file.", function);
    }
    file->current_offset += count;
    return static_cast<ssize_t>(count);
}

int64_t fennic_file_seek_offset(fennic_file *file, int64_t offset, int whence, tesk_error **error) {
    static constexpr char function[] = "fennic_file_seek_offset";
    if (fennic_internal_file_check_open_handle(function, file, error) != 1) return -1;
    if (whence < 0 || whence > 2) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_UNSUPPORTED_VALUE, "%s: unsupported whence.",
                                function);
    }
    // Reads of a device name their offset, so a seek only moves the tracked
    // offset; the library seeks devices from the start only.
    int64_t position = offset;
    if (file->uses_overlapped_io == 0) {
        LARGE_INTEGER distance = {};
        distance.QuadPart = offset;
        LARGE_INTEGER moved = {};
        // FILE_BEGIN, FILE_CURRENT and FILE_END are the whence values 0, 1 and 2.
        if (SetFilePointerEx(file->handle, distance, &moved, static_cast<DWORD>(whence)) == 0) {
            return tesk_error_raise_system(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_SEEK_FAILED,
                                           GetLastError(), "%s: unable to seek offset in file.",
                                           function);
        }
        position = moved.QuadPart;
    }
    if (position < 0) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_SEEK_FAILED,
                                "%s: invalid offset: %I64i returned.", function, position);
    }
    file->current_offset = position;
    return position;
}

int fennic_file_is_device(fennic_file *file, tesk_error **error) {
    static constexpr char function[] = "fennic_file_is_device";
    if (fennic_internal_file_check_open_handle(function, file, error) != 1) return -1;
    const DWORD type = GetFileType(file->handle);
    if (type == FILE_TYPE_UNKNOWN) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                "%s: unable to determine file type.", function);
    }
    // A file on a disk has the disk type as well; only the name tells a device.
    return type == FILE_TYPE_DISK && file->is_device_path != 0 ? 1 : 0;
}

namespace {

// The size that a device reports: its length, or for a device that does not
// support the length query, the product of its geometry. The failed queries'
// messages stay out of the caller's error; a device that cannot tell leaves
// *size as it was.
void get_device_size(fennic_file *file, uint64_t *size) {
    static constexpr char function[] = "fennic_file_get_size";
    tesk_error *query_error = nullptr;
    GET_LENGTH_INFORMATION length = {};
    uint32_t error_code = 0;
    if (fennic_file_io_control_read_with_error_code(
            file, IOCTL_DISK_GET_LENGTH_INFO, nullptr, 0, reinterpret_cast<uint8_t *>(&length),
            sizeof(length), &error_code, &query_error) != -1) {
        *size = static_cast<uint64_t>(length.Length.QuadPart);
        return;
    }
    tesk_error_set(&query_error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_IOCTL_FAILED,
                   "%s: unable to query device for: IOCTL_DISK_GET_LENGTH_INFO.", function);
    tesk_error_free(&query_error);
    if (error_code != ERROR_NOT_SUPPORTED) return;

    DISK_GEOMETRY geometry = {};
    if (fennic_file_io_control_read(file, IOCTL_DISK_GET_DRIVE_GEOMETRY, nullptr, 0,
                                    reinterpret_cast<uint8_t *>(&geometry), sizeof(geometry),
                                    &query_error) != -1) {
        *size = static_cast<uint64_t>(geometry.Cylinders.QuadPart) * geometry.TracksPerCylinder *
                geometry.SectorsPerTrack * geometry.BytesPerSector;
        return;
    }
    tesk_error_set(&query_error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_IOCTL_FAILED,
                   "%s: unable to query device for: IOCTL_DISK_GET_DRIVE_GEOMETRY.", function);
    tesk_error_free(&query_error);
}

} // namespace

int fennic_file_get_identity(fennic_file *file, fennic_file_identity *identity,
                             tesk_error **error) {
    static constexpr char function[] = "fennic_file_get_identity";
    if (fennic_internal_file_check_open_handle(function, file, error) != 1) return -1;
    if (identity == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid identity.", function);
    }
    *identity = fennic_file_identity{};
    if (file->is_device_path != 0) return 1;
    BY_HANDLE_FILE_INFORMATION information = {};
    if (GetFileInformationByHandle(file->handle, &information) == 0) {
        return tesk_error_raise_system(error, TESK_ERROR_DOMAIN_RUNTIME,
                                       TESK_RUNTIME_ERROR_GET_FAILED, GetLastError(),
                                       "%s: unable to retrieve file identity.", function);
    }
    identity->volume = information.dwVolumeSerialNumber;
    identity->index = (uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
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
    if (is_device == 1) {
        get_device_size(file, size);
        return 1;
    }
    LARGE_INTEGER file_size = {};
    if (GetFileSizeEx(file->handle, &file_size) == 0) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                "%s: unable to retrieve file size.", function);
    }
    *size = static_cast<uint64_t>(file_size.QuadPart);
    return 1;
}

ssize_t fennic_file_io_control_read_with_error_code(fennic_file *file, uint32_t control_code,
                                                    uint8_t *input_data, size_t input_data_size,
                                                    uint8_t *output_data, size_t output_data_size,
                                                    uint32_t *error_code, tesk_error **error) {
    static constexpr char function[] = "fennic_file_io_control_read_with_error_code";
    if (fennic_internal_file_check_open_handle(function, file, error) != 1) return -1;
    if (error_code == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid error code.", function);
    }
    if (input_data_size > MAXDWORD || output_data_size > MAXDWORD) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_VALUE_EXCEEDS_MAXIMUM,
                                "%s: invalid size value exceeds maximum.", function);
    }
    // A handle opened for overlapped access completes its control requests
    // through an OVERLAPPED record with an event of its own.
    OVERLAPPED overlapped = {};
    OVERLAPPED *record = nullptr;
    if (file->uses_overlapped_io != 0) {
        overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (overlapped.hEvent == nullptr) {
            *error_code = GetLastError();
            return tesk_error_raise_system(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_IOCTL_FAILED,
                                           *error_code, "%s: unable to IO control device.",
                                           function);
        }
        record = &overlapped;
    }
    DWORD count = 0;
    BOOL result =
        DeviceIoControl(file->handle, control_code, input_data, static_cast<DWORD>(input_data_size),
                        output_data, static_cast<DWORD>(output_data_size), &count, record);
    if (result == 0 && record != nullptr && GetLastError() == ERROR_IO_PENDING) {
        result = GetOverlappedResult(file->handle, record, &count, TRUE);
    }
    const DWORD last_error = GetLastError();
    if (record != nullptr) CloseHandle(overlapped.hEvent);
    if (result == 0) {
        *error_code = last_error;
        return tesk_error_raise_system(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_IOCTL_FAILED,
                                       *error_code, "%s: unable to IO control device.", function);
    }
    return static_cast<ssize_t>(count);
}

int fennic_file_exists_wide(const kovra_wide_char_t *name, tesk_error **error) {
    static constexpr char function[] = "fennic_file_exists_wide";
    if (name == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid filename.", function);
    }
    if (GetFileAttributesW(name) != INVALID_FILE_ATTRIBUTES) return 1;
    const DWORD error_code = GetLastError();
    switch (error_code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return 0;
    case ERROR_ACCESS_DENIED:
        // A name that cannot be examined for lack of access counts as existing.
        return 1;
    default:
        return tesk_error_raise_system(
            error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_GENERIC, error_code,
            "%s: unable to determine attributes of file: %ls.", function, name);
    }
}
