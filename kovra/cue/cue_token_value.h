// SPDX-License-Identifier: MIT
// The value of a scanned token: where its text lies in the cue sheet buffer.
// Nothing is copied; the value stays usable for as long as the buffer lives.
#pragma once

#include <cstddef>

struct cue_token_value {
    char *data;    // first byte of the text inside the cue sheet buffer, or null
    size_t length; // number of bytes; the byte after the last one is not a terminator
};
