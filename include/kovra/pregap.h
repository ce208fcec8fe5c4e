// SPDX-License-Identifier: MIT
/* Beside the layout getters of <kovra/handle.h>: a track's pregap, the
 * sectors just before its start sector that read as the track's own although
 * the layout counts them in the track or the gap before it. From a cue sheet
 * they are the sectors from the track's INDEX 00 to its INDEX 01, or, when
 * the positions count per data file, those of a data file before the INDEX 01
 * of its first track. In the disc stream an audio pregap reads as zeros and a
 * data pregap as its stored sectors, unverified. */
#ifndef KOVRA_PREGAP_H
#define KOVRA_PREGAP_H

#include <stdint.h>

#include <kovra/extern.h>
#include <kovra/types.h>

#ifdef __cplusplus
extern "C" {
#endif

/* *number_of_sectors receives the number of sectors of the pregap of track
 * track_index (counted from 0 as in kovra_handle_get_track): 0 when it has
 * none, as for a track appended with kovra_handle_append_track. Like the
 * track's other values it may change when the data files are opened.
 * @param handle the handle
 * @param track_index the track, counted from 0
 * @param number_of_sectors receives the number of sectors of its pregap
 * @param error receives the error on failure (may be null)
 * @return 1, or -1 on error (no such track, or a null out-parameter). */
KOVRA_EXTERN int kovra_handle_get_track_pregap(kovra_handle_t *handle, int32_t track_index,
                                               uint64_t *number_of_sectors, kovra_error_t **error);

#ifdef __cplusplus
}
#endif

#endif
