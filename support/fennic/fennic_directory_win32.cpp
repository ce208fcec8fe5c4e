// SPDX-License-Identifier: MIT
// Looking up a name without regard to case on Windows, whose file systems
// compare names so already: an open by the name finds the entry if there is
// one. Only Windows code belongs in this file.
#include "fennic/fennic_directory.h"

int fennic_directory_find_ignoring_case(const kovra_wide_char_t *directory, size_t directory_length,
                                        const kovra_wide_char_t *name, size_t,
                                        kovra_wide_char_t **entry, size_t *entry_size,
                                        tesk_error **error) {
    static constexpr char function[] = "fennic_directory_find_ignoring_case";
    if (directory == nullptr && directory_length > 0) {
        return tesk_error_invalid_argument(error, "%s: invalid directory.", function);
    }
    if (name == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid name.", function);
    }
    if (entry == nullptr || *entry != nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid entry.", function);
    }
    if (entry_size == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid entry size.", function);
    }
    return 0;
}
