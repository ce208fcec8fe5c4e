// SPDX-License-Identifier: MIT
// Writing what a command reads to a file descriptor (output_posix.cpp,
// output_win32.cpp).
#pragma once

#include <cstddef>

namespace kovra_tool {

// Writes all of data to a file descriptor; returns the bytes written, fewer
// than size with errno set on failure (a full disk or a file size limit
// leaves the bytes before it written).
size_t write_all(int descriptor, const unsigned char *data, size_t size);

} // namespace kovra_tool
