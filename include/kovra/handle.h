// SPDX-License-Identifier: MIT
/* The handle and the disc layout that it holds: sessions, lead-outs and tracks.
 *
 * Every function returns 1 on success and -1 on error; on error *error (when
 * error is not null) receives a backtrace that the caller frees with
 * kovra_error_free. Indexes and counts are 32-bit, sector numbers and counts
 * 64-bit. Sector numbers are disc-wide: sector 0 is the first 2048-byte sector
 * of the disc stream.
 *
 * Until the data files are opened the handle holds the layout as parsed from
 * the cue sheet, its positions counted from the start of the first data file.
 * Opening them lays a cue sheet with several FILEs out to fit the sizes of its
 * data files (see kovra_handle_open_data_files); the getters then give that
 * layout. */
#ifndef KOVRA_HANDLE_H
#define KOVRA_HANDLE_H

#include <stdint.h>

#include <kovra/extern.h>
#include <kovra/types.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Creates an empty handle in *handle, which must hold null; the caller owns it
 * and releases it with kovra_handle_free. On error *handle stays null. A
 * handle is used by one thread at a time; separate handles work in parallel
 * on separate threads. */
KOVRA_EXTERN int kovra_handle_initialize(kovra_handle_t **handle, kovra_error_t **error);

/* Frees the handle with its disc layout and sets *handle to null; a *handle
 * holding null gives 1. The handle is released even when a part of it fails
 * to free; the result is then -1. */
KOVRA_EXTERN int kovra_handle_free(kovra_handle_t **handle, kovra_error_t **error);

/* Asks a read that runs on another thread to stop at the end of its current
 * pass; the read returns the bytes that it delivered so far. The only
 * function that may be called while another thread uses the handle. The
 * next open of a cue sheet clears the request. */
KOVRA_EXTERN int kovra_handle_signal_abort(kovra_handle_t *handle, kovra_error_t **error);

/* The codepage that the caller keeps with the handle for its narrow strings:
 * 1252 after initialize. Accepted: 874, 932, 936, 949, 950, 1250 to 1258 and
 * 20127; any other value is refused and the stored one kept. The library's own
 * name conversions use the library-wide codepage (kovra_set_codepage). */
KOVRA_EXTERN int kovra_handle_get_ascii_codepage(kovra_handle_t *handle, int *ascii_codepage,
                                                 kovra_error_t **error);
KOVRA_EXTERN int kovra_handle_set_ascii_codepage(kovra_handle_t *handle, int ascii_codepage,
                                                 kovra_error_t **error);

/* The size of the disc stream in bytes and in sectors; 0 until the data files
 * are opened. */
KOVRA_EXTERN int kovra_handle_get_media_size(kovra_handle_t *handle, uint64_t *media_size,
                                             kovra_error_t **error);
KOVRA_EXTERN int kovra_handle_get_number_of_sectors(kovra_handle_t *handle,
                                                    uint64_t *number_of_sectors,
                                                    kovra_error_t **error);

/* The sector size of the disc stream: always 2048; set accepts only 2048. */
KOVRA_EXTERN int kovra_handle_get_bytes_per_sector(kovra_handle_t *handle,
                                                   uint32_t *bytes_per_sector,
                                                   kovra_error_t **error);
KOVRA_EXTERN int kovra_handle_set_bytes_per_sector(kovra_handle_t *handle,
                                                   uint32_t bytes_per_sector,
                                                   kovra_error_t **error);

/* Sessions: counted, read by index (0 to count - 1) and appended in order.
 * A number of sectors of 0 marks a session whose length is not yet known.
 * Start sector and number of sectors must each fit in a signed 64-bit value.
 * A failed get leaves the out-parameters unchanged; a failed append leaves the
 * layout unchanged. */
KOVRA_EXTERN int kovra_handle_get_number_of_sessions(kovra_handle_t *handle,
                                                     int32_t *number_of_sessions,
                                                     kovra_error_t **error);
KOVRA_EXTERN int kovra_handle_get_session(kovra_handle_t *handle, int32_t session_index,
                                          uint64_t *start_sector, uint64_t *number_of_sectors,
                                          kovra_error_t **error);
KOVRA_EXTERN int kovra_handle_append_session(kovra_handle_t *handle, uint64_t start_sector,
                                             uint64_t number_of_sectors, kovra_error_t **error);

/* Lead-outs, with the same rules as sessions. */
KOVRA_EXTERN int kovra_handle_get_number_of_lead_outs(kovra_handle_t *handle,
                                                      int32_t *number_of_lead_outs,
                                                      kovra_error_t **error);
KOVRA_EXTERN int kovra_handle_get_lead_out(kovra_handle_t *handle, int32_t lead_out_index,
                                           uint64_t *start_sector, uint64_t *number_of_sectors,
                                           kovra_error_t **error);
KOVRA_EXTERN int kovra_handle_append_lead_out(kovra_handle_t *handle, uint64_t start_sector,
                                              uint64_t number_of_sectors, kovra_error_t **error);

/* Tracks: as sessions, plus the track type (KOVRA_TRACK_TYPE_*, at most
 * KOVRA_TRACK_TYPE_CDI_2352), the index of the data file that holds the track
 * (0 or more) and the sector, counted in the track's stored sectors, at which
 * the track starts inside that data file (at most the start sector). The
 * pregap of a track from a cue sheet, its INDEX 00 to its INDEX 01, is counted
 * in the track or gap before it but read as this track's sectors. */
KOVRA_EXTERN int kovra_handle_get_number_of_tracks(kovra_handle_t *handle,
                                                   int32_t *number_of_tracks,
                                                   kovra_error_t **error);
KOVRA_EXTERN int kovra_handle_get_track(kovra_handle_t *handle, int32_t track_index,
                                        uint64_t *start_sector, uint64_t *number_of_sectors,
                                        uint8_t *type, int32_t *data_file_index,
                                        uint64_t *data_file_start_sector, kovra_error_t **error);
KOVRA_EXTERN int kovra_handle_append_track(kovra_handle_t *handle, uint64_t start_sector,
                                           uint64_t number_of_sectors, uint8_t type,
                                           int32_t data_file_index, uint64_t data_file_start_sector,
                                           kovra_error_t **error);

#ifdef __cplusplus
}
#endif

#endif
