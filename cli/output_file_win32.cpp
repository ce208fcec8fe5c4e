// SPDX-License-Identifier: MIT
// A temporary output file renamed when it is complete, on Windows. The file
// is opened shared for deletion, so that the console's Ctrl+C, Ctrl+Break or
// closing window (the counterparts of the signals that end the tool on POSIX
// hosts) can remove it while it is still open. Only Win32 code belongs in
// this file.
#include "output_file.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <random>

#include "text.h"

namespace kovra_tool {

namespace {

// The console's handler runs on a thread of its own: the temporary file that
// it removes changes only under this lock.
std::mutex watch_lock;
WideString temporary_to_remove;

BOOL WINAPI remove_temporary(DWORD) {
    const std::lock_guard lock(watch_lock);
    if (!temporary_to_remove.empty()) {
        DeleteFileW(temporary_to_remove.c_str());
    }
    // The next handler, the system's own, ends the process as it would have.
    return FALSE;
}

void watch(const WideString &temporary) {
    temporary_to_remove = temporary;
    SetConsoleCtrlHandler(remove_temporary, TRUE);
}

void end_watch() {
    temporary_to_remove.clear();
    SetConsoleCtrlHandler(remove_temporary, FALSE);
}

// The errno value that strerror explains a failed call of the system with.
int errno_of(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_INVALID_NAME:
        return EINVAL;
    default:
        return EIO;
    }
}

bool fail_with(DWORD error) {
    errno = errno_of(error);
    return false;
}

// A descriptor of the C runtime over a handle, which it then owns.
int descriptor_of(HANDLE handle) {
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
    if (descriptor < 0) {
        CloseHandle(handle);
    }
    return descriptor;
}

} // namespace

OutputFile::~OutputFile() {
    discard();
}

bool OutputFile::create(const std::string &path) {
    final_ = path;
    const auto name = utf16_from_utf8(path);
    if (!name || name->empty()) {
        errno = EINVAL;
        return false;
    }
    const DWORD attributes = GetFileAttributesW(name->c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        errno = EISDIR;
        return false;
    }
    // A device (NUL, CON, a pipe) is written in place.
    const HANDLE existing =
        CreateFileW(name->c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (existing != INVALID_HANDLE_VALUE) {
        if (GetFileType(existing) != FILE_TYPE_DISK) {
            in_place_ = true;
            descriptor_ = descriptor_of(existing);
            return descriptor_ >= 0;
        }
        CloseHandle(existing);
    }
    std::random_device random;
    for (int attempt = 0; attempt < 100; attempt++) {
        char suffix[16];
        std::snprintf(suffix, sizeof(suffix), ".kovra-%06x", random() & 0xFFFFFFu);
        const std::string temporary = final_ + suffix;
        const auto temporary_name = utf16_from_utf8(temporary);
        // No console event between the file's creation and its watch.
        const std::lock_guard lock(watch_lock);
        const HANDLE handle = CreateFileW(temporary_name->c_str(), GENERIC_WRITE | DELETE,
                                          FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS) {
                continue;
            }
            return fail_with(GetLastError());
        }
        descriptor_ = descriptor_of(handle);
        if (descriptor_ < 0) {
            DeleteFileW(temporary_name->c_str());
            errno = EMFILE;
            return false;
        }
        temporary_ = temporary;
        watch(*temporary_name);
        return true;
    }
    errno = EEXIST;
    return false;
}

bool OutputFile::cut_to(uint64_t size) {
    errno = _chsize_s(descriptor_, static_cast<long long>(size));
    return errno == 0;
}

bool OutputFile::close_descriptor() {
    if (descriptor_ < 0) {
        return true;
    }
    const int result = _close(descriptor_);
    descriptor_ = -1;
    return result == 0;
}

bool OutputFile::close_as(const std::string &name) {
    // The data reaches the disk before it takes its name (_commit flushes the
    // file's buffers); a device or pipe written in place is left alone, as
    // flushing a pipe waits for its reader.
    const bool synchronised = descriptor_ < 0 || in_place_ || _commit(descriptor_) == 0;
    if (!close_synchronised(synchronised)) {
        return false;
    }
    if (in_place_ || temporary_.empty()) {
        return true;
    }
    const auto from = utf16_from_utf8(temporary_);
    const auto to = utf16_from_utf8(name);
    const std::lock_guard lock(watch_lock);
    // The rename itself is written through to the disk before it returns.
    const bool renamed = to && MoveFileExW(from->c_str(), to->c_str(),
                                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    const DWORD error = to ? GetLastError() : ERROR_INVALID_NAME;
    end_watch();
    // The data stays where it is, under its temporary name or its new one,
    // which the caller reports.
    kept_ = true;
    if (renamed) {
        temporary_ = name;
        return true;
    }
    return fail_with(error);
}

void OutputFile::discard() {
    close_descriptor();
    if (temporary_.empty() || kept_) {
        return;
    }
    const auto name = utf16_from_utf8(temporary_);
    const std::lock_guard lock(watch_lock);
    DeleteFileW(name->c_str());
    end_watch();
    temporary_.clear();
}

} // namespace kovra_tool
