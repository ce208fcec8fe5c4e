// SPDX-License-Identifier: MIT
// Writing to a file descriptor of the C runtime with _write, which takes
// 32-bit sizes. Only Win32 code belongs in this file.
#include "output.h"

#include <io.h>

#include <algorithm>
#include <climits>

namespace kovra_tool {

bool write_all(int descriptor, const unsigned char *data, size_t size) {
    while (size > 0) {
        const auto chunk = static_cast<unsigned int>(std::min<size_t>(size, INT_MAX));
        const int written = _write(descriptor, data, chunk);
        if (written < 0) {
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

} // namespace kovra_tool
