// SPDX-License-Identifier: MIT
// Helpers to look at error objects in tests.
#pragma once

#include <string>

#include "tesk/tesk_error.h"

// The whole backtrace as one UTF-8 string, messages joined by newlines.
std::string error_backtrace(tesk_error *error);

// Message index (0 = innermost) as UTF-8; empty for an empty slot.
std::string error_message(tesk_error *error, int index);

// Frees the error at the end of a test scope.
struct scoped_error {
    tesk_error *error = nullptr;
    ~scoped_error() { tesk_error_free(&error); }
    tesk_error **operator&() { return &error; }
    tesk_error *get() const { return error; }
};
