// SPDX-License-Identifier: MIT
// What tests need to know of the host they run on.
#pragma once

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <unistd.h>
#endif

// Skips the rest of a test that checks what only a POSIX host does (its
// permission bits, its devices, its errno texts), naming the reason.
#if defined(_WIN32)
#define KOVRA_TEST_POSIX_ONLY(reason) GTEST_SKIP() << "POSIX hosts only: " << (reason)
#else
#define KOVRA_TEST_POSIX_ONLY(reason) static_cast<void>(0)
#endif

// True when the process can read and write any file (root), so access checks
// cannot fail.
inline bool running_as_root() {
#if defined(_WIN32)
    return false;
#else
    return geteuid() == 0;
#endif
}
