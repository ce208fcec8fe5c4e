// SPDX-License-Identifier: MIT
// Wide strings in tests. kovra_wide_char_t holds UTF-16 on every host:
// wchar_t on Windows, char16_t elsewhere.
#pragma once

#include <filesystem>
#include <string>

#include <kovra/types.h>

using wide_string = std::basic_string<kovra_wide_char_t>;

// A UTF-16 literal of kovra_wide_char_t: WIDE("disc.bin"), WIDE('x').
#if defined(_WIN32)
#define WIDE(literal) L##literal
#else
#define WIDE(literal) u##literal
#endif

// An ASCII or UTF-8 text as a UTF-16 string (code points below U+10000).
inline wide_string to_utf16(const std::string &text) {
    wide_string result;
    for (size_t index = 0; index < text.size();) {
        const auto lead = static_cast<unsigned char>(text[index]);
        char32_t code_point = lead;
        size_t length = 1;
        if (lead >= 0xE0) {
            code_point = lead & 0x0Fu;
            length = 3;
        } else if (lead >= 0xC0) {
            code_point = lead & 0x1Fu;
            length = 2;
        }
        for (size_t next = 1; next < length; next++) {
            code_point =
                (code_point << 6) | (static_cast<unsigned char>(text[index + next]) & 0x3Fu);
        }
        result += static_cast<kovra_wide_char_t>(code_point);
        index += length;
    }
    return result;
}

// A path as the library's wide names hold it.
inline wide_string to_utf16(const std::filesystem::path &path) {
#if defined(_WIN32)
    return path.wstring();
#else
    return to_utf16(path.string());
#endif
}

// The full path under which the library opens an absolute path: the path
// itself on POSIX hosts, behind the \\?\ prefix on Windows.
inline wide_string full_path_of(const std::filesystem::path &path) {
#if defined(_WIN32)
    return L"\\\\?\\" + to_utf16(path);
#else
    return to_utf16(path);
#endif
}

// A UTF-8 name as a path.
inline std::filesystem::path from_utf8(const std::string &name) {
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

// A path as UTF-8, as the library's messages show it.
inline std::string to_utf8(const std::filesystem::path &path) {
    const auto text = path.u8string();
    return {text.begin(), text.end()};
}
