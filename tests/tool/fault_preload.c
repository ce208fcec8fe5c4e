/* SPDX-License-Identifier: MIT */
/* Faults for the tool's tests, loaded with LD_PRELOAD: KOVRA_TEST_FAULT names
 * one call (close, fsync, rename or write) that fails with EIO whenever it
 * concerns a temporary output file, a file whose name holds ".kovra-"; the
 * call itself is made first for close, so that the descriptor is released as
 * a failing close(2) releases it. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int faulty(const char *call) {
    const char *fault = getenv("KOVRA_TEST_FAULT");
    return fault != NULL && strcmp(fault, call) == 0;
}

static int is_temporary_descriptor(int descriptor) {
    char link[64];
    char target[4096];
    snprintf(link, sizeof(link), "/proc/self/fd/%d", descriptor);
    const ssize_t length = readlink(link, target, sizeof(target) - 1);
    if (length < 0) return 0;
    target[length] = 0;
    return strstr(target, ".kovra-") != NULL;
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
