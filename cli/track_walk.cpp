// SPDX-License-Identifier: MIT
// Reading a track's stored sectors in blocks.
#include "track_walk.h"

#include <algorithm>

#include "block.h"
#include "message.h"

namespace kovra_tool {

TrackWalker::TrackWalker(Image &image, uint32_t stored_size)
    : image_(image), sector_size_(stored_size),
      // A track of a type that kovra does not know has no stored size.
      block_sectors_(std::max<uint64_t>(1, block_size / std::max<uint32_t>(1, stored_size))),
      buffer_(make_block_buffer()) {}

int64_t TrackWalker::read(int index, TrackForm form, uint64_t sector, uint64_t count,
                          Error &error) {
    const auto size = static_cast<size_t>(count * sector_size_);
    return form == TrackForm::samples
               ? image_.read_extent_samples(index, sector, buffer_.get(), size, error)
               : image_.read_extent_sectors(index, sector, buffer_.get(), size, error);
}

bool TrackWalker::walk(int index, uint64_t first, uint64_t number_of_sectors, TrackForm form,
                       const Block &on_block, const Failure &on_failure,
                       const Progress &on_progress) {
    const uint64_t last = first + number_of_sectors;
    for (uint64_t sector = first; sector < last;) {
        const uint64_t count = std::min(block_sectors_, last - sector);
        Error error;
        if (read(index, form, sector, count, error) == static_cast<int64_t>(count * sector_size_)) {
            if (!on_block(sector, buffer_.get(), count)) {
                return false;
            }
            sector += count;
            on_progress(sector - first);
            continue;
        }
        // The block failed: read it again sector by sector to find out which
        // of its sectors do.
        for (const uint64_t end = sector + count; sector < end; sector++) {
            const int64_t read_count = read(index, form, sector, 1, error);
            if (read_count == static_cast<int64_t>(sector_size_)) {
                if (!on_block(sector, buffer_.get(), 1)) {
                    return false;
                }
            } else if (!on_failure(sector, read_count < 0 ? cause_in_words(error) : "short read")) {
                return false;
            }
            on_progress(sector + 1 - first);
        }
    }
    return true;
}

} // namespace kovra_tool
