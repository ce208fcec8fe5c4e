// SPDX-License-Identifier: MIT
/* Beside the layout getters of <kovra/handle.h>: each track's own extent, the
 * sectors that belong to it however the disc is stored, and its stored
 * sectors over that extent. A track's own extent runs from its first index
 * (its INDEX 00 when it has one; the first track from sector 0) to the next
 * track's first index, or to where the track ends before that (the end of its
 * data file's whole stored sectors, a lead-out or run-out, the end of the
 * disc stream). Its pregap is the part from its first index to its INDEX 01.
 * The layout values of <kovra/handle.h> stay as they are: there a pregap is
 * counted in the track or the gap before it. The extent is the part of the
 * disc that a dump database calls the track's file.
 *
 * The extents are set when the data files are opened
 * (kovra_handle_open_data_files or kovra_handle_open_data_files_file_io_pool)
 * and these functions need them open. Tracks are counted from 0 as in
 * kovra_handle_get_track; a sector index counts the extent's stored sectors
 * from its first one (0). Every function takes an error out-parameter last
 * (may be null); on error *error receives a backtrace that the caller frees
 * with kovra_error_free. */
#ifndef KOVRA_TRACK_EXTENT_H
#define KOVRA_TRACK_EXTENT_H

#include <stdint.h>

#include <kovra/extern.h>
#include <kovra/types.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The own extent of track track_index.
 * @param handle a handle whose data files are open
 * @param track_index the track, counted from 0
 * @param first_sector receives the disc sector of the track's first index
 * @param number_of_sectors receives the number of sectors of its own extent
 * @param pregap_sectors receives how many of them lie before its INDEX 01
 * @param error receives the error on failure; may be null
 * @return 1, or -1 on error (data files not open, no such track, a null
 * out-parameter). */
KOVRA_EXTERN int kovra_handle_get_track_extent(kovra_handle_t *handle, int32_t track_index,
                                               uint64_t *first_sector, uint64_t *number_of_sectors,
                                               uint64_t *pregap_sectors, kovra_error_t **error);

/* Reads stored sectors of the own extent of track track_index, from
 * sector_index on, as kovra_handle_read_track_sectors reads a track's: as
 * many whole sectors as fit in buffer_size bytes, up to the end of the
 * extent, nothing checked or converted. The extent end to end is the
 * track's file as dump databases cut it.
 * @param handle a handle whose data files are open
 * @param track_index the track, counted from 0
 * @param sector_index the first sector to read, counted from the extent's first
 * @param buffer receives the stored bytes
 * @param buffer_size the size of buffer, at least one stored sector
 * @param error receives the error on failure; may be null
 * @return the number of bytes read, a multiple of the stored sector size; 0
 * when sector_index is at or beyond the end of the extent; -1 on error (also
 * when the data file ends inside the sectors asked for). */
KOVRA_EXTERN int64_t kovra_handle_read_track_extent_sectors(kovra_handle_t *handle,
                                                            int32_t track_index,
                                                            uint64_t sector_index, void *buffer,
                                                            uint64_t buffer_size,
                                                            kovra_error_t **error);

/* Reads sectors of the own extent of the AUDIO track track_index as PCM
 * samples, as kovra_handle_read_track_samples reads a track's (16-bit
 * little-endian stereo at 44100 Hz, 2352 bytes per sector; MOTOROLA data
 * files swapped, WAVE data files from their data chunk).
 * @param handle a handle whose data files are open
 * @param track_index the track, counted from 0
 * @param sector_index the first sector to read, counted from the extent's first
 * @param buffer receives the samples
 * @param buffer_size the size of buffer, at least one stored sector
 * @param error receives the error on failure; may be null
 * @return the number of bytes delivered, a multiple of 2352; 0 when
 * sector_index is at or beyond the end of the extent; -1 on error. */
KOVRA_EXTERN int64_t kovra_handle_read_track_extent_samples(kovra_handle_t *handle,
                                                            int32_t track_index,
                                                            uint64_t sector_index, void *buffer,
                                                            uint64_t buffer_size,
                                                            kovra_error_t **error);

#ifdef __cplusplus
}
#endif

#endif
