// SPDX-License-Identifier: MIT
// The system text of an errno value.
#include "helpers/system_text.h"

#include <cstring>

std::string system_text(uint32_t system_error_code) {
    return std::strerror(static_cast<int>(system_error_code));
}
