// SPDX-License-Identifier: MIT
// Test helpers around the public handle: an owner that creates and frees it,
// and the error out-parameter of the exports.
#pragma once

#include <gtest/gtest.h>

#include <kovra.h>

#include "helpers/error_text.h"

// A handle for one test scope; freeing it also closes it.
struct handle_owner {
    kovra_handle_t *handle = nullptr;
    handle_owner() { EXPECT_EQ(kovra_handle_initialize(&handle, nullptr), 1); }
    ~handle_owner() { EXPECT_EQ(kovra_handle_free(&handle, nullptr), 1); }
    handle_owner(const handle_owner &) = delete;
    handle_owner &operator=(const handle_owner &) = delete;
};

// The exported form of a test's error out-parameter.
inline kovra_error_t **out(scoped_error &error) {
    return reinterpret_cast<kovra_error_t **>(&error);
}
