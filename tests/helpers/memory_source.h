// SPDX-License-Identifier: MIT
// A source in memory behind the ten operations of an IO handle, for the
// caller's IO handles and pools of tests. A hook sees every open, read, seek
// and get-size before it runs and may make it fail, or make a read short.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "tesk/tesk_error.h"
#include "vorrel/vorrel_handle.h"

enum class memory_operation { open, read, seek, get_size };
enum class memory_fault { none, fail, short_read };

// The message of a failure that the hook asked for.
inline constexpr char memory_source_injected_message[] = "memory_source: injected failure.";

struct memory_source {
    std::vector<uint8_t> data;
    std::function<memory_fault(memory_operation)> hook; // none: every call succeeds
    size_t position = 0;
    int open = 0;
    int reads = 0;    // reads made
    size_t asked = 0; // bytes that the read under way (or the last one) asked for
};

// An IO handle over source, which stays the test's and must outlive it; null
// with *error set when it cannot be made.
vorrel_handle *memory_handle(memory_source &source, tesk_error **error = nullptr);
