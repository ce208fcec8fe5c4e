// SPDX-License-Identifier: MIT
/* kovra: read access to optical disc images kept as a cue sheet plus RAW data
 * files, presented as one stream of 2048-byte sectors, and beside it the
 * tracks' pregaps and own extents, stored sectors, audio samples and the
 * check of raw sectors.
 *
 * Every function takes an error out-parameter last (may be null) and returns
 * 1 on success, 0 where a query finds nothing and -1 on error, unless its
 * comment says otherwise.
 *
 * Threads: the library takes no locks and starts no threads. A handle, and
 * the data file objects and IO handles that belong to it, is used by one
 * thread at a time; separate handles may be opened, read and closed on
 * separate threads at once. The only call into a handle that another thread
 * is using is kovra_handle_signal_abort. The library-wide codepage and the
 * notify settings (kovra/support.h) are process-wide: set them before other
 * threads use the library. */
#ifndef KOVRA_H
#define KOVRA_H

#include <kovra/definitions.h>
#include <kovra/extern.h>
#include <kovra/types.h>

#include <kovra/access.h>
#include <kovra/data_file.h>
#include <kovra/decoded.h>
#include <kovra/error.h>
#include <kovra/error_code.h>
#include <kovra/handle.h>
#include <kovra/metadata.h>
#include <kovra/opening.h>
#include <kovra/pregap.h>
#include <kovra/raw.h>
#include <kovra/reading.h>
#include <kovra/support.h>
#include <kovra/track_extent.h>

#endif
