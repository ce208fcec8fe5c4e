// SPDX-License-Identifier: MIT
// Whether the header addresses of a data track's raw sectors run in step with
// their positions: a duplicated, missing or moved sector shows as an address
// that is not the one its position asks for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kovra_tool {

class SectorAddressCheck {
  public:
    // For the sectors of one track of type (a track type without headers,
    // such as MODE2/2336 or AUDIO, is never checked).
    explicit SectorAddressCheck(uint8_t type);

    // The finding for the stored sector at position (counted from the
    // track's first), which passed the sector check; nothing when it is in
    // step. The first sector looked at sets the address of position 0: an
    // image need not begin at the disc's first sector.
    std::optional<std::string> check(uint64_t position, const unsigned char *sector);

    // Whether the address of position 0 is known (always for a type without
    // headers); from then on copies of the check agree on every sector.
    bool anchored() const { return !has_header_ || base_.has_value(); }

  private:
    bool has_header_;
    std::optional<int64_t> base_; // the address of position 0, in frames
};

} // namespace kovra_tool
