// SPDX-License-Identifier: MIT
// The exported error functions: thin forwards to the error object.
#include <kovra/error.h>

#include "tesk/tesk_error.h"

// Each function unwraps the public error pointer, passes it to the matching tesk_error function
// and, where there is a result, returns it unchanged. The free takes the address of the caller's
// pointer, the print functions the error object itself.
void kovra_error_free(kovra_error_t **error) {
    tesk_error_free(tesk_error_unwrap(error));
}

int kovra_error_fprint(kovra_error_t *error, FILE *stream) {
    return tesk_error_fprint(tesk_error_unwrap(error), stream);
}

int kovra_error_sprint(kovra_error_t *error, char *string, size_t size) {
    return tesk_error_sprint(tesk_error_unwrap(error), string, size);
}

int kovra_error_backtrace_fprint(kovra_error_t *error, FILE *stream) {
    return tesk_error_backtrace_fprint(tesk_error_unwrap(error), stream);
}

int kovra_error_backtrace_sprint(kovra_error_t *error, char *string, size_t size) {
    return tesk_error_backtrace_sprint(tesk_error_unwrap(error), string, size);
}
