// SPDX-License-Identifier: MIT
// The check of one raw sector: its framing (sync pattern, header, XA
// sub-header) and its error codes.
//
// Layouts, as bytes of a 2352-byte sector (a 2336-byte MODE2 sector is the
// same without its first 16 bytes):
//   mode 1        0-11 sync, 12-15 header, 16-2063 user data, 2064-2067 EDC
//                 of bytes 0-2063, 2068-2075 zero, 2076-2247 P parity,
//                 2248-2351 Q parity.
//   mode 2 form 1 0-11 sync, 12-15 header, 16-23 sub-header, 24-2071 user
//                 data, 2072-2075 EDC of bytes 16-2071, then the ECC, which is
//                 not checked here.
//   mode 2 form 2 0-11 sync, 12-15 header, 16-23 sub-header, 24-2347 user
//                 data, 2348-2351 EDC of bytes 16-2347 or 0 for none.
//   mode 0        0-11 sync, 12-15 header, 16-2351 zero.
// The header holds the address as BCD minutes, seconds and frames, then the
// mode. The sub-header's four bytes (file, channel, submode, coding) are
// followed by a copy; bit 5 of the submode marks form 2.
#include <kovra/definitions.h>
#include <kovra/raw.h>

#include <algorithm>
#include <cstring>

#include "kovra/kovra_sector_check_path.h"
#include "tesk/tesk_error.h"

namespace {

constexpr uint8_t sync_pattern[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

constexpr size_t raw_sector_size = 2352;
constexpr size_t framing_size = 16; // sync and header
constexpr uint8_t submode_form_2 = 0x20;

uint32_t stored_edc(const uint8_t *bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

bool is_bcd(uint8_t value, uint8_t limit) {
    return (value & 0x0F) <= 9 && (value >> 4) <= 9 && value < limit;
}

// A header's address: minutes 00-99, seconds 00-59, frames 00-74, in BCD.
bool address_is_valid(const uint8_t *header) {
    return is_bcd(header[0], 0xA0) && is_bcd(header[1], 0x60) && is_bcd(header[2], 0x75);
}

bool is_empty_mode_0(const uint8_t *sector) {
    const uint8_t *after = sector + framing_size;
    return sector[15] == 0 &&
           std::all_of(after, sector + raw_sector_size, [](uint8_t byte) { return byte == 0; });
}

// Sync pattern and header of a 2352-byte sector of the given mode; a valid
// empty mode 0 sector sets *empty.
int check_framing(const uint8_t *sector, uint8_t mode, bool *empty) {
    if (std::memcmp(sector, sync_pattern, sizeof(sync_pattern)) != 0) {
        return KOVRA_SECTOR_CHECK_SYNC;
    }
    if (!address_is_valid(sector + 12)) return KOVRA_SECTOR_CHECK_HEADER;
    if (sector[15] == mode) return KOVRA_SECTOR_CHECK_PASSED;
    if (is_empty_mode_0(sector)) {
        *empty = true;
        return KOVRA_SECTOR_CHECK_PASSED;
    }
    return KOVRA_SECTOR_CHECK_HEADER;
}

int check_mode_1(const uint8_t *sector) {
    const kovra_sector_check_path *path = kovra_sector_check_active_path();
    bool empty = false;
    if (const int failed = check_framing(sector, 1, &empty); failed != KOVRA_SECTOR_CHECK_PASSED) {
        return failed;
    }
    if (empty) return KOVRA_SECTOR_CHECK_PASSED;
    if (path->edc(sector, 2064) != stored_edc(sector + 2064)) return KOVRA_SECTOR_CHECK_EDC;
    if (!path->p_parity_matches(sector)) return KOVRA_SECTOR_CHECK_ECC_P;
    if (!path->q_parity_matches(sector)) return KOVRA_SECTOR_CHECK_ECC_Q;
    return KOVRA_SECTOR_CHECK_PASSED;
}

// A mode 2 sector from its sub-header on (2336 bytes).
int check_mode_2_body(const uint8_t *body) {
    const auto edc = kovra_sector_check_active_path()->edc;
    if (std::memcmp(body, body + 4, 4) != 0 || body[1] >= 32) {
        return KOVRA_SECTOR_CHECK_SUB_HEADER;
    }
    if ((body[2] & submode_form_2) != 0) {
        const uint32_t stored = stored_edc(body + 2332);
        return stored == 0 || edc(body, 2332) == stored ? KOVRA_SECTOR_CHECK_PASSED
                                                        : KOVRA_SECTOR_CHECK_EDC;
    }
    return edc(body, 2056) == stored_edc(body + 2056) ? KOVRA_SECTOR_CHECK_PASSED
                                                      : KOVRA_SECTOR_CHECK_EDC;
}

int check_mode_2(const uint8_t *sector) {
    bool empty = false;
    if (const int failed = check_framing(sector, 2, &empty); failed != KOVRA_SECTOR_CHECK_PASSED) {
        return failed;
    }
    return empty ? KOVRA_SECTOR_CHECK_PASSED : check_mode_2_body(sector + framing_size);
}

} // namespace

int kovra_sector_check(const void *sector_data, size_t sector_data_size, uint8_t track_type,
                       int *check, kovra_error_t **error_out) {
    static constexpr char function[] = "kovra_sector_check";
    tesk_error **error = tesk_error_unwrap(error_out);
    if (sector_data == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid sector data.", function);
    }
    size_t expected_size = 0;
    int (*checker)(const uint8_t *) = nullptr;
    switch (track_type) {
    case KOVRA_TRACK_TYPE_MODE1_2352:
        expected_size = raw_sector_size;
        checker = check_mode_1;
        break;
    case KOVRA_TRACK_TYPE_MODE2_2352:
    case KOVRA_TRACK_TYPE_CDI_2352:
        expected_size = raw_sector_size;
        checker = check_mode_2;
        break;
    case KOVRA_TRACK_TYPE_MODE2_2336:
    case KOVRA_TRACK_TYPE_CDI_2336:
        expected_size = raw_sector_size - framing_size;
        checker = check_mode_2_body;
        break;
    default:
        break;
    }
    if (checker != nullptr && sector_data_size != expected_size) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_VALUE_OUT_OF_BOUNDS,
                                "%s: invalid sector data size: %Id for the track type.", function,
                                static_cast<int64_t>(sector_data_size));
    }
    if (checker == nullptr) {
        return tesk_error_raise(
            error, TESK_ERROR_DOMAIN_ARGUMENTS, TESK_ARGUMENT_ERROR_UNSUPPORTED_VALUE,
            "%s: unsupported track type: %d.", function, static_cast<int32_t>(track_type));
    }
    if (check == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid check.", function);
    }
    *check = checker(static_cast<const uint8_t *>(sector_data));
    return *check == KOVRA_SECTOR_CHECK_PASSED ? 1 : 0;
}
