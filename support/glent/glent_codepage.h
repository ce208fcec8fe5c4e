// SPDX-License-Identifier: MIT
// The library-wide codepage of narrow strings: 1252 after loading, 0 for UTF-8.
// Read at the moment of each narrow conversion; process-wide and unlocked.
#pragma once

#include <cstdint>

#include "tesk/tesk_error.h"

inline constexpr int32_t GLENT_CODEPAGE_UTF8 = 0;

// Writes the codepage to *codepage. Returns 1, or -1 on error.
int glent_codepage_get(int32_t *codepage, tesk_error **error);

// Sets the codepage when it is one of the supported values. Returns 1, or -1.
int glent_codepage_set(int32_t codepage, tesk_error **error);

// True when codepage may be set as the library-wide codepage.
bool glent_codepage_is_supported(int32_t codepage);
