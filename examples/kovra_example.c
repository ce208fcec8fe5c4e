/* SPDX-License-Identifier: MIT */
/* Prints the library's version and codepage, then shows an error backtrace. */
#include <stdio.h>

#include <kovra.h>

int main(void) {
    kovra_error_t *error = NULL;
    int codepage = 0;

    printf("kovra %s\n", kovra_get_version());
    if (kovra_get_codepage(&codepage, &error) != 1) {
        kovra_error_backtrace_fprint(error, stderr);
        kovra_error_free(&error);
        return 1;
    }
    printf("library-wide codepage: %d\n", codepage);

    /* Codepage 1255 is not a supported library-wide codepage. */
    if (kovra_set_codepage(1255, &error) != 1) {
        printf("kovra_set_codepage(1255) failed, backtrace:\n");
        kovra_error_backtrace_fprint(error, stdout);
        kovra_error_free(&error);
    }
    return 0;
}
