// SPDX-License-Identifier: MIT
// The count of recovered reads and its warning.
#include "recovered_reads.h"

#include <string>

#include "message.h"

namespace kovra_tool {

namespace {

uint64_t count = 0;
uint64_t first_offset = 0;
bool warned = false;

} // namespace

void note_recovered_read(uint64_t offset, uint64_t) {
    if (count++ == 0) {
        first_offset = offset;
    }
}

uint64_t recovered_reads() {
    return count;
}

void warn_about_recovered_reads() {
    if (count == 0 || warned) {
        return;
    }
    warned = true;
    print_warnings({std::to_string(count) + (count == 1 ? " read" : " reads") +
                    " failed and then succeeded when read again sector by sector (the first at "
                    "offset " +
                    std::to_string(first_offset) +
                    "); the output is complete, but the medium or the disk may be failing"});
}

} // namespace kovra_tool
