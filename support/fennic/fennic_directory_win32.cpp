// SPDX-License-Identifier: MIT
// Looking up a name without regard to case on Windows, whose file systems
// compare names so already: an open by the name finds the entry if there is
// one. Only Windows code belongs in this file.
#include "fennic/fennic_directory.h"

int fennic_internal_directory_find_ignoring_case(const kovra_wide_char_t *, size_t,
                                                 const kovra_wide_char_t *, size_t,
                                                 kovra_wide_char_t **, size_t *, tesk_error **) {
    return 0;
}
