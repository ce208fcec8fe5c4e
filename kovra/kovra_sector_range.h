// SPDX-License-Identifier: MIT
// A sector range: a run of consecutive disc sectors, the record of a session
// or a lead-out. Sector numbers are disc-wide; sector 0 is the first sector of
// the disc stream.
#pragma once

#include <cstdint>

#include "tesk/tesk_error.h"

struct kovra_sector_range {
    uint64_t start_sector;      // first sector of the range
    uint64_t end_sector;        // first sector after the range
    uint64_t number_of_sectors; // 0 while the range is still open
};

// Creates a zeroed sector range in *sector_range, which must hold null.
int kovra_sector_range_initialize(kovra_sector_range **sector_range, tesk_error **error);

// Frees *sector_range and sets it to null; null is accepted. Serves as the
// entry free function of the arrays that hold sector ranges.
int kovra_sector_range_free(kovra_sector_range **sector_range, tesk_error **error);

// Writes the start sector and the number of sectors.
int kovra_sector_range_get(const kovra_sector_range *sector_range, uint64_t *start_sector,
                           uint64_t *number_of_sectors, tesk_error **error);

// Sets the start sector and the number of sectors, and derives the end sector.
// Both values must fit in a signed 64-bit value; a failed set changes nothing.
int kovra_sector_range_set(kovra_sector_range *sector_range, uint64_t start_sector,
                           uint64_t number_of_sectors, tesk_error **error);
