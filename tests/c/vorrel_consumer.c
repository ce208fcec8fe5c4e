/* SPDX-License-Identifier: MIT */
/* A C11 caller that builds IO handles of its own with libkovra_vorrel.a: a
 * file IO handle, a handle over a source in memory, and a pool holding both
 * with one open source at a time. Errors are kovra error objects. Exits 0
 * when all checks hold. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <kovra.h>
#include <kovra/vorrel/vorrel_file_io_handle.h>
#include <kovra/vorrel/vorrel_handle.h>
#include <kovra/vorrel/vorrel_pool.h>

/* Runs two vorrel handles, one over a fixture file and one over a string in memory, through a pool
   that may keep one source open at a time. The memory callbacks share a struct memory_source,
   which reaches them as io_handle and carries the read position and open flag. Reads alternate
   between the entries, so each switch closes one source and must later resume it at its old
   offset. A deliberately refused open then fills the error object, whose backtrace is checked.
   Failed checks only add to a counter, which decides the exit code. */
static int failures = 0;

static void check(int condition, const char *what) {
    if (!condition) {
        fprintf(stderr, "check failed: %s\n", what);
        failures++;
    }
}

/* The caller's own source: a string in memory. */
struct memory_source {
    const char *data;
    size_t size;
    size_t position;
    int open;
};

static int memory_open(void *io_handle, int access_flags, vorrel_error_t **error) {
    struct memory_source *source = io_handle;
    (void)access_flags;
    (void)error;
    source->open = 1;
    /* Reopening rewinds to the start, so continuing an earlier read depends on a later call to
       memory_seek. */
    source->position = 0;
    return 1;
}

static int memory_close(void *io_handle, vorrel_error_t **error) {
    struct memory_source *source = io_handle;
    (void)error;
    source->open = 0;
    /* Success is 0 here, whereas memory_open reports it as 1. */
    return 0;
}

static vorrel_ssize_t memory_read(void *io_handle, uint8_t *buffer, size_t size,
                                  vorrel_error_t **error) {
    struct memory_source *source = io_handle;
    size_t count = source->size - source->position;
    (void)error;
    /* A request past the end is shortened: at position 3 of 6, asking for 8 bytes yields 3, and at
       the end the count is 0. */
    if (count > size) count = size;
    memcpy(buffer, source->data + source->position, count);
    source->position += count;
    return (vorrel_ssize_t)count;
}

static int64_t memory_seek(void *io_handle, int64_t offset, int whence, vorrel_error_t **error) {
    struct memory_source *source = io_handle;
    (void)error;
    /* Only absolute offsets are accepted, as whence 0 is SEEK_SET. */
    if (whence != 0 || offset < 0) return -1;
    source->position = (size_t)offset;
    return offset;
}

static int memory_is_open(void *io_handle, vorrel_error_t **error) {
    (void)error;
    return ((struct memory_source *)io_handle)->open;
}

static int memory_get_size(void *io_handle, uint64_t *size, vorrel_error_t **error) {
    (void)error;
    *size = ((struct memory_source *)io_handle)->size;
    return 1;
}

/* Reads at the entry's current offset; size must not exceed the 16 bytes of buffer. */
static int read_entry(vorrel_pool_t *pool, int entry, size_t size, const char *expected) {
    uint8_t buffer[16];
    vorrel_ssize_t count = vorrel_pool_read_buffer(pool, entry, buffer, size, NULL);
    /* The length is compared first, so a negative count from a failed read never reaches memcmp as
       a huge size. */
    return count == (vorrel_ssize_t)strlen(expected) &&
           memcmp(buffer, expected, (size_t)count) == 0;
}

int main(void) {
    /* The fixture lies in the test's working directory, named relative to it. */
    const char path[] = "kovra-vorrel-consumer.bin";
    FILE *fixture = fopen(path, "wb");
    /* The size of 6 leaves out the string's terminator. */
    struct memory_source source = {"abcdef", 6, 0, 0};
    vorrel_error_t *error = NULL;
    vorrel_handle_t *file_handle = NULL;
    vorrel_handle_t *memory_handle = NULL;
    vorrel_handle_t *refused = NULL;
    vorrel_pool_t *pool = NULL;
    char text[512];

    check(fixture != NULL && fwrite("0123456789", 1, 10, fixture) == 10, "fixture file");
    /* Closing flushes the ten bytes before the pool opens the file by name. */
    check(fixture != NULL && fclose(fixture) == 0, "fixture file closed");

    check(vorrel_file_initialize(&file_handle, &error) == 1, "file IO handle");
    check(vorrel_file_set_name(file_handle, path, strlen(path), &error) == 1, "file name");
    /* The handle works on the address of a local, so source must outlive it. */
    check(vorrel_handle_initialize(&memory_handle, &source, NULL, NULL, memory_open, memory_close,
                                   memory_read, NULL, memory_seek, NULL, memory_is_open,
                                   memory_get_size, 0, &error) == 1,
          "own IO handle");
    check(vorrel_pool_initialize(&pool, 2, 1, &error) == 1, "pool");
    check(vorrel_pool_set_handle(pool, 0, file_handle, VORREL_ACCESS_FLAG_READ, &error) == 1,
          "entry 0");
    check(vorrel_pool_set_handle(pool, 1, memory_handle, VORREL_ACCESS_FLAG_READ, &error) == 1,
          "entry 1");
    check(read_entry(pool, 0, 4, "0123"), "file read");
    check(read_entry(pool, 1, 3, "abc"), "memory read");
    check(vorrel_handle_is_open(file_handle, NULL) == 0, "the file made room");
    check(read_entry(pool, 0, 4, "4567"), "file read where it stood");
    /* Memory was reopened at position 0, so getting "def" rather than "abcdef" shows that the
       offset 3 was restored. */
    check(read_entry(pool, 1, 8, "def"), "memory read where it stood");
    check(error == NULL, "no error so far");

    check(vorrel_file_initialize(&refused, NULL) == 1, "second file IO handle");
    check(vorrel_handle_open(refused, 0, &error) == -1, "access flags 0 refused");
    check(kovra_error_backtrace_sprint(error, text, sizeof(text)) > 0, "backtrace");
    check(strstr(text, "vorrel_handle_open: unsupported access flags: 0x00.") != NULL,
          "backtrace text");
    kovra_error_free(&error);
    check(error == NULL, "error freed");

    check(vorrel_handle_free(&refused, NULL) == 1, "free handle");
    /* The file and memory handles are not freed separately; this call precedes remove so that the
       fixture is no longer in use. */
    check(vorrel_pool_free(&pool, NULL) == 1 && pool == NULL, "free pool and its handles");
    remove(path);
    return failures == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
