// SPDX-License-Identifier: MIT
// Audio tracks as PCM samples: 16-bit little-endian stereo at 44100 Hz, the
// form in which BINARY data files and the data chunk of 16-bit stereo WAVE
// files store them, and in which decoded data files deliver them. MOTOROLA
// data files store each sample big-endian, so its two bytes are swapped on
// the way. AIFF and MP3 data files that were not decoded are refused.
#include <kovra/definitions.h>
#include <kovra/raw.h>

#include <utility>

#include "kovra/kovra_data_file_area.h"
#include "kovra/kovra_data_file_descriptor.h"
#include "kovra/kovra_handle.h"
#include "kovra/kovra_raw_read.h"
#include "kovra/kovra_track_value.h"

namespace {

// The data file of track as far as its samples are concerned: whether they
// are swapped, or an error when they cannot be delivered.
int sample_order(kovra_handle *handle, const kovra_track_value *track, bool *swapped,
                 const char *function, tesk_error **error) {
    kovra_data_file_descriptor *descriptor = nullptr;
    const int found = kovra_handle_find_data_file_descriptor(handle, track->data_file_index,
                                                             &descriptor, function, error);
    if (found == -1) return -1;
    if (found == 0) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_VALUE_MISSING,
                                "%s: missing data file descriptor: %d.", function,
                                track->data_file_index);
    }
    // Decoded samples are little-endian whatever the keyword says.
    if (descriptor->decoded_codec != 0) {
        *swapped = false;
        return 1;
    }
    switch (descriptor->type) {
    case KOVRA_FILE_TYPE_BINARY:
        *swapped = false;
        return 1;
    case KOVRA_FILE_TYPE_MOTOROLA:
        *swapped = true;
        return 1;
    case KOVRA_FILE_TYPE_WAVE:
        if (descriptor->wave_cd_audio == 0) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_INPUT, TESK_INPUT_ERROR_INVALID_DATA,
                                    "%s: unsupported WAVE data file: %d - its samples are not "
                                    "16-bit stereo PCM at 44100 Hz.",
                                    function, track->data_file_index);
        }
        *swapped = false;
        return 1;
    case KOVRA_FILE_TYPE_AIFF:
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_UNSUPPORTED_VALUE,
                                "%s: unsupported data file type: AIFF.", function);
    case KOVRA_FILE_TYPE_MP3:
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_UNSUPPORTED_VALUE,
                                "%s: unsupported data file type: MP3.", function);
    default:
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_UNSUPPORTED_VALUE,
                                "%s: unsupported data file type: %d.", function,
                                static_cast<int32_t>(descriptor->type));
    }
}

} // namespace

int64_t kovra_handle_read_stored_track_samples(kovra_handle *handle, const kovra_track_value *track,
                                               uint64_t sector_index, void *buffer,
                                               uint64_t buffer_size, const char *function,
                                               tesk_error **error) {
    if (track->type != KOVRA_TRACK_TYPE_AUDIO) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_UNSUPPORTED_VALUE,
                                "%s: unsupported track type.", function);
    }
    bool swapped = false;
    if (sample_order(handle, track, &swapped, function, error) != 1 ||
        kovra_handle_check_track_buffer(track, buffer, buffer_size, function, error) != 1) {
        return -1;
    }
    auto *bytes = static_cast<uint8_t *>(buffer);
    const int64_t count = kovra_handle_read_stored_track_sectors(handle, track, sector_index, bytes,
                                                                 buffer_size, function, error);
    if (count > 0 && swapped) {
        for (int64_t index = 0; index < count; index += 2) {
            std::swap(bytes[index], bytes[index + 1]);
        }
    }
    return count;
}

int64_t kovra_handle_read_track_samples(kovra_handle_t *handle, int32_t track_index,
                                        uint64_t sector_index, void *buffer, uint64_t buffer_size,
                                        kovra_error_t **error_out) {
    static constexpr char function[] = "kovra_handle_read_track_samples";
    tesk_error **error = tesk_error_unwrap(error_out);
    kovra_track_value *track = nullptr;
    if (kovra_handle_check_track_read(handle, track_index, &track, function, error) != 1) {
        return -1;
    }
    return kovra_handle_read_stored_track_samples(handle, track, sector_index, buffer, buffer_size,
                                                  function, error);
}
