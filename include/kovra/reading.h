// SPDX-License-Identifier: MIT
/* Beside the open functions of <kovra/handle.h>: how a cue sheet is read. The
 * exact reading, the default, takes the cue sheet's statements only in the
 * form and order that the grammar names and refuses anything else. The
 * lenient reading takes cue sheets as rippers, dumpers and burners write
 * them (keywords in any case, numbers of one or three digits, unquoted names
 * with blanks, unknown commands, several statements on a line, UTF-16 text,
 * statements out of order, tracks numbered from another number...), reads
 * each into the exact form, and reports every assumption it makes as a
 * warning that names its line. Warnings are written, one line each, to the
 * notify stream (kovra_notify_set_stream), and counted. Both readings also
 * report here the data files found only by the fallbacks of
 * kovra_handle_open_data_files (the name's folder kept, or the name matched
 * without regard to case), and the values of the sheet's metadata
 * (<kovra/metadata.h>) that are not text in the codepage and are left out. */
#ifndef KOVRA_READING_H
#define KOVRA_READING_H

#include <stdint.h>

#include <kovra/extern.h>
#include <kovra/types.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The readings of a cue sheet, for kovra_handle_set_reading. */
enum KOVRA_READINGS {
    KOVRA_READING_EXACT = 0,  /* the statements in the grammar's form and order only */
    KOVRA_READING_LENIENT = 1 /* as rippers, dumpers and burners write them, with warnings */
};

/* Chooses how the next open of handle reads its cue sheet: reading is
 * KOVRA_READING_EXACT (the default) or KOVRA_READING_LENIENT. A cue sheet
 * that is open already keeps its reading.
 * @param handle the handle.
 * @param reading KOVRA_READING_EXACT or KOVRA_READING_LENIENT.
 * @param error receives an error object on failure; may be null.
 * @return 1, or -1 on error (a null handle, or another value of reading). */
KOVRA_EXTERN int kovra_handle_set_reading(kovra_handle_t *handle, int reading,
                                          kovra_error_t **error);

/* *number_of_warnings receives the number of warnings that the latest open of
 * handle gave so far: those of reading its cue sheet and those of finding
 * its data files. An open starts the count at 0.
 * @param handle the handle.
 * @param number_of_warnings receives the count.
 * @param error receives an error object on failure; may be null.
 * @return 1, or -1 on error (a null handle or out-parameter). */
KOVRA_EXTERN int kovra_handle_get_number_of_reading_warnings(kovra_handle_t *handle,
                                                             int32_t *number_of_warnings,
                                                             kovra_error_t **error);

#ifdef __cplusplus
}
#endif

#endif
