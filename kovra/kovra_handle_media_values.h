// SPDX-License-Identifier: MIT
// The media values of an opened handle.
#pragma once

#include "tesk/tesk_error.h"

struct kovra_handle;

// Derives number_of_sectors and media_size from the last data file (only
// while media_size is 0), then fills in the length of the last track and of
// the last session when they are 0. Returns 1 or -1; values already written
// stay written on failure.
int kovra_handle_set_media_values(kovra_handle *handle, tesk_error **error);
