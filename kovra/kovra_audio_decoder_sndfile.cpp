// SPDX-License-Identifier: MIT
// The audio decoder over libsndfile; the only file of the library that calls
// it. libsndfile reads the encoded file through its virtual IO callbacks,
// which go to the file IO handle, and delivers 16-bit samples in host order,
// written out here little-endian.
//
// The number of samples is the one libsndfile reports when it opens the
// file: the stream's own count for FLAC, AIFF and WAVE, the granule position
// of the last page for Ogg, and for MP3 the count of the encoder's gapless
// header (its delay and padding removed) or, without one, what the decoder
// estimates from the frames.
#include "kovra/kovra_audio_decoder.h"

#include <kovra/decoded.h>
#include <sndfile.h>

#include <algorithm>
#include <cstring>

#include "tesk/tesk_memory.h"
#include "vorrel/vorrel_file_io_handle.h"
#include "vorrel/vorrel_handle.h"

namespace {

constexpr int64_t bytes_per_sample = 4;     // two channels of 16 bits
constexpr int64_t samples_per_sector = 588; // 2352 bytes
constexpr sf_count_t scratch_samples = samples_per_sector * 16;

struct audio_decoder {
    vorrel_handle *file;                  // the encoded file, owned
    const char *format_name;              // the recognised format, for messages
    SNDFILE *sound;                       // the open decoder, or null when closed
    int codec;                            // KOVRA_DECODED_CODEC_*, once opened
    uint64_t number_of_samples;           // decoded samples, once opened
    uint8_t form_known;                   // codec and number_of_samples are set
    uint8_t seek_by_decoding;             // the decoder's own seek misses; decode up to the sample
    int64_t offset;                       // byte of the decoded stream where the next read starts
    int64_t decoder_sample;               // the sample where the decoder stands
    int16_t scratch[scratch_samples * 2]; // samples as decoded, in host order
};

const kovra_wide_char_t *file_name(const audio_decoder *decoder) {
    static constexpr kovra_wide_char_t unnamed[] = {0};
    const auto *file = static_cast<const vorrel_file_io_handle *>(decoder->file->io_handle);
    return file != nullptr && file->name != nullptr ? file->name : unnamed;
}

uint64_t decoded_size(const audio_decoder *decoder) {
    const uint64_t sectors =
        (decoder->number_of_samples + samples_per_sector - 1) / samples_per_sector;
    return sectors * samples_per_sector * bytes_per_sample;
}

// The virtual IO of libsndfile, over the file IO handle.
sf_count_t sound_get_length(void *user_data) {
    uint64_t size = 0;
    auto *decoder = static_cast<audio_decoder *>(user_data);
    if (vorrel_handle_get_size(decoder->file, &size, nullptr) != 1) return -1;
    return static_cast<sf_count_t>(size);
}

sf_count_t sound_seek(sf_count_t offset, int whence, void *user_data) {
    auto *decoder = static_cast<audio_decoder *>(user_data);
    return vorrel_handle_seek_offset(decoder->file, offset, whence, nullptr);
}

sf_count_t sound_read(void *buffer, sf_count_t count, void *user_data) {
    auto *decoder = static_cast<audio_decoder *>(user_data);
    const ssize_t result = vorrel_handle_read_buffer(decoder->file, static_cast<uint8_t *>(buffer),
                                                     static_cast<size_t>(count), nullptr);
    return result < 0 ? 0 : result;
}

sf_count_t sound_write(const void *, sf_count_t, void *) {
    return 0;
}

sf_count_t sound_tell(void *user_data) {
    return static_cast<audio_decoder *>(user_data)->file->current_offset;
}

SF_VIRTUAL_IO sound_io = {sound_get_length, sound_seek, sound_read, sound_write, sound_tell};

struct codec_name {
    int major;
    int sub; // 0: any
    int codec;
    const char *name;
};

constexpr codec_name codecs[] = {
    {SF_FORMAT_FLAC, 0, KOVRA_DECODED_CODEC_FLAC, "FLAC"},
    {SF_FORMAT_OGG, SF_FORMAT_VORBIS, KOVRA_DECODED_CODEC_VORBIS, "Ogg Vorbis"},
    {SF_FORMAT_OGG, SF_FORMAT_OPUS, KOVRA_DECODED_CODEC_OPUS, "Ogg Opus"},
    {SF_FORMAT_MPEG, 0, KOVRA_DECODED_CODEC_MP3, "MP3"},
    {SF_FORMAT_AIFF, 0, KOVRA_DECODED_CODEC_AIFF, "AIFF"},
    {SF_FORMAT_WAV, 0, KOVRA_DECODED_CODEC_WAVE, "WAVE"},
    {SF_FORMAT_WAVEX, 0, KOVRA_DECODED_CODEC_WAVE, "WAVE"},
};

// The sample widths other than 16 bits, which are not converted.
struct width_name {
    int sub;
    const char *name;
};

constexpr width_name other_widths[] = {
    {SF_FORMAT_PCM_S8, "8-bit"},
    {SF_FORMAT_PCM_U8, "8-bit"},
    {SF_FORMAT_PCM_24, "24-bit"},
    {SF_FORMAT_PCM_32, "32-bit"},
    {SF_FORMAT_FLOAT, "32-bit floating-point"},
    {SF_FORMAT_DOUBLE, "64-bit floating-point"},
};

// Checks the form libsndfile reports and records it.
int accept_form(audio_decoder *decoder, const SF_INFO &info, const char *function,
                tesk_error **error) {
    const int major = info.format & SF_FORMAT_TYPEMASK;
    const int sub = info.format & SF_FORMAT_SUBMASK;
    const codec_name *found = nullptr;
    for (const codec_name &candidate : codecs) {
        if (candidate.major == major && (candidate.sub == 0 || candidate.sub == sub)) {
            found = &candidate;
            break;
        }
    }
    if (found == nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_UNSUPPORTED_VALUE,
                                "%s: unsupported audio data file: %ls - libsndfile reads it as "
                                "format 0x%06x.",
                                function, file_name(decoder), info.format);
    }
    for (const width_name &width : other_widths) {
        if (width.sub == sub) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                    TESK_ARGUMENT_ERROR_UNSUPPORTED_VALUE,
                                    "%s: unsupported %s data file: %ls - its samples are %s; "
                                    "only 16-bit samples are read, without conversion.",
                                    function, found->name, file_name(decoder), width.name);
        }
    }
    if (info.channels != 2) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_UNSUPPORTED_VALUE,
                                "%s: unsupported %s data file: %ls - its channel count is %d; "
                                "only stereo is read, without conversion.",
                                function, found->name, file_name(decoder), info.channels);
    }
    if (info.samplerate != 44100) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_UNSUPPORTED_VALUE,
                                "%s: unsupported %s data file: %ls - its sample rate is %d Hz; "
                                "only 44100 Hz is read, without resampling.",
                                function, found->name, file_name(decoder), info.samplerate);
    }
    if (info.frames < 0) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_INPUT, TESK_INPUT_ERROR_INVALID_DATA,
                                "%s: %s data file: %ls has no known number of samples.", function,
                                found->name, file_name(decoder));
    }
    decoder->codec = found->codec;
    // libsndfile's Ogg Vorbis seek lands on other samples than those asked for.
    decoder->seek_by_decoding = major == SF_FORMAT_OGG ? 1 : 0;
    decoder->number_of_samples = static_cast<uint64_t>(info.frames);
    decoder->form_known = 1;
    return 1;
}

// Starts libsndfile at the first byte of the open file; the first start
// checks and records the form.
int start_decoding(audio_decoder *decoder, const char *function, tesk_error **error) {
    if (vorrel_handle_seek_offset(decoder->file, 0, SEEK_SET, error) == -1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_SEEK_FAILED,
                                "%s: unable to seek %s data file: %ls.", function,
                                decoder->format_name, file_name(decoder));
    }
    SF_INFO info{};
    decoder->sound = sf_open_virtual(&sound_io, SFM_READ, &info, decoder);
    if (decoder->sound == nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_INPUT, TESK_INPUT_ERROR_INVALID_DATA,
                                "%s: unable to decode %s data file: %ls - %s.", function,
                                decoder->format_name, file_name(decoder), sf_strerror(nullptr));
    }
    if (decoder->form_known == 0 && accept_form(decoder, info, function, error) != 1) {
        sf_close(decoder->sound);
        decoder->sound = nullptr;
        return -1;
    }
    // Lossy decoders deliver floating-point samples, which may overshoot.
    sf_command(decoder->sound, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    decoder->decoder_sample = 0;
    return 1;
}

int decoder_free(void **record, tesk_error **error) {
    static constexpr char function[] = "kovra_audio_decoder_free";
    if (record == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid audio decoder.", function);
    }
    auto *decoder = static_cast<audio_decoder *>(*record);
    if (decoder == nullptr) return 1;
    *record = nullptr;
    if (decoder->sound != nullptr) sf_close(decoder->sound);
    const int result = vorrel_handle_free(&decoder->file, error);
    tesk_memory_delete(decoder);
    return result;
}

int decoder_open(void *record, int access_flags, tesk_error **error) {
    static constexpr char function[] = "kovra_audio_decoder_open";
    auto *decoder = static_cast<audio_decoder *>(record);
    if (decoder == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid audio decoder.", function);
    }
    if ((access_flags & VORREL_ACCESS_FLAG_WRITE) != 0) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_UNSUPPORTED_VALUE,
                                "%s: write access is not supported.", function);
    }
    if (decoder->sound != nullptr) return 1;
    if (vorrel_handle_open(decoder->file, VORREL_ACCESS_FLAG_READ, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_OPEN_FAILED,
                                "%s: unable to open %s data file: %ls.", function,
                                decoder->format_name, file_name(decoder));
    }
    if (start_decoding(decoder, function, error) != 1) {
        vorrel_handle_close(decoder->file, nullptr);
        return -1;
    }
    return 1;
}

int decoder_close(void *record, tesk_error **error) {
    static constexpr char function[] = "kovra_audio_decoder_close";
    auto *decoder = static_cast<audio_decoder *>(record);
    if (decoder == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid audio decoder.", function);
    }
    if (decoder->sound == nullptr) return 0;
    sf_close(decoder->sound);
    decoder->sound = nullptr;
    if (vorrel_handle_close(decoder->file, error) != 0) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_CLOSE_FAILED,
                                "%s: unable to close %s data file: %ls.", function,
                                decoder->format_name, file_name(decoder));
    }
    return 0;
}

// The failure of a decoding that reached damage or an early end.
ssize_t decoding_failed(audio_decoder *decoder, int64_t sample, const char *function,
                        tesk_error **error) {
    return tesk_error_raise(
        error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_READ_FAILED,
        "%s: unable to decode %s data file: %ls at sector: %I64i - %s.", function,
        decoder->format_name, file_name(decoder), sample / samples_per_sector,
        sf_error(decoder->sound) != SF_ERR_NO_ERROR ? sf_strerror(decoder->sound)
                                                    : "the stream ends before its last sample");
}

// Brings the decoder to sample: its own seek, or a decoding from where it
// stands (from the start when the sample lies behind it).
int move_decoder(audio_decoder *decoder, int64_t sample, const char *function, tesk_error **error) {
    if (decoder->seek_by_decoding == 0) {
        if (sf_seek(decoder->sound, sample, SEEK_SET) != sample) {
            return static_cast<int>(decoding_failed(decoder, sample, function, error));
        }
        decoder->decoder_sample = sample;
        return 1;
    }
    if (sample < decoder->decoder_sample) {
        sf_close(decoder->sound);
        decoder->sound = nullptr;
        if (start_decoding(decoder, function, error) != 1) return -1;
    }
    while (decoder->decoder_sample < sample) {
        const sf_count_t decoded =
            sf_readf_short(decoder->sound, decoder->scratch,
                           std::min(scratch_samples, sample - decoder->decoder_sample));
        if (decoded <= 0) {
            return static_cast<int>(
                decoding_failed(decoder, decoder->decoder_sample, function, error));
        }
        decoder->decoder_sample += decoded;
    }
    return 1;
}

ssize_t decoder_read(void *record, uint8_t *buffer, size_t size, tesk_error **error) {
    static constexpr char function[] = "kovra_audio_decoder_read";
    auto *decoder = static_cast<audio_decoder *>(record);
    if (decoder == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid audio decoder.", function);
    }
    if (decoder->sound == nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_VALUE_MISSING,
                                "%s: invalid audio decoder - not open.", function);
    }
    if (buffer == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid buffer.", function);
    }
    const auto end = static_cast<int64_t>(decoded_size(decoder));
    const auto samples = static_cast<int64_t>(decoder->number_of_samples);
    if (decoder->offset >= end) return 0;
    const int64_t wanted = std::min(static_cast<int64_t>(size), end - decoder->offset);
    int64_t done = 0;
    while (done < wanted) {
        const int64_t sample = decoder->offset / bytes_per_sample;
        const int64_t skip = decoder->offset % bytes_per_sample;
        if (sample >= samples) {
            // The silence that fills the last sector.
            std::memset(buffer + done, 0, static_cast<size_t>(wanted - done));
            decoder->offset += wanted - done;
            done = wanted;
            break;
        }
        if (decoder->decoder_sample != sample &&
            move_decoder(decoder, sample, function, error) != 1) {
            return -1;
        }
        const int64_t count =
            std::min({scratch_samples, samples - sample,
                      (wanted - done + skip + bytes_per_sample - 1) / bytes_per_sample});
        const sf_count_t decoded = sf_readf_short(decoder->sound, decoder->scratch, count);
        if (decoded <= 0) return decoding_failed(decoder, sample, function, error);
        decoder->decoder_sample += decoded;
        const int64_t available = decoded * bytes_per_sample - skip;
        const int64_t copied = std::min(available, wanted - done);
        for (int64_t index = 0; index < copied; index++) {
            const int64_t byte = index + skip;
            const auto value = static_cast<uint16_t>(decoder->scratch[byte / 2]);
            buffer[done + index] = static_cast<uint8_t>(byte % 2 == 0 ? value : value >> 8);
        }
        done += copied;
        decoder->offset += copied;
    }
    return static_cast<ssize_t>(done);
}

int64_t decoder_seek_offset(void *record, int64_t offset, int whence, tesk_error **error) {
    static constexpr char function[] = "kovra_audio_decoder_seek_offset";
    auto *decoder = static_cast<audio_decoder *>(record);
    if (decoder == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid audio decoder.", function);
    }
    const auto end = static_cast<int64_t>(decoded_size(decoder));
    const int64_t base = whence == SEEK_CUR ? decoder->offset : whence == SEEK_END ? end : 0;
    if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_VALUE_OUT_OF_BOUNDS,
                                "%s: invalid offset value out of bounds.", function);
    }
    // The decoder itself seeks when the next read needs it.
    decoder->offset = base + offset;
    return decoder->offset;
}

int decoder_exists(void *record, tesk_error **error) {
    auto *decoder = static_cast<audio_decoder *>(record);
    if (decoder == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid audio decoder.",
                                           "kovra_audio_decoder_exists");
    }
    return decoder->file->exists(decoder->file->io_handle, error);
}

int decoder_is_open(void *record, tesk_error **error) {
    auto *decoder = static_cast<audio_decoder *>(record);
    if (decoder == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid audio decoder.",
                                           "kovra_audio_decoder_is_open");
    }
    return decoder->sound != nullptr ? 1 : 0;
}

int decoder_get_size(void *record, uint64_t *size, tesk_error **error) {
    static constexpr char function[] = "kovra_audio_decoder_get_size";
    auto *decoder = static_cast<audio_decoder *>(record);
    if (decoder == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid audio decoder.", function);
    }
    if (size == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid size.", function);
    }
    if (decoder->form_known == 0) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_VALUE_MISSING,
                                "%s: invalid audio decoder - never opened.", function);
    }
    *size = decoded_size(decoder);
    return 1;
}

} // namespace

int kovra_audio_decoder_initialize(vorrel_handle **handle, vorrel_handle **file,
                                   const char *format_name, tesk_error **error) {
    static constexpr char function[] = "kovra_audio_decoder_initialize";
    if (handle == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid handle.", function);
    }
    if (*handle != nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_VALUE_ALREADY_SET,
                                "%s: invalid handle value already set.", function);
    }
    if (file == nullptr || *file == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid file.", function);
    }
    tesk_owner<audio_decoder> decoder(tesk_memory_new<audio_decoder>());
    if (decoder == nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_MEMORY, TESK_MEMORY_ERROR_INSUFFICIENT,
                                "%s: unable to create audio decoder.", function);
    }
    decoder->format_name = format_name != nullptr ? format_name : "audio";
    if (vorrel_handle_initialize(handle, decoder.get(), decoder_free, nullptr, decoder_open,
                                 decoder_close, decoder_read, nullptr, decoder_seek_offset,
                                 decoder_exists, decoder_is_open, decoder_get_size,
                                 VORREL_FLAG_OWNS_IO_HANDLE, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_INITIALIZE_FAILED,
                                "%s: unable to create handle.", function);
    }
    decoder->file = *file;
    *file = nullptr;
    decoder.release();
    return 1;
}

int kovra_audio_decoder_get_form(vorrel_handle *handle, int *codec, uint64_t *number_of_samples,
                                 tesk_error **error) {
    static constexpr char function[] = "kovra_audio_decoder_get_form";
    if (handle == nullptr || handle->io_handle == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid handle.", function);
    }
    if (codec == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid codec.", function);
    }
    if (number_of_samples == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid number of samples.", function);
    }
    const auto *decoder = static_cast<const audio_decoder *>(handle->io_handle);
    if (decoder->form_known == 0) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_VALUE_MISSING,
                                "%s: invalid audio decoder - never opened.", function);
    }
    *codec = decoder->codec;
    *number_of_samples = decoder->number_of_samples;
    return 1;
}
