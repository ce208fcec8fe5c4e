/* SPDX-License-Identifier: MIT */
/* A first program: opens a cue sheet and its data files, lists the tracks,
 * reads a sector of the disc stream, and prints the library's messages when
 * something fails.
 *
 *     first_program SHEET.cue
 */
#include <stdio.h>

#include <kovra.h>

int main(int argc, char **argv) {
    kovra_handle_t *handle = NULL;
    kovra_error_t *error = NULL;
    int32_t number_of_tracks = 0;
    unsigned char sector[2048];
    int64_t count = 0;
    int status = 1;

    if (argc != 2) {
        fprintf(stderr, "usage: %s SHEET.cue\n", argv[0]);
        return 2;
    }
    /* Names are UTF-8 on Linux; the library's codepage is 1252 until then. */
    if (kovra_set_codepage(0, &error) != 1 || kovra_handle_initialize(&handle, &error) != 1 ||
        kovra_handle_open(handle, argv[1], KOVRA_ACCESS_FLAG_READ, &error) != 1 ||
        kovra_handle_open_data_files(handle, &error) != 1 ||
        kovra_handle_get_number_of_tracks(handle, &number_of_tracks, &error) != 1) {
        goto on_error;
    }
    for (int32_t index = 0; index < number_of_tracks; index++) {
        uint64_t start_sector = 0;
        uint64_t number_of_sectors = 0;
        uint8_t type = 0;
        int32_t data_file_index = 0;
        uint64_t data_file_start_sector = 0;
        if (kovra_handle_get_track(handle, index, &start_sector, &number_of_sectors, &type,
                                   &data_file_index, &data_file_start_sector, &error) != 1) {
            goto on_error;
        }
        printf("track %d: %s (type %d), sectors %llu to %llu\n", (int)index + 1,
               type == KOVRA_TRACK_TYPE_AUDIO ? "audio" : "data", (int)type,
               (unsigned long long)start_sector,
               (unsigned long long)(start_sector + number_of_sectors - 1));
    }
    /* Sector 16 of a data disc holds the first volume descriptor of its ISO
     * 9660 file system, "CD001" from its second byte on. */
    count = kovra_handle_read_buffer_at_offset(handle, sector, sizeof(sector), 16 * 2048, &error);
    if (count < 0) {
        goto on_error;
    }
    printf("sector 16: %lld bytes, \"%.5s\" from byte 1\n", (long long)count,
           (const char *)&sector[1]);
    status = 0;

on_error:
    if (error != NULL) {
        kovra_error_backtrace_fprint(error, stderr);
        kovra_error_free(&error);
    }
    kovra_handle_free(&handle, NULL);
    return status;
}
