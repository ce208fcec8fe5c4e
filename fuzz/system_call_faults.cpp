// SPDX-License-Identifier: MIT
#include "system_call_faults.h"

#include <cerrno>
#include <cstdarg>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <bitset>

namespace {

// Off between runs: libFuzzer's own calls pass straight on.
bool active = false;
system_call_fault current;
int calls = 0;
// The descriptors that look like block devices.
std::bitset<4096> devices;

bool is_device(int descriptor) {
    return descriptor >= 0 && static_cast<size_t>(descriptor) < devices.size() &&
           devices.test(static_cast<size_t>(descriptor));
}

// Whether this call of kind fails; sets errno when it does. A short
// transfer is a failure with errno 0, which the transfers handle.
bool fails(system_call kind) {
    if (!active || kind != current.call) return false;
    calls++;
    if (calls != current.nth && !(current.persistent && calls > current.nth)) return false;
    errno = current.error;
    return true;
}

// The size of a transfer that fails short: part of what was asked, never
// nothing (nothing is the end of the file).
size_t short_size(size_t size) {
    return size > 1 ? size / 2 : size;
}

} // namespace

system_call_fault system_call_fault_from(const uint8_t bytes[4]) {
    // A short count for the transfers; the other kinds fail with EIO in its
    // place. EINTR is never persistent: it is retried without end.
    static constexpr int errors[] = {EIO, EINTR, EAGAIN, EACCES, ENOENT, ENOSPC, EOVERFLOW, 0};
    system_call_fault fault;
    fault.call = static_cast<system_call>(bytes[0] % 10);
    fault.devices = (bytes[0] & 0x80) != 0;
    fault.nth = bytes[1] | bytes[2] << 8;
    fault.error = errors[bytes[3] & 7];
    fault.persistent = (bytes[3] & 8) != 0 && fault.error != EINTR;
    if (fault.error == 0 && fault.call != system_call::pread && fault.call != system_call::pwrite) {
        fault.error = EIO;
    }
    return fault;
}

void system_call_faults_on(const system_call_fault &fault) {
    current = fault;
    calls = 0;
    devices.reset();
    active = true;
}

void system_call_faults_off() {
    active = false;
    devices.reset();
}

extern "C" {
int __real_open(const char *path, int flags, ...);
ssize_t __real_pread(int descriptor, void *buffer, size_t size, off_t offset);
ssize_t __real_pwrite(int descriptor, const void *buffer, size_t size, off_t offset);
off_t __real_lseek(int descriptor, off_t offset, int whence);
int __real_fstat(int descriptor, struct stat *status);
int __real_stat(const char *path, struct stat *status);
int __real_close(int descriptor);
int __real_fcntl(int descriptor, int command, ...);
int __real_ioctl(int descriptor, unsigned long request, ...);

int __wrap_open(const char *path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, int));
        va_end(arguments);
    }
    if (fails(system_call::open)) return -1;
    const int descriptor = __real_open(path, flags, mode);
    if (active && current.devices && (flags & O_ACCMODE) == O_RDONLY && descriptor >= 0 &&
        static_cast<size_t>(descriptor) < devices.size()) {
        devices.set(static_cast<size_t>(descriptor));
    }
    return descriptor;
}

ssize_t __wrap_pread(int descriptor, void *buffer, size_t size, off_t offset) {
    if (fails(system_call::pread)) {
        if (errno != 0) return -1;
        size = short_size(size);
    }
    return __real_pread(descriptor, buffer, size, offset);
}

ssize_t __wrap_pwrite(int descriptor, const void *buffer, size_t size, off_t offset) {
    if (fails(system_call::pwrite)) {
        if (errno != 0) return -1;
        size = short_size(size);
    }
    return __real_pwrite(descriptor, buffer, size, offset);
}

off_t __wrap_lseek(int descriptor, off_t offset, int whence) {
    if (fails(system_call::lseek)) return -1;
    return __real_lseek(descriptor, offset, whence);
}

int __wrap_fstat(int descriptor, struct stat *status) {
    if (fails(system_call::fstat)) return -1;
    const int result = __real_fstat(descriptor, status);
    if (result == 0 && is_device(descriptor) && S_ISREG(status->st_mode)) {
        status->st_mode = (status->st_mode & ~static_cast<mode_t>(S_IFMT)) | S_IFBLK;
    }
    return result;
}

int __wrap_stat(const char *path, struct stat *status) {
    if (fails(system_call::stat)) return -1;
    return __real_stat(path, status);
}

// close(2) releases the descriptor even when it reports a failure.
int __wrap_close(int descriptor) {
    if (is_device(descriptor)) devices.reset(static_cast<size_t>(descriptor));
    const int result = __real_close(descriptor);
    if (fails(system_call::close)) return -1;
    return result;
}

int __wrap_fcntl(int descriptor, int command, ...) {
    if (fails(system_call::fcntl)) return -1;
    if (command == F_GETFL || command == F_GETFD) return __real_fcntl(descriptor, command);
    va_list arguments;
    va_start(arguments, command);
    const int argument = va_arg(arguments, int);
    va_end(arguments);
    return __real_fcntl(descriptor, command, argument);
}

// A device made of a regular file tells the file's size.
int __wrap_ioctl(int descriptor, unsigned long request, ...) {
    va_list arguments;
    va_start(arguments, request);
    void *argument = va_arg(arguments, void *);
    va_end(arguments);
    if (fails(system_call::ioctl)) return -1;
    if (request == BLKGETSIZE64 && is_device(descriptor)) {
        struct stat status = {};
        if (__real_fstat(descriptor, &status) != 0) return -1;
        *static_cast<uint64_t *>(argument) = static_cast<uint64_t>(status.st_size);
        return 0;
    }
    return __real_ioctl(descriptor, request, argument);
}
}
