// SPDX-License-Identifier: MIT
// What a data file holds, told from its first bytes: sectors to read as
// stored, audio to decode, or audio of a format without a decoder.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tesk/tesk_error.h"

enum class kovra_audio_format_kind : uint8_t {
    stored,  // sectors as the design reads them (BIN, PCM WAVE, anything else)
    decoded, // audio that the decoder turns into samples
    refused  // audio of a format that no decoder reads
};

struct kovra_audio_format {
    kovra_audio_format_kind kind;
    const char *name; // the format's name for messages; null for stored
};

// The bytes a recognition looks at: the start of the file.
inline constexpr size_t kovra_audio_format_head_size = 64;

// Recognises the format from head (the first head_size bytes of the file) and
// the FILE type keyword (KOVRA_FILE_TYPE_*). Formats with a signature count
// whatever the keyword says; a bare MPEG frame header, which the samples of a
// BINARY or MOTOROLA data file may hold by chance, counts only under another
// keyword.
kovra_audio_format kovra_audio_format_recognise(const uint8_t *head, size_t head_size,
                                                uint8_t file_type);

struct vorrel_handle;

// Recognises the format of the closed file IO handle file: opens it, reads
// its first bytes and closes it again at offset 0. Returns 1 or -1.
int kovra_audio_format_of_file(vorrel_handle *file, uint8_t file_type, kovra_audio_format *format,
                               tesk_error **error);
