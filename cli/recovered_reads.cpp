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

std::string recovered_reads_warning(uint64_t reads, uint64_t first) {
    return std::to_string(reads) + (reads == 1 ? " read" : " reads") +
           " failed and then succeeded when read again sector by sector (the first at offset " +
           std::to_string(first) +
           "); the output is complete, but the medium or the disk may be failing";
}

void warn_about_recovered_reads() {
    if (count == 0 || warned) {
        return;
    }
    warned = true;
    print_warnings({recovered_reads_warning(count, first_offset)});
}

} // namespace kovra_tool
