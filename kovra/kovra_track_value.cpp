// SPDX-License-Identifier: MIT
// The track value record of tracks and the stored sector size of each type.
#include "kovra/kovra_track_value.h"

#include <array>
#include <cstdint>

#include <kovra/definitions.h>

#include "kovra/kovra_plain_record.h"

namespace {

// The largest value that still fits a signed 64-bit integer. It caps both sector numbers and the
// sector count in the set function, and is also divided by the sector size there to bound the byte
// offset.
constexpr uint64_t maximum_value = static_cast<uint64_t>(INT64_MAX);

// Indexed by track type; 0 for KOVRA_TRACK_TYPE_UNDEFINED, whose set keeps the
// previous size.
constexpr std::array<uint32_t, KOVRA_TRACK_TYPE_CDI_2352 + 1> bytes_per_sector_by_type = {
    0,    // KOVRA_TRACK_TYPE_UNDEFINED
    2352, // KOVRA_TRACK_TYPE_AUDIO
    2448, // KOVRA_TRACK_TYPE_CDG
    2048, // KOVRA_TRACK_TYPE_MODE1_2048
    2352, // KOVRA_TRACK_TYPE_MODE1_2352
    2048, // KOVRA_TRACK_TYPE_MODE2_2048
    2324, // KOVRA_TRACK_TYPE_MODE2_2324
    2336, // KOVRA_TRACK_TYPE_MODE2_2336
    2352, // KOVRA_TRACK_TYPE_MODE2_2352
    2336, // KOVRA_TRACK_TYPE_CDI_2336
    2352, // KOVRA_TRACK_TYPE_CDI_2352
};

} // namespace

// The table ends at KOVRA_TRACK_TYPE_CDI_2352, so the size test keeps a larger type from reading
// past it. A type added above that constant needs both a longer table and a new row, or it yields
// 0 here.
uint32_t kovra_track_type_get_bytes_per_sector(uint8_t type) {
    return type < bytes_per_sector_by_type.size() ? bytes_per_sector_by_type[type] : 0;
}

// Zeroing leaves bytes_per_sector at 0, so a first set with the undefined type stores a sector
// size and a data file offset of 0.
int kovra_track_value_initialize(kovra_track_value **track_value, tesk_error **error) {
    return kovra_plain_record_initialize(track_value, "kovra_track_value_initialize", "track value",
                                         error);
}

int kovra_track_value_free(kovra_track_value **track_value, tesk_error **error) {
    return kovra_plain_record_free(track_value, "kovra_track_value_free", "track value", error);
}

// The sector size, end sector, data file offset and pregap are not among the outputs; a caller
// that needs them reads the record itself.
int kovra_track_value_get(const kovra_track_value *track_value, uint64_t *start_sector,
                          uint64_t *number_of_sectors, uint8_t *type, int32_t *data_file_index,
                          uint64_t *data_file_start_sector, tesk_error **error) {
    static constexpr char function[] = "kovra_track_value_get";
    if (track_value == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid track value.", function);
    }
    if (start_sector == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid start sector.", function);
    }
    if (number_of_sectors == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid number of sectors.", function);
    }
    if (type == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid type.", function);
    }
    if (data_file_index == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid data file index.", function);
    }
    if (data_file_start_sector == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid data file start sector.", function);
    }
    *start_sector = track_value->start_sector;
    *number_of_sectors = track_value->number_of_sectors;
    *type = track_value->type;
    *data_file_index = track_value->data_file_index;
    *data_file_start_sector = track_value->data_file_start_sector;
    return 1;
}

// Works in two stages: every check comes first, using only locals and the old sector size, and the
// stores follow once nothing can fail. A new check belongs before the first store. pregap_sectors
// is left as it was.
int kovra_track_value_set(kovra_track_value *track_value, uint64_t start_sector,
                          uint64_t number_of_sectors, uint8_t type, int32_t data_file_index,
                          uint64_t data_file_start_sector, tesk_error **error) {
    static constexpr char function[] = "kovra_track_value_set";
    if (track_value == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid track value.", function);
    }
    if (start_sector > maximum_value) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_VALUE_EXCEEDS_MAXIMUM,
                                "%s: invalid start sector value exceeds maximum.", function);
    }
    if (number_of_sectors > maximum_value) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_VALUE_EXCEEDS_MAXIMUM,
                                "%s: invalid number of sectors value exceeds maximum.", function);
    }
    // The undefined type passes this test. Anything above the last known type stops here, so the
    // size lookup below cannot return 0 for an unknown type.
    if (type > KOVRA_TRACK_TYPE_CDI_2352) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_UNSUPPORTED_VALUE, "%s: unsupported type.",
                                function);
    }
    if (data_file_index < 0) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_VALUE_LESS_THAN_ZERO,
                                "%s: invalid data file index value less than zero.", function);
    }
    // The size has to be settled before the next check, which depends on it. For the undefined
    // type it comes from the record: one last set as audio keeps 2352.
    const uint32_t bytes_per_sector = type == KOVRA_TRACK_TYPE_UNDEFINED
                                          ? track_value->bytes_per_sector
                                          : kovra_track_type_get_bytes_per_sector(type);
    // The data file offset is a signed 64-bit seek position, so the start
    // sector must also keep start sector * bytes per sector within that range.
    if (data_file_start_sector > maximum_value ||
        (bytes_per_sector != 0 && data_file_start_sector > maximum_value / bytes_per_sector)) {
        // Dividing the limit avoids forming a product that could wrap around. With 2048-byte
        // sectors the largest accepted start is 4503599627370495. A size of 0 is tested first
        // because it cannot be a divisor; then only the plain limit applies.
        return tesk_error_raise(
            error, TESK_ERROR_DOMAIN_ARGUMENTS, TESK_ARGUMENT_ERROR_VALUE_EXCEEDS_MAXIMUM,
            "%s: invalid data file start sector value exceeds maximum.", function);
    }
    // A track may not start further into its data file than it starts on the disc. For a track at
    // disc sector 150, file starts 0 to 150 pass and 151 fails. This is reported as a runtime
    // error, unlike the argument errors above.
    if (data_file_start_sector > start_sector) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_VALUE_OUT_OF_BOUNDS,
                                "%s: data file start sector value out of bounds.", function);
    }
    track_value->start_sector = start_sector;
    track_value->number_of_sectors = number_of_sectors;
    // Neither operand exceeds INT64_MAX, so the unsigned sum cannot wrap. A count of 0 makes the
    // end equal to the start.
    track_value->end_sector = start_sector + number_of_sectors;
    track_value->bytes_per_sector = bytes_per_sector;
    track_value->type = type;
    track_value->data_file_index = data_file_index;
    track_value->data_file_start_sector = data_file_start_sector;
    // The multiplication is done in 64 bits and the limit check above keeps it within the signed
    // range. For example, file start 10 with 2352-byte sectors gives offset 23520.
    track_value->data_file_offset = data_file_start_sector * bytes_per_sector;
    return 1;
}
