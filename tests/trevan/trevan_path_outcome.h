// SPDX-License-Identifier: MIT
// The outcome of one full path resolution, for the path tests of every host.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "helpers/error_text.h"
#include "tesk/tesk_memory.h"

// Outcome of one resolution: the full path, or the error's code and backtrace.
struct outcome {
    std::string full_path;
    int domain = 0;
    int code = 0;
    std::string backtrace;

    bool operator==(const outcome &) const = default;
};

inline std::ostream &operator<<(std::ostream &stream, const outcome &value) {
    if (value.backtrace.empty()) return stream << '"' << value.full_path << '"';
    return stream << char(value.domain) << '/' << value.code << " \"" << value.backtrace << '"';
}

inline outcome path(std::string full_path) {
    return {std::move(full_path), 0, 0, {}};
}
inline outcome failure(int domain, int code, std::string backtrace) {
    return {{}, domain, code, std::move(backtrace)};
}

// Collects a result and checks the size and ownership rules on the way.
template <typename Character>
outcome collect(int result, Character *full_path, size_t size, tesk_error *error) {
    outcome value;
    if (result != 1) {
        EXPECT_EQ(result, -1);
        EXPECT_EQ(full_path, nullptr);
        EXPECT_EQ(size, 0u);
        if (error != nullptr) {
            value.domain = error->domain;
            value.code = error->code;
            value.backtrace = error_backtrace(error);
        }
        return value;
    }
    std::basic_string<Character> text(full_path);
    EXPECT_EQ(size, text.size() + 1) << "the size counts the terminator";
    for (Character character : text)
        value.full_path += static_cast<char>(character);
    tesk_memory_free(full_path);
    return value;
}
