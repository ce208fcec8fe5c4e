// SPDX-License-Identifier: MIT
// Lines for outputs that cannot be written, and the cause of a failed write
// to standard output.
#include "write_failure.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform.h"

namespace kovra_tool {

namespace {

int first_output_error = 0;

} // namespace

std::string write_failure(const std::string &output, int error) {
    std::string line = "cannot write to " + (output == "-" ? "standard output" : output);
    if (output == "-" && standard_output_closed()) {
        return line + ": it is closed";
    }
    return error == 0 ? line : line + ": " + std::strerror(error);
}

void flush_standard_output() {
    errno = 0;
    if (std::fflush(stdout) != 0 && first_output_error == 0) {
        first_output_error = errno;
    }
}

bool standard_output_failed(int &error) {
    flush_standard_output();
    error = first_output_error;
    return std::ferror(stdout) != 0;
}

} // namespace kovra_tool
