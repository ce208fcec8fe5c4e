// SPDX-License-Identifier: MIT
// The checks of a copy from memory: stored sectors that are already in
// memory (a mapped piece of a data file) checked in chunks on other threads
// while the copy of the chunks goes on, without copying them, each chunk's
// damaged sectors handed back in order.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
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

    // Checks count sectors of a track type with error codes, stored_size
    // bytes each, from sectors on, in chunks of chunk_sectors, on as many
    // threads as the host has cores (at most 8). sectors stays valid for
    // the object's life.
    ChunkChecks(uint8_t type, uint32_t stored_size, const unsigned char *sectors, uint64_t count,
                uint64_t chunk_sectors);
    ChunkChecks(const ChunkChecks &) = delete;
    ChunkChecks &operator=(const ChunkChecks &) = delete;
    // Stops the checks not yet begun and waits for the others.
    ~ChunkChecks();

    // The damaged sectors of chunk (counted from sectors), once checked;
    // the caller's thread checks chunks itself while it waits.
    Damage wait(uint64_t chunk);

  private:
    // Checks chunks until none is left; false once stopped.
    void work();
    // Checks the next chunk not yet taken; false when none is left.
    bool check_next();

    uint8_t type_;
    uint32_t stored_size_;
    const unsigned char *sectors_;
    uint64_t count_;
    uint64_t chunk_sectors_;
    uint64_t chunks_;
    std::atomic<uint64_t> next_{0}; // the first chunk not yet taken
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::condition_variable checked_;
    std::vector<std::optional<Damage>> damage_; // by chunk, once checked
    std::vector<std::thread> threads_;
};

} // namespace kovra_tool
