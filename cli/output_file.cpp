// SPDX-License-Identifier: MIT
// What the hosts' output files share: the close that follows the
// synchronisation of the data.
#include "output_file.h"

#include <cerrno>

namespace kovra_tool {

bool OutputFile::close_synchronised(bool synchronised) {
    int saved = errno;
    const bool closed = close_descriptor();
    if (synchronised) {
        saved = errno;
    }
    if (!synchronised || !closed) {
        discard();
        errno = saved;
        return false;
    }
    return true;
}

} // namespace kovra_tool
