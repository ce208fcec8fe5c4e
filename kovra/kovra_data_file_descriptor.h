// SPDX-License-Identifier: MIT
// A data file descriptor: the name and type of one data file that the cue
// sheet names. Names are held as terminated UTF-16 strings; narrow names that
// enter or leave are converted through the library-wide codepage (0 = UTF-8,
// otherwise a byte stream in that codepage), read at the moment of each
// conversion. Sizes include the terminator (narrow in bytes, wide in
// characters); lengths exclude it.
#pragma once

#include <cstddef>
#include <cstdint>

#include <kovra/types.h>

#include "tesk/tesk_error.h"
#include "tesk/tesk_memory.h"

struct kovra_data_file_descriptor {
    kovra_wide_char_t *name; // terminated, or null when there is no name
    size_t name_size;        // characters of name with the terminator; 0 without a name
    uint8_t name_set;        // 1 once the caller has set the name through a data file object
    uint8_t type;            // KOVRA_FILE_TYPE_*
    kovra_wide_char_t *path; // where opening the data files looked for it, terminated; or null
    // Set for a WAVE data file when the data files are opened:
    uint64_t wave_data_offset; // first byte of the data chunk, where its sectors start
    uint64_t wave_data_size;   // bytes of the data chunk that the file holds
    uint8_t wave_cd_audio;     // 1 when its format is 16-bit stereo PCM at 44100 Hz
    // Set for a data file of encoded audio, which is read decoded:
    int32_t decoded_codec;    // KOVRA_DECODED_CODEC_*; 0 for a data file read as stored
    uint64_t decoded_samples; // the number of samples it decodes to
};

// Creates a descriptor without a name in *data_file_descriptor, which must hold null.
int kovra_data_file_descriptor_initialize(kovra_data_file_descriptor **data_file_descriptor,
                                          tesk_error **error);

// Frees the name and the descriptor and sets the pointer to null; null is
// accepted. Serves as the entry free function of the data file descriptors array.
int kovra_data_file_descriptor_free(kovra_data_file_descriptor **data_file_descriptor,
                                    tesk_error **error);

// Replaces the path at which opening the data files looked for the data file.
void kovra_data_file_descriptor_set_path(kovra_data_file_descriptor *data_file_descriptor,
                                         tesk_buffer<kovra_wide_char_t> path);

// The narrow size of the name, terminator included.
int kovra_data_file_descriptor_get_name_size(const kovra_data_file_descriptor *data_file_descriptor,
                                             size_t *name_size, tesk_error **error);

// Writes the narrow name, terminator included, into name (name_size bytes).
int kovra_data_file_descriptor_get_name(const kovra_data_file_descriptor *data_file_descriptor,
                                        char *name, size_t name_size, tesk_error **error);

// Sets the name from the first name_length bytes of name; the byte at
// name_length is never read, so name need not be terminated there. A failed
// set keeps the previous name.
int kovra_data_file_descriptor_set_name(kovra_data_file_descriptor *data_file_descriptor,
                                        const char *name, size_t name_length, tesk_error **error);

// name_size of the descriptor.
int kovra_data_file_descriptor_get_name_size_wide(
    const kovra_data_file_descriptor *data_file_descriptor, size_t *name_size, tesk_error **error);

// Writes the wide name, terminator included, into name (name_size characters).
int kovra_data_file_descriptor_get_name_wide(const kovra_data_file_descriptor *data_file_descriptor,
                                             kovra_wide_char_t *name, size_t name_size,
                                             tesk_error **error);

// Sets the name from the first name_length characters of name, which need not
// be terminated. A failed set keeps the previous name.
int kovra_data_file_descriptor_set_name_wide(kovra_data_file_descriptor *data_file_descriptor,
                                             const kovra_wide_char_t *name, size_t name_length,
                                             tesk_error **error);
