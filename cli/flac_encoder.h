// SPDX-License-Identifier: MIT
// FLAC files of audio tracks for extract --flac, written with libsndfile. A
// build without libsndfile has no encoder (flac_encoder_available is false).
#pragma once

#include <optional>
#include <string>

namespace kovra_tool {

// Whether this build can write FLAC files.
bool flac_encoder_available();

// Writes the samples of the WAV file open on wav_descriptor (read from its
// start) as a FLAC file of 16-bit stereo at 44100 Hz to flac_descriptor;
// what went wrong, or nothing.
std::optional<std::string> encode_flac(int wav_descriptor, int flac_descriptor);

} // namespace kovra_tool
