// SPDX-License-Identifier: MIT
// Checking the error codes of a track's raw sectors.
#include "track_check.h"

#include <kovra.h>

#include "message.h"
#include "sector_address_check.h"
#include "track_walk.h"

namespace kovra_tool {

namespace {

std::string check_name(int check) {
    switch (check) {
    case KOVRA_SECTOR_CHECK_SYNC:
        return "the synchronisation pattern is damaged";
    case KOVRA_SECTOR_CHECK_HEADER:
        return "the header's address or mode is wrong";
    case KOVRA_SECTOR_CHECK_SUB_HEADER:
        return "the XA sub-header is damaged";
    case KOVRA_SECTOR_CHECK_EDC:
        return "the EDC does not match";
    case KOVRA_SECTOR_CHECK_ECC_P:
        return "the ECC P parity does not match";
    case KOVRA_SECTOR_CHECK_ECC_Q:
        return "the ECC Q parity does not match";
    default:
        return "check " + std::to_string(check) + " failed";
    }
}

} // namespace

bool has_error_codes(uint8_t type) {
    switch (type) {
    case KOVRA_TRACK_TYPE_MODE1_2352:
    case KOVRA_TRACK_TYPE_MODE2_2352:
    case KOVRA_TRACK_TYPE_MODE2_2336:
    case KOVRA_TRACK_TYPE_CDI_2352:
    case KOVRA_TRACK_TYPE_CDI_2336:
        return true;
    default:
        return false;
    }
}

void check_track_sectors(Image &image, int index, const Track &track,
                         const std::function<void(uint64_t sector, std::string reason)> &failed,
                         const std::function<void(uint64_t sectors)> &progress) {
    const uint32_t stored_size = stored_sector_size(track.type);
    TrackWalker walker(image, stored_size);
    SectorAddressCheck addresses(track.type);
    walker.walk(
        index, track.number_of_sectors, TrackForm::stored,
        [&](uint64_t first, const unsigned char *data, uint64_t count) {
            for (uint64_t sector = 0; sector < count; sector++) {
                int check = KOVRA_SECTOR_CHECK_PASSED;
                Error error;
                const int result = kovra_sector_check(data + sector * stored_size, stored_size,
                                                      track.type, &check, error.out());
                if (result == 0) {
                    failed(track.start_sector + first + sector, check_name(check));
                } else if (result < 0) {
                    failed(track.start_sector + first + sector, cause_in_words(error));
                } else if (auto step =
                               addresses.check(first + sector, data + sector * stored_size)) {
                    failed(track.start_sector + first + sector, std::move(*step));
                }
            }
            return true;
        },
        [&](uint64_t sector, const std::string &message) {
            failed(track.start_sector + sector, message);
            return true;
        },
        progress);
}

} // namespace kovra_tool
