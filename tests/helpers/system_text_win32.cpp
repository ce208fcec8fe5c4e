// SPDX-License-Identifier: MIT
// The system text of a GetLastError value, from the system message table in
// the user's default language.
#include "helpers/system_text.h"

#include <windows.h>

std::string system_text(uint32_t system_error_code) {
    wchar_t text[512] = {};
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, system_error_code, 0x0400, text, 512, nullptr);
    if (length == 0) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0,
                                         nullptr, nullptr);
    std::string result(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), result.data(), size, nullptr,
                        nullptr);
    return result;
}
