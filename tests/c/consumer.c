/* A C11 caller of the public interface: checks the version and the
 * codepage refusal with its backtrace. Exits 0 when all checks hold. */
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
    kovra_error_free(&error);
    check(error == NULL, "error freed");
    return failures == 0 ? 0 : 1;
}
