// SPDX-License-Identifier: MIT
// The header address check of raw data sectors: the address follows the sync
// pattern as BCD minutes, seconds and frames, one frame per sector.
#include "sector_address_check.h"

#include <kovra.h>

namespace kovra_tool {

namespace {

constexpr size_t address_offset = 12; // after the 12 bytes of the sync pattern
constexpr int64_t frames_per_second = 75;

int from_bcd(unsigned char value) {
    return (value >> 4) * 10 + (value & 0x0F);
}

// The address in frames; the sector check has made sure that it is BCD.
int64_t frames_of(const unsigned char *address) {
    return (from_bcd(address[0]) * 60 + from_bcd(address[1])) * frames_per_second +
           from_bcd(address[2]);
}

// mm:ss:ff; addresses of BCD fields stay below 100 minutes.
std::string msf(int64_t frames) {
    const int64_t fields[] = {frames / (60 * frames_per_second) % 100,
                              frames / frames_per_second % 60, frames % frames_per_second};
    std::string text;
    for (const int64_t field : fields) {
        if (!text.empty()) {
            text += ':';
        }
        text += static_cast<char>('0' + field / 10);
        text += static_cast<char>('0' + field % 10);
    }
    return text;
}

} // namespace

SectorAddressCheck::SectorAddressCheck(uint8_t type)
    : has_header_(type == KOVRA_TRACK_TYPE_MODE1_2352 || type == KOVRA_TRACK_TYPE_MODE2_2352 ||
                  type == KOVRA_TRACK_TYPE_CDI_2352) {}

std::optional<std::string> SectorAddressCheck::check(uint64_t position,
                                                     const unsigned char *sector) {
    if (!has_header_) {
        return std::nullopt;
    }
    const int64_t address = frames_of(sector + address_offset);
    if (!base_) {
        base_ = address - static_cast<int64_t>(position);
        return std::nullopt;
    }
    const int64_t expected = *base_ + static_cast<int64_t>(position);
    if (address == expected) {
        return std::nullopt;
    }
    return "out of step: the header address is " + msf(address) + ", its position asks for " +
           msf(expected);
}

} // namespace kovra_tool
