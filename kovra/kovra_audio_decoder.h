// SPDX-License-Identifier: MIT
// The audio decoder: an IO handle kind whose bytes are the decoded samples of
// an encoded audio file, 16-bit little-endian stereo at 44100 Hz, as many as
// the file holds, followed by silence up to a whole sector of 2352 bytes. It
// reads the encoded file through a file IO handle of its own, so that the
// data file pool opens, closes and reopens it within its limit like any data
// file; a seek costs the decoder's own seek, not a decoding from the start.
// Files of another sample rate, channel count or sample width are refused
// when opened; a stream damaged part-way fails the read that reaches the
// damage, naming the file and the sector.
//
// There are two backends: one over libsndfile and one for builds without it,
// which refuses every file.
#pragma once

#include <cstdint>

#include "tesk/tesk_error.h"

struct vorrel_handle;

// Creates in *handle (which must hold null) a closed IO handle that decodes
// *file, a named file IO handle. On success the new handle owns the file and
// *file is null; on failure *file is left to the caller. format_name names the
// recognised format for messages.
int kovra_audio_decoder_initialize(vorrel_handle **handle, vorrel_handle **file,
                                   const char *format_name, tesk_error **error);

// The codec (KOVRA_DECODED_CODEC_*) and the number of decoded samples of an
// IO handle made by kovra_audio_decoder_initialize and opened once.
int kovra_audio_decoder_get_form(vorrel_handle *handle, int *codec, uint64_t *number_of_samples,
                                 tesk_error **error);
