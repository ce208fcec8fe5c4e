// SPDX-License-Identifier: MIT
// Checking the error codes of a track's raw sectors.
#include "track_check.h"

#include <kovra.h>

#include "message.h"
#include "sector_address_check.h"
#include "track_walk.h"

namespace kovra_tool {

namespace {

// Runs the library's sector check over a track and turns each bad sector into a disc sector number
// and a reason. TrackWalker hands over blocks of stored sectors, the first callback checks them
// one by one, and the second reports sectors that could not be read. Both return true, so one bad
// sector does not end the check.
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
    // A check number without a case still yields a usable reason that shows the number.
    default:
        return "check " + std::to_string(check) + " failed";
    }
}

} // namespace

// A type not listed counts as having no codes. check_track_sectors does not ask this itself, so
// the choice of tracks rests with its caller.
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

std::optional<std::string> sector_damage(uint8_t type, const unsigned char *sector) {
    const uint32_t stored_size = stored_sector_size(type);
    int check = KOVRA_SECTOR_CHECK_PASSED;
    Error error;
    const int result = kovra_sector_check(sector, stored_size, type, &check, error.out());
    if (result == 0) return check_name(check);
    if (result < 0) return cause_in_words(error);
    return std::nullopt;
}

void check_track_sectors(
    Image &image, int index, const Track &track, uint64_t first, uint64_t count,
    const std::function<void(uint64_t sector, std::string reason, bool unreadable)> &failed,
    const std::function<void(uint64_t sectors)> &progress) {
    const uint32_t stored_size = stored_sector_size(track.type);
    TrackWalker walker(image, stored_size);
    SectorAddressCheck addresses(track.type);
    walker.walk(
        index, first, count, TrackForm::stored,
        [&](uint64_t block_first, const unsigned char *data, uint64_t block_count) {
            for (uint64_t sector = 0; sector < block_count; sector++) {
                const unsigned char *stored = data + sector * stored_size;
                auto damage = sector_damage(track.type, stored);
                if (!damage) damage = addresses.check(block_first + sector, stored);
                if (damage) {
                    failed(track.first_sector + block_first + sector, std::move(*damage), false);
                }
            }
            return true;
        },
        [&](uint64_t sector, const std::string &message) {
            failed(track.first_sector + sector, message, true);
            return true;
        },
        progress);
}

} // namespace kovra_tool
