// SPDX-License-Identifier: MIT
// The single read of a track's stored sectors for its checks and digests.
#include "extent_pass.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "block.h"
#include "checked_blocks.h"
#include "sector_address_check.h"
#include "track_check.h"
#include "track_hashes.h"
#include "track_walk.h"

namespace kovra_tool {

void run_extent_pass(Image &image, int index, const Track &track, uint64_t first, uint64_t count,
                     const ExtentPass &pass, std::string &digest_failure) {
    const uint32_t stored_size = stored_sector_size(track.type);
    TrackWalker walker(image, stored_size);
    SectorAddressCheck addresses(track.type);
    std::optional<CheckedBlocks> blocks;
    if (pass.check && pass.threads > 1) {
        blocks.emplace(track.type, stored_size, pass.threads);
    }
    bool hashing = pass.digests != nullptr;
    // The findings of a block whose sector checks are done, and its bytes to
    // the digests: called in sector order.
    const auto finish_block = [&](uint64_t block_first, const unsigned char *data,
                                  uint64_t block_count, auto damaged_begin, auto damaged_end) {
        if (!pass.check) return;
        for (uint64_t sector = 0; sector < block_count; sector++) {
            std::optional<std::string> damage;
            if (damaged_begin != damaged_end && damaged_begin->first == sector) {
                damage = std::move(damaged_begin->second);
                ++damaged_begin;
            } else if (pass.check) {
                damage = addresses.check(block_first + sector, data + sector * stored_size);
            }
            if (damage) {
                pass.failed(track.first_sector + block_first + sector, std::move(*damage), false);
            }
        }
    };
    // The buffers of blocks whose bytes are done with, read into again.
    std::vector<std::vector<unsigned char>> spare;
    const auto hand_back = [&](CheckedBlocks::Block block) {
        finish_block(block.first, block.bytes.data(), block.count, block.damaged.begin(),
                     block.damaged.end());
        if (hashing) {
            pass.digests->update(
                std::make_shared<const std::vector<unsigned char>>(std::move(block.bytes)));
        } else {
            spare.push_back(std::move(block.bytes));
        }
    };
    const auto drain = [&] {
        while (blocks) {
            auto block = blocks->pop();
            if (!block) break;
            hand_back(std::move(*block));
        }
    };
    const TrackWalker::Block on_block = [&](uint64_t block_first, const unsigned char *data,
                                            uint64_t block_count) {
        if (blocks) {
            if (auto block = blocks->push(block_first, data, block_count)) {
                hand_back(std::move(*block));
            }
            return true;
        }
        std::vector<std::pair<uint64_t, std::string>> damaged;
        for (uint64_t sector = 0; pass.check && sector < block_count; sector++) {
            if (auto damage = sector_damage(track.type, data + sector * stored_size)) {
                damaged.emplace_back(sector, std::move(*damage));
            }
        }
        finish_block(block_first, data, block_count, damaged.begin(), damaged.end());
        if (hashing) pass.digests->update(data, static_cast<size_t>(block_count * stored_size));
        return true;
    };
    const TrackWalker::Failure on_failure = [&](uint64_t sector, const std::string &message) {
        // The blocks before it first, so that findings keep their order.
        drain();
        pass.failed(track.first_sector + sector, message, true);
        if (hashing) {
            hashing = false;
            digest_failure = unreadable_sector_of_file(track, sector, message);
        }
        return true;
    };
    if (!blocks) {
        walker.walk(index, first, count, TrackForm::stored, on_block, on_failure, pass.progress);
        return;
    }
    // With the checks on other threads each block is read straight into
    // the buffer that its checks take; a block that does not read whole is
    // walked sector by sector to find its failing sectors.
    const uint64_t block_sectors = std::max<uint64_t>(1, block_size / stored_size);
    const uint64_t last = first + count;
    for (uint64_t sector = first; sector < last;) {
        const uint64_t block_count = std::min(block_sectors, last - sector);
        std::vector<unsigned char> bytes;
        if (!spare.empty()) {
            bytes = std::move(spare.back());
            spare.pop_back();
        }
        bytes.resize(static_cast<size_t>(block_count * stored_size));
        Error error;
        if (image.read_extent_sectors(index, sector, bytes.data(), bytes.size(), error) ==
            static_cast<int64_t>(bytes.size())) {
            if (auto block = blocks->push(sector, std::move(bytes), block_count)) {
                hand_back(std::move(*block));
            }
        } else {
            const uint64_t done = sector - first;
            walker.walk(index, sector, block_count, TrackForm::stored, on_block, on_failure,
                        [&](uint64_t sectors) { pass.progress(done + sectors); });
        }
        sector += block_count;
        pass.progress(sector - first);
    }
    drain();
}

} // namespace kovra_tool
