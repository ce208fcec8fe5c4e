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
 * on separate threads.
 * @param handle receives the new handle; must point to null
 * @param error receives the error on failure (may be null)
 * @return 1 on success, -1 on error. */
KOVRA_EXTERN int kovra_handle_initialize(kovra_handle_t **handle, kovra_error_t **error);

/* Frees the handle with its disc layout and sets *handle to null; a *handle
 * holding null gives 1. The handle is released even when a part of it fails
 * to free; the result is then -1. An open handle is closed first.
 * @param handle the handle to free; *handle is set to null
 * @param error receives the error on failure (may be null)
 * @return 1 on success, -1 on error. */
KOVRA_EXTERN int kovra_handle_free(kovra_handle_t **handle, kovra_error_t **error);

/* Asks a read that runs on another thread to stop at the end of its current
 * pass; the read returns the bytes that it delivered so far. The only
 * function that may be called while another thread uses the handle. The
 * next open of a cue sheet clears the request.
 * @param handle the handle whose read is to stop
 * @param error receives the error on failure (may be null)
 * @return 1 on success, -1 on error. */
KOVRA_EXTERN int kovra_handle_signal_abort(kovra_handle_t *handle, kovra_error_t **error);

/* The codepage that the caller keeps with the handle for its narrow strings:
 * 1252 after initialize. Accepted: 874, 932, 936, 949, 950, 1250 to 1258 and
 * 20127; any other value is refused and the stored one kept. The library's own
 * name conversions use the library-wide codepage (kovra_set_codepage).
 * @param handle the handle
 * @param ascii_codepage get: receives the codepage; set: the codepage to keep
 * @param error receives the error on failure (may be null)
 * @return 1 on success, -1 on error. */
KOVRA_EXTERN int kovra_handle_get_ascii_codepage(kovra_handle_t *handle, int *ascii_codepage,
                                                 kovra_error_t **error);
KOVRA_EXTERN int kovra_handle_set_ascii_codepage(kovra_handle_t *handle, int ascii_codepage,
                                                 kovra_error_t **error);

/* The size of the disc stream in bytes; 0 until the data files are opened.
 * @param handle the handle
 * @param media_size receives the size in bytes
 * @param error receives the error on failure (may be null)
 * @return 1 on success, -1 on error. */
KOVRA_EXTERN int kovra_handle_get_media_size(kovra_handle_t *handle, uint64_t *media_size,
                                             kovra_error_t **error);

/* The size of the disc stream in 2048-byte sectors; 0 until the data files
 * are opened.
 * @param handle the handle
 * @param number_of_sectors receives the number of sectors
 * @param error receives the error on failure (may be null)
 * @return 1 on success, -1 on error. */
KOVRA_EXTERN int kovra_handle_get_number_of_sectors(kovra_handle_t *handle,
                                                    uint64_t *number_of_sectors,
                                                    kovra_error_t **error);

/* The sector size of the disc stream: always 2048; set accepts only 2048.
 * @param handle the handle
 * @param bytes_per_sector get: receives 2048; set: must be 2048
 * @param error receives the error on failure (may be null)
 * @return 1 on success, -1 on error. */
KOVRA_EXTERN int kovra_handle_get_bytes_per_sector(kovra_handle_t *handle,
                                                   uint32_t *bytes_per_sector,
                                                   kovra_error_t **error);
KOVRA_EXTERN int kovra_handle_set_bytes_per_sector(kovra_handle_t *handle,
                                                   uint32_t bytes_per_sector,
                                                   kovra_error_t **error);

/* The number of sessions of the layout.
 * @param handle the handle
 * @param number_of_sessions receives the count
 * @param error receives the error on failure (may be null)
 * @return 1 on success, -1 on error. */
KOVRA_EXTERN int kovra_handle_get_number_of_sessions(kovra_handle_t *handle,
                                                     int32_t *number_of_sessions,
                                                     kovra_error_t **error);

/* Session session_index (0 to count - 1): where it starts and how many
 * sectors it has. A number of sectors of 0 marks a session whose length is
 * not yet known. A failed get leaves the out-parameters unchanged.
 * @param handle the handle
 * @param session_index the session, counted from 0
 * @param start_sector receives its first disc sector
 * @param number_of_sectors receives its number of sectors
 * @param error receives the error on failure (may be null)
 * @return 1 on success, -1 on error (no such session). */
KOVRA_EXTERN int kovra_handle_get_session(kovra_handle_t *handle, int32_t session_index,
                                          uint64_t *start_sector, uint64_t *number_of_sectors,
                                          kovra_error_t **error);

/* Appends a session after the last one. Start sector and number of sectors
 * must each fit in a signed 64-bit value; a failed append leaves the layout
 * unchanged.
 * @param handle the handle
 * @param start_sector the session's first disc sector
 * @param number_of_sectors its number of sectors (0: not yet known)
 * @param error receives the error on failure (may be null)
 * @return 1 on success, -1 on error. */
KOVRA_EXTERN int kovra_handle_append_session(kovra_handle_t *handle, uint64_t start_sector,
                                             uint64_t number_of_sectors, kovra_error_t **error);

/* The number of lead-outs of the layout.
 * @param handle the handle
 * @param number_of_lead_outs receives the count
 * @param error receives the error on failure (may be null)
 * @return 1 on success, -1 on error. */
KOVRA_EXTERN int kovra_handle_get_number_of_lead_outs(kovra_handle_t *handle,
                                                      int32_t *number_of_lead_outs,
                                                      kovra_error_t **error);

/* Lead-out lead_out_index, with the same rules as kovra_handle_get_session.
 * @param handle the handle
 * @param lead_out_index the lead-out, counted from 0
 * @param start_sector receives its first disc sector
 * @param number_of_sectors receives its number of sectors
 * @param error receives the error on failure (may be null)
 * @return 1 on success, -1 on error (no such lead-out). */
KOVRA_EXTERN int kovra_handle_get_lead_out(kovra_handle_t *handle, int32_t lead_out_index,
                                           uint64_t *start_sector, uint64_t *number_of_sectors,
                                           kovra_error_t **error);

/* Appends a lead-out, with the same rules as kovra_handle_append_session.
 * @param handle the handle
 * @param start_sector the lead-out's first disc sector
 * @param number_of_sectors its number of sectors
 * @param error receives the error on failure (may be null)
 * @return 1 on success, -1 on error. */
KOVRA_EXTERN int kovra_handle_append_lead_out(kovra_handle_t *handle, uint64_t start_sector,
                                              uint64_t number_of_sectors, kovra_error_t **error);

/* The number of tracks of the layout.
 * @param handle the handle
 * @param number_of_tracks receives the count
 * @param error receives the error on failure (may be null)
 * @return 1 on success, -1 on error. */
KOVRA_EXTERN int kovra_handle_get_number_of_tracks(kovra_handle_t *handle,
                                                   int32_t *number_of_tracks,
                                                   kovra_error_t **error);

/* Track track_index (0 to count - 1): as a session, plus its type, the data
 * file that holds it and where it starts in that data file. The pregap of a
 * track from a cue sheet, its INDEX 00 to its INDEX 01, is counted in the
 * track or gap before it but read as this track's sectors
 * (kovra_handle_get_track_pregap gives its length). A failed get leaves the
 * out-parameters unchanged.
 * @param handle the handle
 * @param track_index the track, counted from 0 (track 1 of a cue sheet is 0)
 * @param start_sector receives its first disc sector
 * @param number_of_sectors receives its number of sectors
 * @param type receives its type, KOVRA_TRACK_TYPE_*
 * @param data_file_index receives the index of the data file that holds it
 * @param data_file_start_sector receives the sector, counted in the track's
 *        stored sectors, at which it starts inside that data file
 * @param error receives the error on failure (may be null)
 * @return 1 on success, -1 on error (no such track). */
KOVRA_EXTERN int kovra_handle_get_track(kovra_handle_t *handle, int32_t track_index,
                                        uint64_t *start_sector, uint64_t *number_of_sectors,
                                        uint8_t *type, int32_t *data_file_index,
                                        uint64_t *data_file_start_sector, kovra_error_t **error);

/* Appends a track, with the rules of kovra_handle_append_session for its
 * sectors.
 * @param handle the handle
 * @param start_sector the track's first disc sector
 * @param number_of_sectors its number of sectors
 * @param type its type, KOVRA_TRACK_TYPE_* (at most KOVRA_TRACK_TYPE_CDI_2352)
 * @param data_file_index the data file that holds it (0 or more)
 * @param data_file_start_sector where it starts in that data file, counted in
 *        its stored sectors (at most start_sector)
 * @param error receives the error on failure (may be null)
 * @return 1 on success, -1 on error. */
KOVRA_EXTERN int kovra_handle_append_track(kovra_handle_t *handle, uint64_t start_sector,
                                           uint64_t number_of_sectors, uint8_t type,
                                           int32_t data_file_index, uint64_t data_file_start_sector,
                                           kovra_error_t **error);

#ifdef __cplusplus
}
#endif

#endif
