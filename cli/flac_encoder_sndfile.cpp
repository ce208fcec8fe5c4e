// SPDX-License-Identifier: MIT
// The FLAC encoder over libsndfile: the only file of the tool that calls it.
#include "flac_encoder.h"

#include <sndfile.h>

#include <unistd.h>

#include <memory>
#include <vector>

namespace kovra_tool {

namespace {

struct SoundCloser {
    void operator()(SNDFILE *sound) const { sf_close(sound); }
};
using Sound = std::unique_ptr<SNDFILE, SoundCloser>;

} // namespace

bool flac_encoder_available() {
    return true;
}

std::optional<std::string> encode_flac(int wav_descriptor, int flac_descriptor) {
    if (lseek(wav_descriptor, 0, SEEK_SET) != 0) {
        return std::string("cannot read back the samples");
    }
    SF_INFO input_info{};
    const Sound input(sf_open_fd(wav_descriptor, SFM_READ, &input_info, SF_FALSE));
    if (!input) {
        return std::string("cannot read back the samples: ") + sf_strerror(nullptr);
    }
    SF_INFO output_info{};
    output_info.samplerate = input_info.samplerate;
    output_info.channels = input_info.channels;
    output_info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    const Sound output(sf_open_fd(flac_descriptor, SFM_WRITE, &output_info, SF_FALSE));
    if (!output) {
        return std::string("cannot write FLAC: ") + sf_strerror(nullptr);
    }
    std::vector<short> block(static_cast<size_t>(588 * 64 * input_info.channels));
    const sf_count_t frames = static_cast<sf_count_t>(block.size()) / input_info.channels;
    for (;;) {
        const sf_count_t count = sf_readf_short(input.get(), block.data(), frames);
        if (count < 0 || (count == 0 && sf_error(input.get()) != SF_ERR_NO_ERROR)) {
            return std::string("cannot read back the samples: ") + sf_strerror(input.get());
        }
        if (count == 0) break;
        if (sf_writef_short(output.get(), block.data(), count) != count) {
            return std::string("cannot write FLAC: ") + sf_strerror(output.get());
        }
    }
    return std::nullopt;
}

} // namespace kovra_tool
