// SPDX-License-Identifier: MIT
// Runs an operation with the k-th allocation failing, for k = 1, 2, ... until
// a run no longer reaches the injected failure. Under the sanitizer build a
// failure path that leaks or touches freed memory is reported there.
#pragma once

#include <gtest/gtest.h>

#include "tesk/tesk_memory.h"

// run() performs the operation, cleans up after itself, and returns true on
// success. Each run with an injected failure must fail, and the final run
// without one must succeed. Returns the number of allocations of the
// operation.
template <typename Run>
int for_each_allocation_failure(Run run) {
    for (int k = 1;; k++) {
        tesk_memory_fail_at(k);
        const bool succeeded = run();
        const bool injected = tesk_memory_failure_injected();
        tesk_memory_fail_at(0);
        if (!injected) {
            EXPECT_TRUE(succeeded) << "without an injected failure";
            return k - 1;
        }
        EXPECT_FALSE(succeeded) << "allocation " << k << " failed, the operation succeeded";
    }
}
