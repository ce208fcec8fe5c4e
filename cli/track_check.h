// SPDX-License-Identifier: MIT
// The check of a track's raw data sectors with the library's sector check:
// sync pattern, header, XA sub-header, EDC and, in mode 1, the P and Q parity;
// then whether their header addresses run in step with their positions.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "image.h"

namespace kovra_tool {

// Whether the sectors of a track type carry error codes that can be checked:
// MODE1/2352, MODE2/2352, MODE2/2336 and the CD-i types.
bool has_error_codes(uint8_t type);

// Checks every stored sector of track index. failed is called with the disc
// sector and the reason for each sector that fails a check or cannot be read;
// progress with the number of the track's sectors done.
void check_track_sectors(Image &image, int index, const Track &track,
                         const std::function<void(uint64_t sector, std::string reason)> &failed,
                         const std::function<void(uint64_t sectors)> &progress);

} // namespace kovra_tool
