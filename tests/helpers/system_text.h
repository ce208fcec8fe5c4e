// SPDX-License-Identifier: MIT
// The host's own text for a system error code, asked of the host directly:
// what the messages with system text must end in.
#pragma once

#include <cstdint>
#include <string>

// strerror on POSIX hosts, FormatMessageW on Windows; as UTF-8.
std::string system_text(uint32_t system_error_code);
