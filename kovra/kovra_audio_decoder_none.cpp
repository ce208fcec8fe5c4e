// SPDX-License-Identifier: MIT
// The audio decoder of a build without libsndfile: every encoded audio data
// file is refused, saying why.
#include "kovra/kovra_audio_decoder.h"

int kovra_audio_decoder_initialize(vorrel_handle **handle, vorrel_handle **file,
                                   const char *format_name, tesk_error **error) {
    static constexpr char function[] = "kovra_audio_decoder_initialize";
    if (handle == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid handle.", function);
    }
    if (file == nullptr || *file == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid file.", function);
    }
    return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                            TESK_ARGUMENT_ERROR_UNSUPPORTED_VALUE,
                            "%s: unsupported %s data file - this build of kovra decodes no "
                            "compressed audio (it was built without libsndfile).",
                            function, format_name != nullptr ? format_name : "audio");
}

int kovra_audio_decoder_get_form(vorrel_handle *handle, int *, uint64_t *, tesk_error **error) {
    static constexpr char function[] = "kovra_audio_decoder_get_form";
    if (handle == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid handle.", function);
    }
    return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_UNSUPPORTED_VALUE,
                            "%s: this build of kovra has no audio decoder.", function);
}
