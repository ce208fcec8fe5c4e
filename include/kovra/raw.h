// SPDX-License-Identifier: MIT
/* Beyond the 2048-byte disc stream: a track's sectors as its data file stores
 * them, audio tracks as PCM samples, where a data file keeps its sectors, and
 * the check of one raw sector's framing and error codes.
 *
 * Tracks are counted from 0 as in kovra_handle_get_track; a sector index
 * counts the track's stored sectors from its first one (0) to its number of
 * sectors minus 1. The reads need the data files open
 * (kovra_handle_open_data_files or kovra_handle_open_data_files_file_io_pool)
 * and go through the same pool, and so the same limit of open data files, as
 * the disc stream; they leave the stream's offset where it is.
 *
 * Every function takes an error out-parameter last (may be null); on error
 * *error receives a backtrace that the caller frees with kovra_error_free. */
#ifndef KOVRA_RAW_H
#define KOVRA_RAW_H

#include <stddef.h>
#include <stdint.h>

#include <kovra/extern.h>
#include <kovra/types.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The size of one stored sector of track track_index: 2352 for AUDIO,
 * MODE1/2352, MODE2/2352 and CDI/2352, 2336 for MODE2/2336 and CDI/2336, 2448
 * for CDG, 2324 for MODE2/2324, 2048 for MODE1/2048 and MODE2/2048.
 * @param handle the handle
 * @param track_index the track, counted from 0
 * @param bytes_per_sector receives the size in bytes
 * @param error receives the error on failure (may be null)
 * @return 1, or -1 on error (no such track, or a track of undefined type). */
KOVRA_EXTERN int kovra_handle_get_track_bytes_per_sector(kovra_handle_t *handle,
                                                         int32_t track_index,
                                                         uint32_t *bytes_per_sector,
                                                         kovra_error_t **error);

/* Reads stored sectors of track track_index, from sector_index on, as the data
 * file holds them: as many whole sectors as fit in buffer_size bytes, up to
 * the end of the track. Nothing is checked or converted, so a damaged sector
 * reads as it is; a track of any type with a stored size can be read.
 * buffer_size must hold at least one stored sector.
 * @param handle the handle, with its data files open
 * @param track_index the track, counted from 0
 * @param sector_index the first sector to read, counted in the track
 * @param buffer receives the stored sectors
 * @param buffer_size the size of buffer in bytes
 * @param error receives the error on failure (may be null)
 * @return the number of bytes read, a multiple of the stored sector size; 0
 * when sector_index is at or beyond the end of the track; -1 on error (also
 * when the data file ends inside the sectors asked for). */
KOVRA_EXTERN int64_t kovra_handle_read_track_sectors(kovra_handle_t *handle, int32_t track_index,
                                                     uint64_t sector_index, void *buffer,
                                                     uint64_t buffer_size, kovra_error_t **error);

/* Reads sectors of the AUDIO track track_index as in
 * kovra_handle_read_track_sectors, delivered as 16-bit little-endian stereo
 * PCM samples at 44100 Hz, 2352 bytes (588 samples per channel) per sector:
 * from a BINARY data file as stored, from a MOTOROLA data file with the two
 * bytes of every sample swapped, from a WAVE data file as its data chunk holds
 * them (which must be 16-bit stereo PCM at 44100 Hz). Tracks of other types
 * and AIFF, MP3 or undefined data files are refused.
 * @param handle the handle, with its data files open
 * @param track_index the AUDIO track, counted from 0
 * @param sector_index the first sector to read, counted in the track
 * @param buffer receives the samples
 * @param buffer_size the size of buffer in bytes, at least 2352
 * @param error receives the error on failure (may be null)
 * @return the number of bytes delivered, a multiple of 2352; 0 when
 * sector_index is at or beyond the end of the track; -1 on error. */
KOVRA_EXTERN int64_t kovra_handle_read_track_samples(kovra_handle_t *handle, int32_t track_index,
                                                     uint64_t sector_index, void *buffer,
                                                     uint64_t buffer_size, kovra_error_t **error);

/* Where data file data_file_index keeps its sectors: size bytes from byte
 * offset. For a WAVE data file that is its RIFF data chunk, whose first byte
 * is where sector positions in the data file count from (for the disc stream
 * too); for every other type the whole file (offset 0). A data chunk that
 * claims more bytes than the file holds ends with the file.
 * @param handle the handle, with its data files open
 * @param data_file_index the data file, counted from 0
 * @param offset receives the byte offset of the area in the file
 * @param size receives the size of the area in bytes
 * @param error receives the error on failure (may be null)
 * @return 1, or -1 on error (data files not open, no such data file). */
KOVRA_EXTERN int kovra_handle_get_data_file_area(kovra_handle_t *handle, int32_t data_file_index,
                                                 uint64_t *offset, uint64_t *size,
                                                 kovra_error_t **error);

/* The checks of kovra_sector_check, in the order in which they are made; a
 * sector that fails is reported with the first check that it fails. */
enum KOVRA_SECTOR_CHECKS {
    KOVRA_SECTOR_CHECK_PASSED = 0, /* every check passed */
    KOVRA_SECTOR_CHECK_SYNC = 1,   /* the 12-byte synchronisation pattern */
    KOVRA_SECTOR_CHECK_HEADER = 2, /* the header: a BCD address and the track's mode */
    KOVRA_SECTOR_CHECK_SUB_HEADER =
        3,                        /* mode 2: the sub-header equals its copy, channel below 32 */
    KOVRA_SECTOR_CHECK_EDC = 4,   /* the error detection code */
    KOVRA_SECTOR_CHECK_ECC_P = 5, /* mode 1: the P parity of the error correction code */
    KOVRA_SECTOR_CHECK_ECC_Q = 6  /* mode 1: the Q parity of the error correction code */
};

/* Checks one raw sector of a track of type track_type:
 *   KOVRA_TRACK_TYPE_MODE1_2352 (2352 bytes): sync pattern, header (BCD
 *     address, mode 1), EDC over bytes 0-2063, then the P and Q parity over
 *     bytes 12-2247;
 *   KOVRA_TRACK_TYPE_MODE2_2352 and KOVRA_TRACK_TYPE_CDI_2352 (2352 bytes):
 *     sync pattern, header (BCD address, mode 2), sub-header, then the EDC of
 *     form 1 (over the sub-header and 2048 bytes of user data) or form 2 (over
 *     the sub-header and 2324 bytes of user data), as the sub-header's submode
 *     says; a form 2 sector whose EDC is 0 has none and passes;
 *   KOVRA_TRACK_TYPE_MODE2_2336 and KOVRA_TRACK_TYPE_CDI_2336 (2336 bytes): as
 *     MODE2/2352 without sync pattern and header.
 * In a 2352-byte sector a header of mode 0 with the 2336 bytes after it all
 * zero is an empty sector and passes. sector_data_size must be the sector size
 * of the type; other track types have no error codes and are refused.
 * @param sector_data the raw sector
 * @param sector_data_size its size in bytes (2352 or 2336, as the type says)
 * @param track_type the type of the sector's track, KOVRA_TRACK_TYPE_*
 * @param check receives KOVRA_SECTOR_CHECK_PASSED or the first check that
 *        failed (KOVRA_SECTOR_CHECK_*)
 * @param error receives the error on failure (may be null)
 * @return 1 when the sector passes, 0 when it fails a check, -1 on error. */
KOVRA_EXTERN int kovra_sector_check(const void *sector_data, size_t sector_data_size,
                                    uint8_t track_type, int *check, kovra_error_t **error);

#ifdef __cplusplus
}
#endif

#endif
