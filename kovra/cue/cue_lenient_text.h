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

// Rewrites the size bytes of text (a whole cue sheet: UTF-8 or a codepage,
// or UTF-16 with a byte order mark) into a new buffer in *rewritten, which
// must hold null: one statement a line in the exact form, followed by two
// zero bytes that *rewritten_size counts. The buffer is the caller's to free
// with tesk_memory_free. Returns 1, or -1 with the error set when the sheet
// cannot be read even leniently (the message names the line) or memory runs
// out.
int cue_lenient_text_rewrite(const uint8_t *text, size_t size, uint8_t **rewritten,
                             size_t *rewritten_size, const cue_lenient_warning_sink &sink,
                             tesk_error **error);
