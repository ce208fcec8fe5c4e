/* SPDX-License-Identifier: MIT */
/* The ideal loop that `kovra read -o` is measured against: the least work
 * that turns a data file of one track into the ISO image of its user data.
 * It reads SECTORS stored sectors per pread(2) (512 unless given; the
 * benchmarks take the best of a sweep from 16 to 512), checks the sync pattern of raw
 * sectors and the sub-header of MODE2 sectors as kovra does, copies the user
 * data into one output buffer and writes that buffer.
 *
 *     kovra_ideal_read LAYOUT DATA_FILE OUT [SECTORS]
 *
 * LAYOUT is mode1_2352, mode2_2352, mode2_2336 or mode1_2048. Exit status 1
 * on any failure, with a message on standard error. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { default_sectors_per_read = 512, user_data_size = 2048 };

static const unsigned char sync_pattern[12] = {0x00, 0xff, 0xff, 0xff, 0xff, 0xff,
                                               0xff, 0xff, 0xff, 0xff, 0xff, 0x00};

struct layout {
    const char *name;
    size_t stored_size;
    size_t user_data_offset; /* where the user data starts in a stored sector */
    int synchronised;        /* starts with the sync pattern */
    int has_sub_header;      /* the 8 bytes before the user data are a sub-header */
};

static const struct layout layouts[] = {
    {"mode1_2352", 2352, 16, 1, 0},
    {"mode2_2352", 2352, 24, 1, 1},
    {"mode2_2336", 2336, 8, 0, 1},
    {"mode1_2048", 2048, 0, 0, 0},
};

static int fail(const char *what) {
    perror(what);
    return 1;
}

static int write_all(int descriptor, const unsigned char *data, size_t size) {
    while (size > 0) {
        const ssize_t written = write(descriptor, data, size);
        if (written < 0) return 0;
        data += written;
        size -= (size_t)written;
    }
    return 1;
}

int main(int argc, char **argv) {
    if (argc != 4 && argc != 5) {
        fprintf(stderr, "usage: %s LAYOUT DATA_FILE OUT [SECTORS]\n", argv[0]);
        return 1;
    }
    const long sectors_per_read = argc == 5 ? strtol(argv[4], NULL, 10) : default_sectors_per_read;
    if (sectors_per_read < 1 || sectors_per_read > 65536) {
        fprintf(stderr, "%s: invalid number of sectors per read %s\n", argv[0], argv[4]);
        return 1;
    }
    const struct layout *layout = NULL;
    for (size_t index = 0; index < sizeof(layouts) / sizeof(layouts[0]); index++) {
        if (strcmp(argv[1], layouts[index].name) == 0) layout = &layouts[index];
    }
    if (layout == NULL) {
        fprintf(stderr, "%s: unknown layout %s\n", argv[0], argv[1]);
        return 1;
    }
    const int input = open(argv[2], O_RDONLY);
    if (input < 0) return fail(argv[2]);
    const int output = open(argv[3], O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (output < 0) return fail(argv[3]);
    const int direct = layout->stored_size == user_data_size;
    unsigned char *stored = malloc((size_t)sectors_per_read * layout->stored_size);
    unsigned char *user_data = direct ? stored : malloc((size_t)sectors_per_read * user_data_size);
    if (stored == NULL || user_data == NULL) return fail("malloc");

    off_t position = 0;
    for (;;) {
        const ssize_t count =
            pread(input, stored, (size_t)sectors_per_read * layout->stored_size, position);
        if (count < 0) return fail(argv[2]);
        const size_t sectors = (size_t)count / layout->stored_size;
        if (sectors == 0) break;
        position += (off_t)(sectors * layout->stored_size);
        for (size_t sector = 0; !direct && sector < sectors; sector++) {
            const unsigned char *data = stored + sector * layout->stored_size;
            if (layout->synchronised && memcmp(data, sync_pattern, sizeof(sync_pattern)) != 0) {
                fprintf(stderr, "%s: bad sync pattern\n", argv[2]);
                return 1;
            }
            const unsigned char *sub_header = data + layout->user_data_offset - 8;
            if (layout->has_sub_header &&
                (memcmp(sub_header, sub_header + 4, 4) != 0 || sub_header[1] >= 32)) {
                fprintf(stderr, "%s: bad sub-header\n", argv[2]);
                return 1;
            }
            memcpy(user_data + sector * user_data_size, data + layout->user_data_offset,
                   user_data_size);
        }
        if (!write_all(output, user_data, sectors * user_data_size)) return fail(argv[3]);
    }
    if (close(output) != 0) return fail(argv[3]);
    return 0;
}
