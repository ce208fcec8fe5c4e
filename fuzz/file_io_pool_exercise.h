// SPDX-License-Identifier: MIT
// The file IO layer by itself, for the file IO fuzz target: the files of an
// input read through a pool of IO handles, as the library's data files are,
// but in the order and with the settings that the input gives.
#pragma once

#include <filesystem>
#include <vector>

#include "read_path_input.h"

// Puts an IO handle for each path (made by vorrel_file_initialize; the
// audio decoder's over it for audio that the library decodes; the first one
// open) into a pool with the input's limit of open data files; bit 6 of the
// options byte opens them on demand, bit 7 records the ranges read. The
// input's read steps then read, seek (with any whence), size, close, reopen
// and set a new limit, each on the entry that the step names; the ranges
// read are listed at the end. With misuse set, the pool's and the handles'
// calls are also made with arguments out of range, on an entry taken, with
// the operations of a handle missing, and with write access on demand: each
// is refused.
void exercise_file_io_pool(const std::vector<std::filesystem::path> &paths,
                           const read_path_input &input);
