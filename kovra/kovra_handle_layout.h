// SPDX-License-Identifier: MIT
// Fitting the layout of a sheet with several data files to their sizes.
#pragma once

#include "tesk/tesk_error.h"

struct kovra_handle;

// Once the data files are open, lays out a sheet with several FILE statements
// by the reading of its positions that fits the data files: the layout as
// parsed (positions counted from the start of the first data file) when it
// fits, else the one with each FILE's positions counted from the start of its
// own data file when that fits, else the layout as parsed. Releases the kept
// text of the sheet. Returns 1 (also when nothing needed fitting) or -1.
int kovra_handle_fit_layout(kovra_handle *handle, tesk_error **error);
