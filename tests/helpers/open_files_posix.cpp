// SPDX-License-Identifier: MIT
// Open files on POSIX hosts: the process's descriptors as /proc/self/fd lists
// them, each a link to the file it has open.
#include "helpers/open_files.h"

#include <string>
#include <system_error>

int open_files_in(const std::filesystem::path &directory) {
    const std::string prefix = std::filesystem::weakly_canonical(directory).string() + "/";
    int count = 0;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const auto target = std::filesystem::read_symlink(entry.path(), error);
        if (!error && target.string().starts_with(prefix)) count++;
    }
    return count;
}
