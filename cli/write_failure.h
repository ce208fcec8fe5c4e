// SPDX-License-Identifier: MIT
// Outputs that cannot be written: the line that says so, with the system's
// cause, and the cause of a failed write to standard output, which stdio
// forgets once the data it could not write is dropped.
#pragma once

#include <string>

namespace kovra_tool {

// "cannot write to OUTPUT: CAUSE" for the errno value error (no cause for
// 0); "-" is named standard output, and a standard output that the tool was
// started without is said to be closed.
std::string write_failure(const std::string &output, int error);

// Flushes standard output, remembering the cause of the first failure.
void flush_standard_output();

// Flushes standard output; whether anything written to it failed, with the
// cause in error (0 when it is not known).
bool standard_output_failed(int &error);

} // namespace kovra_tool
