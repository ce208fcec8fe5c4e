// SPDX-License-Identifier: MIT
// One read of a track's stored sectors for everything that verify asks of
// them: the checks of each raw data sector (sector check and header address)
// and the digests of the track's file share it. Checks alone are spread over
// threads that each read their parts through a handle of their own; with
// digests one thread reads, in order, and the checks run in slices on other
// threads while the next blocks are read. Either way the findings come back
// in sector order, so that they are the same whatever the number of threads.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "image.h"
#include "track_digests.h"

namespace kovra_tool {

struct ExtentPass {
    unsigned threads = 1; // for the checks and digests of a pass that hashes
    // Other handles of the same image: the checks of a pass that does not
    // hash read through them on threads of their own beside the caller's.
    std::vector<Image *> readers;
    bool check = false;              // check each sector (a type with error codes)
    TrackDigests *digests = nullptr; // fed every byte when given
    // A sector that fails (disc sector, reason, whether it could not be read
    // at all), in sector order.
    std::function<void(uint64_t sector, std::string reason, bool unreadable)> failed;
    // The sectors done so far.
    std::function<void(uint64_t sectors)> progress;
};

// Walks count stored sectors of the own extent of track index from sector
// first of the extent on. A sector that cannot be read stops the digests,
// with its reason in digest_failure.
void run_extent_pass(Image &image, int index, const Track &track, uint64_t first, uint64_t count,
                     const ExtentPass &pass, std::string &digest_failure);

} // namespace kovra_tool
