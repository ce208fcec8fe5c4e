// SPDX-License-Identifier: MIT
// The reading of a handle's cue sheet and its warnings. The exported
// operations are declared in <kovra/reading.h>.
#pragma once

#include <cstdint>

#include "kovra/kovra_handle.h"

// Counts one warning of the handle's open and writes text, one line, to the
// notify stream when one is set.
void kovra_handle_warn(kovra_handle *handle, const char *text);
