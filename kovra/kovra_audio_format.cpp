// SPDX-License-Identifier: MIT
// Recognising audio data files by their first bytes.
//
// Signatures: "fLaC" (FLAC), "OggS" (an Ogg stream: Vorbis, Opus or FLAC),
// "ID3" (an ID3v2 tag, which precedes MP3 and some FLAC streams), "FORM" with
// "AIFF" or "AIFC" at byte 8, "RIFF" with "WAVE" at byte 8 (decoded only when
// its "fmt " chunk, which writers put first, names an encoding other than
// PCM: PCM WAVE is read as stored), "MAC " (APE), "wvpk" (WavPack) and "tBaK"
// (TAK). An MPEG audio frame header is 11 set bits, then a version other than
// the reserved one, a layer other than the reserved one, a bitrate index other
// than 15 (none) and 0 (free) and a sample rate index other than 3.
#include "kovra/kovra_audio_format.h"

#include <kovra/definitions.h>

#include <cstdio>
#include <cstring>

#include "vorrel/vorrel_handle.h"

namespace {

bool starts_with(const uint8_t *head, size_t head_size, size_t offset, const char *signature) {
    const size_t length = std::strlen(signature);
    return head_size >= offset + length && std::memcmp(head + offset, signature, length) == 0;
}

bool mpeg_frame_header(const uint8_t *head, size_t head_size) {
    if (head_size < 4 || head[0] != 0xFF || (head[1] & 0xE0) != 0xE0) return false;
    const unsigned version = (head[1] >> 3) & 3;
    const unsigned layer = (head[1] >> 1) & 3;
    const unsigned bitrate = head[2] >> 4;
    const unsigned rate = (head[2] >> 2) & 3;
    return version != 1 && layer != 0 && bitrate != 0 && bitrate != 15 && rate != 3;
}

// PCM (1) and the extensible form (0xFFFE, whose sub-format is PCM in nearly
// every file) stay on the stored path.
bool wave_encoded(const uint8_t *head, size_t head_size) {
    if (!starts_with(head, head_size, 12, "fmt ") || head_size < 22) return false;
    const unsigned tag = static_cast<unsigned>(head[20] | head[21] << 8);
    return tag != 1 && tag != 0xFFFE;
}

struct signature {
    const char *bytes;
    size_t offset;
    const char *second; // a second signature at byte 8, or null
    kovra_audio_format format;
};

constexpr signature signatures[] = {
    {"fLaC", 0, nullptr, {kovra_audio_format_kind::decoded, "FLAC"}},
    {"OggS", 0, nullptr, {kovra_audio_format_kind::decoded, "Ogg"}},
    {"ID3", 0, nullptr, {kovra_audio_format_kind::decoded, "MP3"}},
    {"FORM", 0, "AIFF", {kovra_audio_format_kind::decoded, "AIFF"}},
    {"FORM", 0, "AIFC", {kovra_audio_format_kind::decoded, "AIFF-C"}},
    {"MAC ", 0, nullptr, {kovra_audio_format_kind::refused, "APE"}},
    {"wvpk", 0, nullptr, {kovra_audio_format_kind::refused, "WavPack"}},
    {"tBaK", 0, nullptr, {kovra_audio_format_kind::refused, "TAK"}},
};

} // namespace

kovra_audio_format kovra_audio_format_recognise(const uint8_t *head, size_t head_size,
                                                uint8_t file_type) {
    for (const signature &candidate : signatures) {
        if (starts_with(head, head_size, candidate.offset, candidate.bytes) &&
            (candidate.second == nullptr || starts_with(head, head_size, 8, candidate.second))) {
            return candidate.format;
        }
    }
    if (starts_with(head, head_size, 0, "RIFF") && starts_with(head, head_size, 8, "WAVE") &&
        wave_encoded(head, head_size)) {
        return {kovra_audio_format_kind::decoded, "WAVE"};
    }
    if (file_type != KOVRA_FILE_TYPE_BINARY && file_type != KOVRA_FILE_TYPE_MOTOROLA &&
        mpeg_frame_header(head, head_size)) {
        return {kovra_audio_format_kind::decoded, "MP3"};
    }
    return {kovra_audio_format_kind::stored, nullptr};
}

int kovra_audio_format_of_file(vorrel_handle *file, uint8_t file_type, kovra_audio_format *format,
                               tesk_error **error) {
    static constexpr char function[] = "kovra_audio_format_of_file";
    if (file == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid file.", function);
    }
    if (format == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid format.", function);
    }
    *format = {kovra_audio_format_kind::stored, nullptr};
    if (vorrel_handle_open(file, VORREL_ACCESS_FLAG_READ, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_OPEN_FAILED,
                                "%s: unable to open the file.", function);
    }
    uint8_t head[kovra_audio_format_head_size];
    const ssize_t count = vorrel_handle_read_buffer(file, head, sizeof(head), error);
    const bool rewound = count >= 0 && vorrel_handle_seek_offset(file, 0, SEEK_SET, error) == 0;
    const int closed = vorrel_handle_close(file, error);
    if (!rewound || closed != 0) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_READ_FAILED,
                                "%s: unable to read the start of the file.", function);
    }
    *format = kovra_audio_format_recognise(head, static_cast<size_t>(count), file_type);
    return 1;
}
