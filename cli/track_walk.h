// SPDX-License-Identifier: MIT
// Walks stored sectors of one track's own extent in large blocks of whole
// sectors, read through the library's raw read of the extent (or its audio
// samples), and finds the sectors that cannot be read when a block fails.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "block.h"
#include "image.h"

namespace kovra_tool {

// How a track is written: its stored sectors, an audio track's samples, or
// a data track's 2048 bytes of user data (read from the disc stream, its
// stored sectors walked for their checks).
enum class TrackForm { stored, samples, user_data };

class TrackWalker {
  public:
    // Called with consecutive whole sectors: the first one's number within
    // the extent, their bytes and how many there are; returns false to stop
    // the walk.
    using Block = std::function<bool(uint64_t first, const unsigned char *data, uint64_t count)>;
    // Called for a sector (within the extent) that cannot be read, with the
    // library's innermost message in words; returns false to stop the walk.
    using Failure = std::function<bool(uint64_t sector, const std::string &message)>;
    // Called after each block or failed sector with the sectors walked so far
    // in this walk.
    using Progress = std::function<void(uint64_t sectors)>;

    TrackWalker(Image &image, uint32_t stored_size);

    // Walks number_of_sectors sectors of the extent of track index from
    // sector first on; false when on_block or on_failure stopped it.
    bool walk(int index, uint64_t first, uint64_t number_of_sectors, TrackForm form,
              const Block &on_block, const Failure &on_failure, const Progress &on_progress);

  private:
    int64_t read(int index, TrackForm form, uint64_t sector, uint64_t count, Error &error);

    Image &image_;
    uint32_t sector_size_;
    uint64_t block_sectors_;
    BlockBuffer buffer_;
};

} // namespace kovra_tool
