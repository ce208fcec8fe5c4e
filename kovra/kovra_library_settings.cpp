// SPDX-License-Identifier: MIT
// The exported library-level functions: version, access flags, codepage and
// notify settings.
#include <kovra/definitions.h>
#include <kovra/support.h>

#include "glent/glent_codepage.h"
#include "tesk/tesk_error.h"
#include "wisket/wisket_notify.h"

const char *kovra_get_version() {
    return KOVRA_VERSION_STRING;
}

int kovra_get_access_flags_read() {
    return KOVRA_ACCESS_FLAG_READ;
}

int kovra_get_access_flags_write() {
    return KOVRA_ACCESS_FLAG_WRITE;
}

int kovra_get_access_flags_read_write() {
    return KOVRA_ACCESS_FLAG_READ | KOVRA_ACCESS_FLAG_WRITE;
}

int kovra_get_codepage(int *codepage, kovra_error_t **error) {
    static constexpr char function[] = "kovra_get_codepage";
    if (glent_codepage_get(codepage, tesk_error_unwrap(error)) != 1) {
        tesk_error_set(tesk_error_unwrap(error), TESK_ERROR_DOMAIN_RUNTIME,
                       TESK_RUNTIME_ERROR_GET_FAILED, "%s: unable to retrieve codepage.", function);
        return -1;
    }
    return 1;
}

int kovra_set_codepage(int codepage, kovra_error_t **error) {
    static constexpr char function[] = "kovra_set_codepage";
    if (glent_codepage_set(codepage, tesk_error_unwrap(error)) != 1) {
        tesk_error_set(tesk_error_unwrap(error), TESK_ERROR_DOMAIN_RUNTIME,
                       TESK_RUNTIME_ERROR_SET_FAILED, "%s: unable to set codepage.", function);
        return -1;
    }
    return 1;
}

void kovra_notify_set_verbose(int verbose) {
    wisket_verbose_set(verbose);
}

int kovra_notify_set_stream(FILE *stream, kovra_error_t **error) {
    static constexpr char function[] = "kovra_notify_set_stream";
    if (wisket_stream_set(stream, tesk_error_unwrap(error)) != 1) {
        tesk_error_set(tesk_error_unwrap(error), TESK_ERROR_DOMAIN_RUNTIME,
                       TESK_RUNTIME_ERROR_SET_FAILED, "%s: unable to set stream.", function);
        return -1;
    }
    return 1;
}

int kovra_notify_stream_open(const char *filename, kovra_error_t **error) {
    static constexpr char function[] = "kovra_notify_stream_open";
    if (wisket_stream_open(filename, tesk_error_unwrap(error)) != 1) {
        tesk_error_set(tesk_error_unwrap(error), TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_OPEN_FAILED,
                       "%s: unable to open stream.", function);
        return -1;
    }
    return 1;
}

int kovra_notify_stream_close(kovra_error_t **error) {
    return wisket_stream_close(tesk_error_unwrap(error)) == 0 ? 0 : -1;
}
