// SPDX-License-Identifier: MIT
// The notice of a recovered read on the notify stream.
#include "kovra/kovra_handle_recovered_read.h"

#include <cinttypes>
#include <cstdio>

#include "wisket/wisket_notify.h"

void kovra_handle_notify_recovered_read(int32_t data_file_index, uint64_t offset, uint64_t size,
                                        const char *function) {
    FILE *stream = wisket_stream_get();
    if (stream == nullptr) return;
    std::fprintf(stream,
                 "%s: recovered read of data file: %" PRId32 " at offset: %" PRIu64
                 ": a read of %" PRIu64 " bytes failed, the request read alone.\n",
                 function, data_file_index, offset, size);
    std::fflush(stream);
}
