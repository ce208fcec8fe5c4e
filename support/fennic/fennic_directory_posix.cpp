// SPDX-License-Identifier: MIT
// Looking up a name without regard to case on POSIX hosts, through
// opendir(3) and readdir(3). Only POSIX code belongs in this file.
#include "fennic/fennic_directory.h"

#include <dirent.h>

#include "fennic/fennic_system_name.h"
#include "tesk/tesk_memory.h"

namespace {

// The lower-case form of a UTF-16 unit in the scripts whose letters change
// case within one unit: Latin, Greek and Cyrillic.
constexpr kovra_wide_char_t folded(kovra_wide_char_t unit) {
    const auto value = static_cast<uint32_t>(unit);
    const auto offset = [value](uint32_t by) { return static_cast<kovra_wide_char_t>(value + by); };
    if (value >= 'A' && value <= 'Z') return offset(0x20);
    if (value >= 0xC0 && value <= 0xDE && value != 0xD7) return offset(0x20);
    if (value >= 0x100 && value <= 0x17F && value % 2 == 0 && value != 0x130 && value != 0x138) {
        return offset(1);
    }
    if (value >= 0x391 && value <= 0x3AB && value != 0x3A2) return offset(0x20);
    if (value >= 0x410 && value <= 0x42F) return offset(0x20);
    if (value >= 0x400 && value <= 0x40F) return offset(0x50);
    return unit;
}

bool equal_ignoring_case(const kovra_wide_char_t *first, size_t first_length,
                         const kovra_wide_char_t *second, size_t second_length) {
    if (first_length != second_length) return false;
    for (size_t index = 0; index < first_length; index++) {
        if (folded(first[index]) != folded(second[index])) return false;
    }
    return true;
}

struct directory_closer {
    DIR *directory = nullptr;
    ~directory_closer() {
        if (directory != nullptr) closedir(directory);
    }
};

} // namespace

int fennic_internal_directory_find_ignoring_case(const kovra_wide_char_t *directory,
                                                 size_t directory_length,
                                                 const kovra_wide_char_t *name, size_t name_length,
                                                 kovra_wide_char_t **entry, size_t *entry_size,
                                                 tesk_error **error) {
    static constexpr char function[] = "fennic_internal_directory_find_ignoring_case";
    char *path = nullptr;
    if (directory_length > 0 &&
        fennic_system_name_from_wide(directory, directory_length, &path, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_SET_FAILED,
                                "%s: unable to create directory name.", function);
    }
    const tesk_buffer<char> path_owner(path);
    directory_closer opened{opendir(path == nullptr ? "." : path)};
    if (opened.directory == nullptr) return 0;
    while (const dirent *found = readdir(opened.directory)) {
        size_t length = 0;
        while (found->d_name[length] != 0)
            length++;
        kovra_wide_char_t *wide = nullptr;
        size_t wide_size = 0;
        // A name that is not UTF-8 cannot be the name sought; memory running
        // out is a failure of the search.
        tesk_error *conversion = nullptr;
        if (fennic_system_name_to_wide(found->d_name, length, &wide, &wide_size, &conversion) !=
            1) {
            const bool out_of_memory =
                conversion == nullptr || conversion->domain == TESK_ERROR_DOMAIN_MEMORY;
            tesk_error_free(&conversion);
            if (!out_of_memory) continue;
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_MEMORY, TESK_MEMORY_ERROR_INSUFFICIENT,
                                    "%s: unable to create entry name.", function);
        }
        tesk_buffer<kovra_wide_char_t> wide_owner(wide);
        if (equal_ignoring_case(wide, wide_size - 1, name, name_length)) {
            *entry = wide_owner.release();
            *entry_size = wide_size;
            return 1;
        }
    }
    return 0;
}
