// SPDX-License-Identifier: MIT
// The system error text on POSIX hosts: strerror_r for an errno value. Only
// POSIX code belongs in this file.
#include <cstring>

#include "tesk/tesk_error.h"

namespace {

// strerror_r comes in two forms; both are handled so the build does not depend
// on the feature macros in effect.
[[maybe_unused]] const char *error_text(int result, const char *buffer) {
    return result == 0 ? buffer : nullptr;
}
[[maybe_unused]] const char *error_text(const char *result, const char *) {
    return result;
}

} // namespace

int64_t tesk_system_error_text(uint32_t system_error_code, kovra_wide_char_t *buffer,
                               size_t capacity) {
    if (buffer == nullptr || capacity == 0) return -1;
    char narrow[512] = {};
    const char *text =
        error_text(strerror_r(static_cast<int>(system_error_code), narrow, sizeof(narrow)), narrow);
    if (text == nullptr) return -1;
    // A text longer than the buffer is cut to it.
    const tesk_format_argument argument(text);
    const int64_t length = tesk_format(buffer, capacity, "%s", std::span(&argument, 1));
    if (length < 0 || static_cast<size_t>(length) >= capacity) {
        buffer[capacity - 1] = 0;
        return static_cast<int64_t>(capacity - 1);
    }
    return length;
}
