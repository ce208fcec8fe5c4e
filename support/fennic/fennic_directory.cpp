// SPDX-License-Identifier: MIT
// Looking up a name in a directory without regard to case: the argument
// checks, before the host's backend searches.
#include "fennic/fennic_directory.h"

int fennic_directory_find_ignoring_case(const kovra_wide_char_t *directory, size_t directory_length,
                                        const kovra_wide_char_t *name, size_t name_length,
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
    return fennic_internal_directory_find_ignoring_case(directory, directory_length, name,
                                                        name_length, entry, entry_size, error);
}
