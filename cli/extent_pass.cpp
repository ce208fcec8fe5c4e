// SPDX-License-Identifier: MIT
// The single read of a track's stored sectors for its checks and digests.
#include "extent_pass.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "block.h"
#include "checked_blocks.h"
#include "sector_address_check.h"
#include "track_check.h"
#include "track_hashes.h"
#include "track_walk.h"

namespace kovra_tool {

namespace {

// The checks alone read in pieces that stay in a core's cache while they are
// checked; a thread takes a segment of them at a time.
constexpr uint64_t piece_sectors = 32;
constexpr uint64_t segment_sectors = 16 * piece_sectors;

// A sector that fails: its number within the extent, why, and whether it
// could not be read at all.
struct Finding {
    uint64_t sector;
    std::string reason;
    bool unreadable;
};

// Checks the sectors of one segment, read through image, appending what
// fails to findings in sector order.
class SegmentCheck {
  public:
    SegmentCheck(Image &image, int index, const Track &track, const SectorAddressCheck &addresses)
        : image_(image), index_(index), type_(track.type),
          stored_size_(stored_sector_size(track.type)), addresses_(addresses),
          buffer_(make_block_buffer()) {}

    const SectorAddressCheck &addresses() const { return addresses_; }

    void run(uint64_t first, uint64_t count, std::vector<Finding> &findings) {
        for (uint64_t sector = first; sector < first + count;) {
            const uint64_t piece = std::min(piece_sectors, first + count - sector);
            const auto size = static_cast<size_t>(piece * stored_size_);
            Error error;
            if (image_.read_extent_sectors(index_, sector, buffer_.get(), size, error) ==
                static_cast<int64_t>(size)) {
                check(sector, buffer_.get(), piece, findings);
            } else {
                walk(sector, piece, findings);
            }
            sector += piece;
        }
    }

  private:
    void check(uint64_t first, const unsigned char *data, uint64_t count,
               std::vector<Finding> &findings) {
        for (uint64_t sector = 0; sector < count; sector++) {
            const unsigned char *stored = data + sector * stored_size_;
            std::optional<std::string> damage = sector_damage(type_, stored);
            if (!damage) {
                damage = addresses_.check(first + sector, stored);
            }
            if (damage) {
                findings.push_back({first + sector, std::move(*damage), false});
            }
        }
    }

    // A piece that does not read whole, sector by sector.
    void walk(uint64_t first, uint64_t count, std::vector<Finding> &findings) {
        if (!walker_) {
            walker_.emplace(image_, stored_size_);
        }
        walker_->walk(
            index_, first, count, TrackForm::stored,
            [&](uint64_t sector, const unsigned char *data, uint64_t sectors) {
                check(sector, data, sectors, findings);
                return true;
            },
            [&](uint64_t sector, const std::string &message) {
                findings.push_back({sector, message, true});
                return true;
            },
            [](uint64_t) {});
    }

    Image &image_;
    int index_;
    uint8_t type_;
    uint32_t stored_size_;
    SectorAddressCheck addresses_;
    BlockBuffer buffer_;
    std::optional<TrackWalker> walker_;
};

// The checks without digests: each thread reads the segments it takes
// through a handle of its own (image on the calling thread, the readers on
// the others), so that reading is spread over the cores as well. The first
// segments are checked on the calling thread until the header address of
// position 0 is known, so that every thread's address check agrees.
void run_parallel_checks(Image &image, int index, const Track &track, uint64_t first,
                         uint64_t count, const ExtentPass &pass) {
    const uint64_t segments = (count + segment_sectors - 1) / segment_sectors;
    std::vector<std::vector<Finding>> findings(segments);
    const auto segment_range = [&](uint64_t segment) {
        const uint64_t begin = first + segment * segment_sectors;
        return std::pair(begin, std::min(segment_sectors, first + count - begin));
    };
    SegmentCheck own(image, index, track, SectorAddressCheck(track.type));
    uint64_t segment = 0;
    for (; segment < segments && (segment == 0 || !own.addresses().anchored()); segment++) {
        const auto [begin, sectors] = segment_range(segment);
        own.run(begin, sectors, findings[segment]);
        pass.progress(begin + sectors - first);
    }
    std::atomic<uint64_t> next{segment};
    std::atomic<uint64_t> done_sectors{std::min(count, segment * segment_sectors)};
    const SectorAddressCheck anchored = own.addresses();
    const auto work = [&](Image &reader) {
        SegmentCheck check(reader, index, track, anchored);
        for (uint64_t taken = next++; taken < segments; taken = next++) {
            const auto [begin, sectors] = segment_range(taken);
            check.run(begin, sectors, findings[taken]);
            done_sectors += sectors;
        }
    };
    std::vector<std::thread> threads;
    for (Image *reader : pass.readers) {
        if (next >= segments) break;
        try {
            threads.emplace_back(work, std::ref(*reader));
        } catch (const std::system_error &) {
            // Fewer threads: the others take their segments.
            break;
        }
    }
    {
        SegmentCheck check(image, index, track, anchored);
        for (uint64_t taken = next++; taken < segments; taken = next++) {
            const auto [begin, sectors] = segment_range(taken);
            check.run(begin, sectors, findings[taken]);
            done_sectors += sectors;
            pass.progress(done_sectors);
        }
    }
    for (std::thread &thread : threads) {
        thread.join();
    }
    pass.progress(count);
    for (std::vector<Finding> &segment_findings : findings) {
        for (Finding &finding : segment_findings) {
            pass.failed(track.first_sector + finding.sector, std::move(finding.reason),
                        finding.unreadable);
        }
    }
}

} // namespace

void run_extent_pass(Image &image, int index, const Track &track, uint64_t first, uint64_t count,
                     const ExtentPass &pass, std::string &digest_failure) {
    if (pass.check && pass.digests == nullptr) {
        run_parallel_checks(image, index, track, first, count, pass);
        return;
    }
    const uint32_t stored_size = stored_sector_size(track.type);
    TrackWalker walker(image, stored_size);
    SectorAddressCheck addresses(track.type);
    // The digests take a thread each of the threads; the checks, which cost
    // far less than the slowest digest, the rest.
    std::optional<CheckedBlocks> blocks;
    if (pass.check && pass.threads > 1) {
        blocks.emplace(track.type, stored_size,
                       std::max<size_t>(1, pass.threads - std::min(pass.threads, 4u)));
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
