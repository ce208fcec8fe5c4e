/* SPDX-License-Identifier: MIT */
/* Data files of compressed or encoded audio (FLAC, MP3, Ogg Vorbis, AIFF,
 * WAVE in an encoding other than PCM) are recognised by their content,
 * whatever the FILE type keyword says, and decoded: the disc's sectors are
 * then their samples as 16-bit little-endian stereo at 44100 Hz, 2352 bytes
 * (588 samples) a sector, the last sector padded with silence. Data files of
 * another sample rate, channel count or sample width are refused, as are
 * formats without a decoder (APE, WavPack, TAK) and, in a build without
 * libsndfile, every such data file. This holds for the data files that
 * kovra_handle_open_data_files opens; the IO handles of a caller's pool
 * (kovra_handle_open_data_files_file_io_pool) are read as they deliver.
 *
 * The function takes an error out-parameter last (may be null); on error
 * *error receives a backtrace that the caller frees with kovra_error_free. */
#ifndef KOVRA_DECODED_H
#define KOVRA_DECODED_H

#include <stdint.h>

#include <kovra/extern.h>
#include <kovra/types.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The codec of a decoded data file. */
enum KOVRA_DECODED_CODECS {
    KOVRA_DECODED_CODEC_FLAC = 1,
    KOVRA_DECODED_CODEC_VORBIS = 2, /* Ogg Vorbis */
    KOVRA_DECODED_CODEC_OPUS = 3,   /* Ogg Opus */
    KOVRA_DECODED_CODEC_MP3 = 4,    /* MPEG audio, layers I to III */
    KOVRA_DECODED_CODEC_AIFF = 5,   /* AIFF or AIFF-C */
    KOVRA_DECODED_CODEC_WAVE = 6    /* WAVE in an encoding other than PCM */
};

/* How data file data_file_index is read: decoded, or as stored.
 * @param handle the handle, with its data files open
 * @param data_file_index the data file, counted from 0
 * @param codec receives the codec (KOVRA_DECODED_CODEC_*) of a decoded data
 *        file, 0 for one read as stored
 * @param number_of_samples receives the number of decoded samples (one
 *        sample holds both channels; 588 make a sector), 0 for one read as
 *        stored
 * @param error receives the error on failure (may be null)
 * @return 1 when the data file is decoded, 0 when it is read as stored, -1
 *         on error (data files not open, no such data file). */
KOVRA_EXTERN int kovra_handle_get_data_file_decoding(kovra_handle_t *handle,
                                                     int32_t data_file_index, int *codec,
                                                     uint64_t *number_of_samples,
                                                     kovra_error_t **error);

#ifdef __cplusplus
}
#endif

#endif
