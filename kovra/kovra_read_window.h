// SPDX-License-Identifier: MIT
// The read-ahead window of a handle: stored bytes of one data file that a
// sequential run of requests read ahead into the handle's scratch buffer, and
// where the last request left off, which tells a sequential run from reads at
// random places.
#pragma once

#include <cstdint>

struct kovra_read_window {
    const uint8_t *bytes;         // the bytes held, inside the scratch buffer, or null for none
    uint64_t start;               // data file position of bytes[0], the area offset included
    uint64_t size;                // bytes held
    int32_t data_file_index;      // data file the bytes come from
    uint8_t has_next;             // 1 when the last request succeeded and next is known
    int32_t next_data_file_index; // data file of the last request
    uint64_t next;                // data file position where a request continuing it starts
};

// Forgets the bytes held and the last request: the next request starts a run.
inline void kovra_read_window_forget(kovra_read_window *window) {
    *window = {};
}
