// SPDX-License-Identifier: MIT
// Writing to a file descriptor with write(2). Only POSIX code belongs in this
// file.
#include "output.h"

#include <cerrno>

#include <unistd.h>

namespace kovra_tool {

bool write_all(int descriptor, const unsigned char *data, size_t size) {
    while (size > 0) {
        const ssize_t written = write(descriptor, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

} // namespace kovra_tool
