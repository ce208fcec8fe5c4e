// SPDX-License-Identifier: MIT
// The checks of a copy by the kernel: the stored sectors of a piece of a
// data file checked in chunks on other threads while the copy of the chunks
// goes on, each chunk's damaged sectors handed back in order. The checks run
// only a few chunks ahead of the copy, so that the copy finds the bytes in
// the processor's cache where the checks have just read them, and threads
// are added only while the copy has to wait for the checks, so that on a
// busy host the checks take no more cores than they need to keep up.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kovra_tool {

class ChunkChecks {
  public:
    using Damage = std::vector<std::pair<uint64_t, std::string>>; // sector, reason
    // Called with the sectors of a chunk, from sector first, once they are
    // checked; on several threads at once.
    using Checked = std::function<void(uint64_t first, uint64_t count)>;

    // Checks count sectors of a track type with error codes, stored_size
    // bytes each, from sectors on, in chunks of chunk_sectors; checked (when
    // given) hears of each chunk done. sectors stays valid for the object's
    // life.
    ChunkChecks(uint8_t type, uint32_t stored_size, const unsigned char *sectors, uint64_t count,
                uint64_t chunk_sectors, Checked checked = nullptr);
    ChunkChecks(const ChunkChecks &) = delete;
    ChunkChecks &operator=(const ChunkChecks &) = delete;
    // Stops the checks not yet begun and waits for the others.
    ~ChunkChecks();

    // The damaged sectors of chunk (counted from the first sector), once
    // checked; the checks then run on to at most a few chunks beyond it.
    // Called on one thread, for the chunks in order; that thread checks
    // chunks itself when no thread can be started.
    Damage wait(uint64_t chunk);

  private:
    // Checks chunks on a thread of its own until none is left.
    void work();
    // Checks the next chunk not yet taken, once the copy is near enough;
    // false when none is left or the checks stop.
    bool check_next();
    // Starts one more thread unless there are enough; false when none starts.
    bool add_thread();

    uint8_t type_;
    uint32_t stored_size_;
    uint64_t count_;
    uint64_t chunk_sectors_;
    uint64_t chunks_;
    const unsigned char *sectors_;
    Checked on_checked_;
    std::atomic<uint64_t> next_{0};             // the first chunk not yet taken
    std::mutex mutex_;                          // guards what follows but threads_
    bool stopping_ = false;                     // set by the destructor
    std::condition_variable checked_;           // a chunk's damage is in
    uint64_t copying_ = 0;                      // the chunk that the copy waits for last
    std::condition_variable copy_moved_;        // copying_ moved or stopping_ set
    std::vector<std::optional<Damage>> damage_; // by chunk, once checked
    std::vector<std::thread> threads_;
};

} // namespace kovra_tool
