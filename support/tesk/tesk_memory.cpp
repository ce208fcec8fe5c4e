// SPDX-License-Identifier: MIT
// The allocation layer over the C heap, with the failure injection of the tests.
#include "tesk/tesk_memory.h"

#include <atomic>
#include <cstdlib>

namespace {

// Allocations left before the injected failure; 0 when no failure is armed.
std::atomic<int64_t> allocations_until_failure{0};
std::atomic<bool> failure_injected{false};

bool injected_failure_due() {
    int64_t remaining = allocations_until_failure.load(std::memory_order_relaxed);
    while (remaining > 0) {
        if (allocations_until_failure.compare_exchange_weak(remaining, remaining - 1)) {
            if (remaining == 1) {
                failure_injected.store(true);
                return true;
            }
            return false;
        }
    }
    return false;
}

} // namespace

void *tesk_memory_allocate(size_t size) {
    if (injected_failure_due()) return nullptr;
    // A zero-byte request still yields a unique block, so null always means failure.
    return std::malloc(size == 0 ? 1 : size);
}

void *tesk_memory_reallocate(void *pointer, size_t size) {
    if (injected_failure_due()) return nullptr;
    return std::realloc(pointer, size == 0 ? 1 : size);
}

void tesk_memory_free(void *pointer) {
    std::free(pointer);
}

void tesk_memory_fail_at(int64_t n) {
    failure_injected.store(false);
    allocations_until_failure.store(n > 0 ? n : 0);
}

bool tesk_memory_failure_injected() {
    return failure_injected.load();
}
