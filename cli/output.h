// SPDX-License-Identifier: MIT
// Writing what a command reads to a file descriptor (output_posix.cpp,
// output_win32.cpp).
#pragma once

#include <cstddef>

namespace kovra_tool {

// Writes all of data to a file descriptor; false with errno set on failure.
bool write_all(int descriptor, const unsigned char *data, size_t size);

} // namespace kovra_tool
