// SPDX-License-Identifier: MIT
// The sector range record of sessions and lead-outs.
#include "kovra/kovra_sector_range.h"

#include <cstdint>

#include "kovra/kovra_plain_record.h"

// The strings handed to the shared helper are this function's name and the noun for the record. A
// zeroed range starts at sector 0 with length 0, which the record reads as still open.
int kovra_sector_range_initialize(kovra_sector_range **sector_range, tesk_error **error) {
    return kovra_plain_record_initialize(sector_range, "kovra_sector_range_initialize",
                                         "sector range", error);
}

int kovra_sector_range_free(kovra_sector_range **sector_range, tesk_error **error) {
    return kovra_plain_record_free(sector_range, "kovra_sector_range_free", "sector range", error);
}

// Tests every pointer before the first write, so a failed call leaves both outputs as they were.
// The derived end is not handed out; a caller gets it by adding the two values.
int kovra_sector_range_get(const kovra_sector_range *sector_range, uint64_t *start_sector,
                           uint64_t *number_of_sectors, tesk_error **error) {
    static constexpr char function[] = "kovra_sector_range_get";
    if (sector_range == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid sector range.", function);
    }
    if (start_sector == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid start sector.", function);
    }
    if (number_of_sectors == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid number of sectors.", function);
    }
    *start_sector = sector_range->start_sector;
    *number_of_sectors = sector_range->number_of_sectors;
    return 1;
}

// Runs both limit checks ahead of the first store, which is what keeps the record whole on
// failure. A length of 0 is accepted and makes the end equal to the start.
int kovra_sector_range_set(kovra_sector_range *sector_range, uint64_t start_sector,
                           uint64_t number_of_sectors, tesk_error **error) {
    static constexpr char function[] = "kovra_sector_range_set";
    if (sector_range == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid sector range.", function);
    }
    // INT64_MAX itself passes; only larger values are refused.
    if (start_sector > static_cast<uint64_t>(INT64_MAX)) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_VALUE_EXCEEDS_MAXIMUM,
                                "%s: invalid start sector value exceeds maximum.", function);
    }
    if (number_of_sectors > static_cast<uint64_t>(INT64_MAX)) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_VALUE_EXCEEDS_MAXIMUM,
                                "%s: invalid number of sectors value exceeds maximum.", function);
    }
    // Both values are at most INT64_MAX, so their sum fits in 64 unsigned bits.
    sector_range->start_sector = start_sector;
    sector_range->number_of_sectors = number_of_sectors;
    // The end is exclusive: start 100 with 50 sectors gives 150, and the last sector of the range
    // is 149.
    sector_range->end_sector = start_sector + number_of_sectors;
    return 1;
}
