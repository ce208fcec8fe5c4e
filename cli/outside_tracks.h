// SPDX-License-Identifier: MIT
// The stored bytes of an image's data files that no track's own extent
// holds: a lead-out or a gap between sessions stored in a data file, or the
// bytes after a data file's last whole sector. The track files of split and
// the BIN of merge leave them out, so they name them instead of losing them
// silently.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image.h"

namespace kovra_tool {

// Each run of such bytes in words: how many sectors (or bytes, when they are
// not whole sectors of the track before them) of which data file, from which
// byte to which, and after which track; in the order of the data files.
std::vector<std::string> runs_outside_tracks(const Layout &layout);

} // namespace kovra_tool
