// SPDX-License-Identifier: MIT
// A build of the tool without libsndfile writes no FLAC files.
#include "flac_encoder.h"

namespace kovra_tool {

bool flac_encoder_available() {
    return false;
}

std::optional<std::string> encode_flac(int, int, const std::vector<VorbisComment> &) {
    return std::string(
        "this build of kovra writes no FLAC files (it was built without libsndfile)");
}

} // namespace kovra_tool
