/* SPDX-License-Identifier: MIT */
/* A C11 caller of the public interface: checks the version, the codepage
 * refusal with its backtrace and its error code, and a handle with a track
 * and a data file, the track's stored sector size and pregap, the check of a
 * raw sector, and where the data file is looked for. Exits 0 when all checks
 * hold. */
#include <stdio.h>
#include <string.h>

#include <kovra.h>

static int failures = 0;

static void check(int condition, const char *what) {
    if (!condition) {
        fprintf(stderr, "check failed: %s\n", what);
        failures++;
    }
}

int main(void) {
    static const char expected[] =
        "glent_codepage_set: unsupported codepage.kovra_set_codepage: unable to set codepage.";
    kovra_error_t *error = NULL;
    char text[256];
    int codepage = 0;

    check(strcmp(kovra_get_version(), "20150105") == 0, "version");
    check(kovra_get_access_flags_read_write() == 3, "access flags");
    check(kovra_set_codepage(1255, &error) == -1, "codepage 1255 refused");
    check(kovra_get_codepage(&codepage, NULL) == 1 && codepage == 1252, "codepage stays 1252");
    check(kovra_error_backtrace_sprint(error, text, sizeof(text)) == (int)sizeof(expected),
          "backtrace size counts the terminator");
    check(strcmp(text, expected) == 0, "backtrace text");
    {
        /* <kovra/error_code.h>: decided by the code, not the words. */
        int32_t domain = 0;
        int32_t code = 0;
        check(kovra_error_get_code(error, &domain, &code) == 1 &&
                  domain == KOVRA_ERROR_DOMAIN_ARGUMENTS &&
                  code == KOVRA_ARGUMENT_ERROR_UNSUPPORTED_VALUE,
              "error code");
        check(kovra_error_matches(error, KOVRA_ERROR_DOMAIN_ARGUMENTS,
                                  KOVRA_ARGUMENT_ERROR_UNSUPPORTED_VALUE) == 1,
              "error matches");
    }
    kovra_error_free(&error);
    check(error == NULL, "error freed");

    {
        kovra_handle_t *handle = NULL;
        kovra_data_file_t *data_file = NULL;
        int32_t tracks = 0;
        uint8_t type = 0;
        check(kovra_handle_initialize(&handle, NULL) == 1, "handle created");
        check(kovra_handle_append_track(handle, 0, 10, KOVRA_TRACK_TYPE_MODE1_2352, 0, 0, NULL) ==
                  1,
              "track appended");
        check(kovra_handle_get_number_of_tracks(handle, &tracks, NULL) == 1 && tracks == 1,
              "one track");
        {
            /* The extension of <kovra/raw.h> from C: a zeroed sector has no sync pattern. */
            static const uint8_t sector[2352];
            uint32_t sector_size = 0;
            int failed_check = -1;
            check(kovra_handle_get_track_bytes_per_sector(handle, 0, &sector_size, NULL) == 1 &&
                      sector_size == 2352,
                  "stored sector size");
            check(kovra_sector_check(sector, sizeof(sector), KOVRA_TRACK_TYPE_MODE1_2352,
                                     &failed_check, NULL) == 0 &&
                      failed_check == KOVRA_SECTOR_CHECK_SYNC,
                  "sector check");
        }
        {
            /* <kovra/pregap.h>: an appended track has no pregap. */
            uint64_t pregap = 1;
            check(kovra_handle_get_track_pregap(handle, 0, &pregap, NULL) == 1 && pregap == 0,
                  "no pregap");
        }
        {
            /* <kovra/track_extent.h>: set when the data files are opened. */
            uint64_t first = 0, own = 0, pregap = 0;
            check(kovra_handle_get_track_extent(handle, 0, &first, &own, &pregap, NULL) == -1,
                  "no extent before the data files are open");
        }
        check(kovra_handle_append_data_file(handle, "a.bin", 5, KOVRA_FILE_TYPE_BINARY, NULL) == 1,
              "data file appended");
        check(kovra_handle_get_data_file(handle, 0, &data_file, NULL) == 1, "data file object");
        check(kovra_data_file_get_type(data_file, &type, NULL) == 1 &&
                  type == KOVRA_FILE_TYPE_BINARY,
              "data file type");
        {
            /* <kovra/opening.h>: without a cue sheet's directory, the name alone. */
            char path[16];
            size_t path_size = 0;
            check(kovra_data_file_get_path_size(data_file, &path_size, NULL) == 1 &&
                      path_size == 6 &&
                      kovra_data_file_get_path(data_file, path, sizeof(path), NULL) == 1 &&
                      strcmp(path, "a.bin") == 0,
                  "data file path");
        }
        check(kovra_data_file_free(&data_file, NULL) == 1 && data_file == NULL, "data file freed");
        check(kovra_handle_free(&handle, NULL) == 1 && handle == NULL, "handle freed");
    }
    return failures == 0 ? 0 : 1;
}
