// SPDX-License-Identifier: MIT
// Writing to a file descriptor with write(2). Only POSIX code belongs in this
// file.
#include "output.h"

#include <cerrno>

#include <unistd.h>

namespace kovra_tool {

size_t write_all(int descriptor, const unsigned char *data, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t written = write(descriptor, data + done, size - done);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        done += static_cast<size_t>(written);
    }
    return done;
}

} // namespace kovra_tool
