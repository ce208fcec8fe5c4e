// SPDX-License-Identifier: MIT
// The Windows device namespace test on names.
#include "fennic/fennic_device_path.h"

bool fennic_device_path_is_device_name(const kovra_wide_char_t *name, size_t length) {
    if (name == nullptr || length <= 4) return false;
    if (name[0] != '\\' || name[1] != '\\' || name[2] != '.' || name[3] != '\\') return false;
    const bool is_drive_path = length >= 7 && name[5] == ':' && name[6] == '\\';
    return !is_drive_path;
}
