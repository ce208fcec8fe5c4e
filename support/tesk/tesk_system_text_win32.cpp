// SPDX-License-Identifier: MIT
// The system error text on Windows: FormatMessageW for a GetLastError value,
// from the system message table in the user's default language. Only Win32
// code belongs in this file.
#include <windows.h>

#include "tesk/tesk_error.h"

int64_t tesk_system_error_text(uint32_t system_error_code, kovra_wide_char_t *buffer,
                               size_t capacity) {
    if (buffer == nullptr || capacity == 0) return -1;
    // The text is kept as the system gives it, its closing line break included.
    constexpr DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    constexpr DWORD user_default_language = 0x0400;
    const DWORD size = capacity > MAXDWORD ? MAXDWORD : static_cast<DWORD>(capacity);
    const DWORD length = FormatMessageW(flags, nullptr, system_error_code, user_default_language,
                                        buffer, size, nullptr);
    if (length == 0) {
        buffer[0] = 0;
        return -1;
    }
    return static_cast<int64_t>(length);
}
