// SPDX-License-Identifier: MIT
// The lenient reading of a cue sheet: turns the text that rippers, dumpers
// and burners write into the exact form that the cue sheet grammar reads,
// reporting every assumption it makes as a warning that names its line.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tesk/tesk_error.h"

// Receives one warning: the 1-based line of the sheet it concerns (0 for the
// whole sheet) and its text, valid only during the call.
struct cue_lenient_warning_sink {
    void (*warn)(void *context, int32_t line, const char *text);
    void *context;
};

// A sheet rewritten in the exact form, and what the text cannot say of it.
struct cue_lenient_text {
    uint8_t *text;               // one statement a line, then two zero bytes
    size_t size;                 // of text, the two zero bytes counted
    uint64_t *data_file_gaps;    // per FILE statement of text, the sectors before its data
                                 // file that no data file stores; null when there are none
    size_t number_of_data_files; // entries of data_file_gaps
};

// Rewrites the size bytes of text (a whole cue sheet: UTF-8 or a codepage,
// or UTF-16 with a byte order mark) into *rewritten, which must hold nulls:
// its text and data file gaps are the caller's to free with
// tesk_memory_free. Returns 1, or -1 with the error set when the sheet
// cannot be read even leniently (the message names the line) or memory runs
// out.
int cue_lenient_text_rewrite(const uint8_t *text, size_t size, cue_lenient_text *rewritten,
                             const cue_lenient_warning_sink &sink, tesk_error **error);
