// SPDX-License-Identifier: MIT
// Entries and values for the container tests: plain records that the tests
// own, with a free and a merge function of the record's own type, so that the
// containers are handed them as callers hand theirs (no casts).
#pragma once

#include <string>
#include <vector>

#include "tesk/tesk_error.h"

struct test_entry {
    int id = 0;
    bool fail_free = false;  // the free function fails and leaves the slot as it is
    bool fail_merge = false; // the merge function fails when this is the destination
};

// What the functions were called with, in order.
struct test_calls {
    std::vector<int> freed;                  // ids passed to test_entry_free
    std::vector<std::pair<int, int>> merged; // (destination, source) ids
    void clear() {
        freed.clear();
        merged.clear();
    }
};
inline test_calls calls;

// Records the entry, then sets the slot to null; a null slot is accepted.
inline int test_entry_free(test_entry **entry, tesk_error **error) {
    if (*entry == nullptr) return 1;
    calls.freed.push_back((*entry)->id);
    if ((*entry)->fail_free) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_FINALIZE_FAILED, "%s: unable to free entry %d.",
                                "test_entry_free", (*entry)->id);
    }
    *entry = nullptr;
    return 1;
}

inline int test_entry_merge(test_entry *destination, test_entry *source, tesk_error **error) {
    calls.merged.emplace_back(destination->id, source->id);
    if (destination->fail_merge) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_SET_FAILED,
                                "%s: unable to merge.", "test_entry_merge");
    }
    return 1;
}

struct expected_error {
    int32_t domain;
    int32_t code;
    std::string backtrace; // messages innermost first, joined by '\n'
};
