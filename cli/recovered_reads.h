// SPDX-License-Identifier: MIT
// Reads that failed and then succeeded when read again sector by sector: the
// output is right, but the medium or the disk may be failing. Counted for
// the run and said once, at its end.
#pragma once

#include <cstdint>
#include <string>

namespace kovra_tool {

// Notes that the size bytes at offset of the disc stream failed to read as
// one block and read whole sector by sector.
void note_recovered_read(uint64_t offset, uint64_t size);

// The reads noted so far.
uint64_t recovered_reads();

// The warning about reads recovered, the first at offset first of the disc
// stream.
std::string recovered_reads_warning(uint64_t reads, uint64_t first);

// "kovra: warning: ..." about the reads noted, once, unless --quiet; nothing
// when there were none.
void warn_about_recovered_reads();

} // namespace kovra_tool
