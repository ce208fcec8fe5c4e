// SPDX-License-Identifier: MIT
// The reading of a handle's cue sheet, and the warnings of its open: counted
// in the handle and written to the notify stream.
#include "kovra/kovra_handle_reading.h"

#include <kovra/reading.h>

#include <cstdio>

#include "wisket/wisket_notify.h"

void kovra_handle_warn(kovra_handle *handle, const char *text) {
    handle->number_of_reading_warnings += 1;
    FILE *stream = wisket_stream_get();
    if (stream != nullptr) std::fprintf(stream, "%s\n", text);
}

int kovra_handle_set_reading(kovra_handle_t *handle, int reading, kovra_error_t **error_out) {
    static constexpr char function[] = "kovra_handle_set_reading";
    tesk_error **error = tesk_error_unwrap(error_out);
    if (handle == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid handle.", function);
    }
    if (reading != KOVRA_READING_EXACT && reading != KOVRA_READING_LENIENT) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_UNSUPPORTED_VALUE, "%s: unsupported reading.",
                                function);
    }
    handle->reading = static_cast<uint8_t>(reading);
    return 1;
}

int kovra_handle_get_number_of_reading_warnings(kovra_handle_t *handle, int32_t *number_of_warnings,
                                                kovra_error_t **error_out) {
    static constexpr char function[] = "kovra_handle_get_number_of_reading_warnings";
    tesk_error **error = tesk_error_unwrap(error_out);
    if (handle == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid handle.", function);
    }
    if (number_of_warnings == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid number of warnings.", function);
    }
    *number_of_warnings = handle->number_of_reading_warnings;
    return 1;
}
