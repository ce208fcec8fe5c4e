// SPDX-License-Identifier: MIT
// Each track's own extent: the sectors from its first index to the next
// track's first index, the part of the disc that belongs to it however the
// disc is stored. The exported operations are declared in
// <kovra/track_extent.h>.
#pragma once

#include "tesk/tesk_error.h"

struct kovra_handle;

// Sets the extent of every track from the layout, once the data files are
// open and the layout fits them. Returns 1 or -1.
int kovra_handle_set_track_extents(kovra_handle *handle, tesk_error **error);
