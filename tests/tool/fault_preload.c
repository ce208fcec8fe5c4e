/* SPDX-License-Identifier: MIT */
/* Faults for the tool's tests, loaded with LD_PRELOAD: KOVRA_TEST_FAULT names
 * one call (close, fsync, rename or write) that fails with EIO whenever it
 * concerns a temporary output file, a file whose name holds ".kovra-"; the
 * call itself is made first for close, so that the descriptor is released as
 * a failing close(2) releases it. Two faults come from another program
 * instead: "shrink" cuts a .bin file to nothing once it is mapped (and holds
 * the kernel's copy back, so that the mapping's reads come first), and
 * "replace" renames the file KOVRA_TEST_REPLACEMENT over a .bin file as the
 * tool opens it again to copy it (the first open without O_NONBLOCK, which
 * the library's opens carry). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

static int faulty(const char *call) {
    const char *fault = getenv("KOVRA_TEST_FAULT");
    return fault != NULL && strcmp(fault, call) == 0;
}

/* The path of the file that descriptor has open, in target; 0 when it has none. */
static int descriptor_path(int descriptor, char *target, size_t size) {
    char link[64];
    snprintf(link, sizeof(link), "/proc/self/fd/%d", descriptor);
    const ssize_t length = descriptor >= 0 ? readlink(link, target, size - 1) : -1;
    if (length <= 0) return 0;
    target[length] = 0;
    return 1;
}

static int is_temporary_descriptor(int descriptor) {
    char target[4096];
    return descriptor_path(descriptor, target, sizeof(target)) && strstr(target, ".kovra-") != NULL;
}

static void *next(const char *name) {
    return dlsym(RTLD_NEXT, name);
}

int close(int descriptor) {
    const int fail = faulty("close") && is_temporary_descriptor(descriptor);
    const int result = ((int (*)(int))next("close"))(descriptor);
    if (fail) {
        errno = EIO;
        return -1;
    }
    return result;
}

int fsync(int descriptor) {
    if (faulty("fsync") && is_temporary_descriptor(descriptor)) {
        errno = EIO;
        return -1;
    }
    return ((int (*)(int))next("fsync"))(descriptor);
}

int rename(const char *from, const char *to) {
    if (faulty("rename") && strstr(from, ".kovra-") != NULL) {
        errno = EIO;
        return -1;
    }
    return ((int (*)(const char *, const char *))next("rename"))(from, to);
}

ssize_t write(int descriptor, const void *data, size_t size) {
    if (faulty("write") && is_temporary_descriptor(descriptor)) {
        errno = EIO;
        return -1;
    }
    return ((ssize_t(*)(int, const void *, size_t))next("write"))(descriptor, data, size);
}

static int is_data_file(const char *path) {
    const size_t length = strlen(path);
    return strstr(path, ".kovra-") == NULL && length > 4 && strcmp(path + length - 4, ".bin") == 0;
}

int open(const char *path, int flags, ...) {
    static int replaced = 0;
    mode_t mode = 0;
    if (flags & O_CREAT) {
        va_list arguments;
        va_start(arguments, flags);
        mode = va_arg(arguments, mode_t);
        va_end(arguments);
    }
    if (faulty("replace") && is_data_file(path) && !(flags & O_NONBLOCK) && !replaced) {
        replaced = 1;
        ((int (*)(const char *, const char *))next("rename"))(getenv("KOVRA_TEST_REPLACEMENT"),
                                                              path);
    }
    return ((int (*)(const char *, int, ...))next("open"))(path, flags, mode);
}

void *mmap(void *address, size_t length, int protection, int flags, int descriptor, off_t offset) {
    void *mapping = ((void *(*)(void *, size_t, int, int, int, off_t))next("mmap"))(
        address, length, protection, flags, descriptor, offset);
    char target[4096];
    if (mapping != MAP_FAILED && faulty("shrink") &&
        descriptor_path(descriptor, target, sizeof(target)) && is_data_file(target)) {
        truncate(target, 0);
    }
    return mapping;
}

ssize_t copy_file_range(int from, off_t *from_offset, int to, off_t *to_offset, size_t size,
                        unsigned int flags) {
    if (faulty("shrink")) usleep(500000);
    return ((ssize_t(*)(int, off_t *, int, off_t *, size_t, unsigned int))next("copy_file_range"))(
        from, from_offset, to, to_offset, size, flags);
}
