// SPDX-License-Identifier: MIT
// FLAC files of audio tracks for extract --flac, written with libsndfile and
// tagged through libFLAC's metadata interface. A build without libsndfile
// has no encoder (flac_encoder_available is false).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "track_tags.h"

namespace kovra_tool {

// Whether this build can write FLAC files.
bool flac_encoder_available();

// Writes the samples of the WAV file open on wav_descriptor (read from its
// start) as a FLAC file of 16-bit stereo at 44100 Hz to flac_descriptor,
// with comments as its Vorbis comments (a file without any is the encoder's
// own, untagged); what went wrong, or nothing.
std::optional<std::string> encode_flac(int wav_descriptor, int flac_descriptor,
                                       const std::vector<VorbisComment> &comments);

} // namespace kovra_tool
