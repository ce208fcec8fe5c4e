// SPDX-License-Identifier: MIT
// A temporary directory for fixture files, removed with everything in it at
// the end of the test scope.
#pragma once

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "helpers/host.h"
#include "helpers/wide_text.h"

struct temporary_directory {
    std::filesystem::path path;

    temporary_directory() {
        // A random name that no other directory has yet; creating it is the test.
        static std::atomic<unsigned> counter{0};
        std::random_device random;
        const auto base = std::filesystem::temp_directory_path();
        for (int attempt = 0; attempt < 100 && path.empty(); attempt++) {
            const auto candidate =
                base / ("kovra-" + std::to_string(random()) + "-" + std::to_string(counter++));
            std::error_code error;
            if (std::filesystem::create_directory(candidate, error)) {
                path = std::filesystem::canonical(candidate);
            }
        }
        if (path.empty()) ADD_FAILURE() << "no temporary directory could be created";
    }
    ~temporary_directory() {
        std::error_code ignored;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path, ignored);
    }
    temporary_directory(const temporary_directory &) = delete;
    temporary_directory &operator=(const temporary_directory &) = delete;

    // Writes a file of the given bytes and returns its path, with the host's
    // separators ("sub/x.bin" names a file in a subdirectory on every host).
    std::filesystem::path write(const std::string &name, std::string_view bytes) const {
        const auto file = (path / from_utf8(name)).make_preferred();
        std::ofstream stream(file, std::ios::binary);
        stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return file;
    }
};
