// SPDX-License-Identifier: MIT
// A platform file record for the tests of every host.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fennic/fennic_file.h"
#include "helpers/wide_text.h"

// Reads a whole file back for comparison, and ties a file record to a scope: open_file creates it
// when constructed and frees it when destroyed.
inline std::string read_file(const std::filesystem::path &path) {
    // Binary mode stops Windows from turning CR LF into a single line feed.
    std::ifstream stream(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

struct open_file {
    fennic_file *file = nullptr;

    open_file() { EXPECT_EQ(fennic_file_initialize(&file, nullptr), 1); }
    ~open_file() { fennic_file_free(&file, nullptr); }
    int open(const std::filesystem::path &path, int flags, tesk_error **error = nullptr) {
        return fennic_file_open_wide(file, to_utf16(path).c_str(), flags, error);
    }
};
