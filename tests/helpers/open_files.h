// SPDX-License-Identifier: MIT
// How many files of a directory the process holds open: what tests of the
// pool and of closing count.
#pragma once

#include <filesystem>

// The files below directory (at any depth) that the process has open now.
int open_files_in(const std::filesystem::path &directory);
