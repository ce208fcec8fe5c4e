// SPDX-License-Identifier: MIT
// The check of a track's raw data sectors with the library's sector check:
// sync pattern, header, XA sub-header, EDC and, in mode 1, the P and Q parity;
// then whether their header addresses run in step with their positions.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "image.h"

namespace kovra_tool {

// Whether the sectors of a track type carry error codes that can be checked:
// MODE1/2352, MODE2/2352, MODE2/2336 and the CD-i types.
bool has_error_codes(uint8_t type);

// What is wrong with one stored sector of a track of a type with error codes
// (has_error_codes), in words; nothing when it is sound.
std::optional<std::string> sector_damage(uint8_t type, const unsigned char *sector);

// Checks count stored sectors of the own extent of track index from sector
// first of the extent on. failed is called with the disc sector, the reason
// and whether the sector could not be read at all, for each sector that fails
// a check or cannot be read; progress with the number of sectors done.
void check_track_sectors(
    Image &image, int index, const Track &track, uint64_t first, uint64_t count,
    const std::function<void(uint64_t sector, std::string reason, bool unreadable)> &failed,
    const std::function<void(uint64_t sectors)> &progress);

} // namespace kovra_tool
