/* kovra: read access to optical disc images kept as a cue sheet plus RAW data
 * files, presented as one stream of 2048-byte sectors, and beside it the
 * tracks' stored sectors, audio samples and the check of raw sectors.
 *
 * Every function takes an error out-parameter last (may be null) and returns
 * 1 on success, 0 where a query finds nothing and -1 on error, unless its
 * comment says otherwise. */
#ifndef KOVRA_H
#define KOVRA_H

#include <kovra/definitions.h>
#include <kovra/extern.h>
#include <kovra/types.h>

#include <kovra/access.h>
#include <kovra/data_file.h>
#include <kovra/error.h>
#include <kovra/handle.h>
#include <kovra/raw.h>
#include <kovra/support.h>

#endif
