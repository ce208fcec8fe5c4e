// SPDX-License-Identifier: MIT
// Open files on Windows: a file that the process holds open refuses an open
// that shares nothing with other openers.
#include "helpers/open_files.h"

#include <windows.h>

#include <system_error>

int open_files_in(const std::filesystem::path &directory) {
    int count = 0;
    std::error_code error;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(directory, error)) {
        if (!entry.is_regular_file()) continue;
        const HANDLE probe = CreateFileW(entry.path().c_str(), GENERIC_READ, 0, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (probe != INVALID_HANDLE_VALUE) {
            CloseHandle(probe);
        } else if (GetLastError() == ERROR_SHARING_VIOLATION) {
            count++;
        }
    }
    return count;
}
