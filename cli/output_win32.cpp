// SPDX-License-Identifier: MIT
// Writing to a file descriptor of the C runtime with _write, which takes
// 32-bit sizes. Only Win32 code belongs in this file.
#include "output.h"

#include <io.h>

#include <algorithm>
#include <climits>

namespace kovra_tool {

size_t write_all(int descriptor, const unsigned char *data, size_t size) {
    size_t done = 0;
    while (done < size) {
        const auto chunk = static_cast<unsigned int>(std::min<size_t>(size - done, INT_MAX));
        const int written = _write(descriptor, data + done, chunk);
        if (written < 0) {
            break;
        }
        done += static_cast<size_t>(written);
    }
    return done;
}

} // namespace kovra_tool
