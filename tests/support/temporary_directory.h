// A temporary directory for fixture files, removed with everything in it at
// the end of the test scope.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

#include <gtest/gtest.h>

#include <kovra/types.h>

struct temporary_directory {
    std::filesystem::path path;

    temporary_directory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kovra-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
        path = std::filesystem::canonical(pattern);
    }
    ~temporary_directory() {
        std::error_code ignored;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path, ignored);
    }
    temporary_directory(const temporary_directory &) = delete;
    temporary_directory &operator=(const temporary_directory &) = delete;

    // Writes a file of the given bytes and returns its path.
    std::filesystem::path write(const std::string &name, std::string_view bytes) const {
        const auto file = path / name;
        std::ofstream stream(file, std::ios::binary);
        stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return file;
    }
};

// An ASCII or UTF-8 path as a UTF-16 string (code points below U+10000).
inline std::u16string to_utf16(const std::string &text) {
    std::u16string result;
    for (size_t index = 0; index < text.size();) {
        const auto byte = static_cast<unsigned char>(text[index]);
        char32_t code_point = byte;
        size_t length = 1;
        if (byte >= 0xE0) {
            code_point = byte & 0x0Fu;
            length = 3;
        } else if (byte >= 0xC0) {
            code_point = byte & 0x1Fu;
            length = 2;
        }
        for (size_t next = 1; next < length; next++) {
            code_point =
                (code_point << 6) | (static_cast<unsigned char>(text[index + next]) & 0x3Fu);
        }
        result += static_cast<char16_t>(code_point);
        index += length;
    }
    return result;
}

inline std::u16string to_utf16(const std::filesystem::path &path) {
    return to_utf16(path.string());
}

// True when the process can read any file (root), so access checks cannot fail.
inline bool running_as_root() {
    return geteuid() == 0;
}
