// SPDX-License-Identifier: MIT
// The checks of the copy commands, off the copying thread: each block of
// stored sectors that a copy reads is kept, its sectors checked in slices on
// other threads while the next blocks are read, and handed back in order
// once its checks are done, so that a copy costs about as much as the
// slower of the copying and the checking.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kovra_tool {

class CheckedBlocks {
  public:
    // A block of consecutive stored sectors with what is wrong with each
    // damaged one.
    struct Block {
        uint64_t first = 0; // the first sector's number within its extent
        uint64_t count = 0;
        std::vector<unsigned char> bytes;
        std::vector<std::pair<uint64_t, std::string>> damaged; // sector in the block, reason
    };

    // Blocks of sectors of a track type with error codes, stored_size bytes
    // each, checked on as many threads as the host has cores (at most 8), or
    // on threads.
    CheckedBlocks(uint8_t type, uint32_t stored_size);
    CheckedBlocks(uint8_t type, uint32_t stored_size, size_t threads);
    CheckedBlocks(const CheckedBlocks &) = delete;
    CheckedBlocks &operator=(const CheckedBlocks &) = delete;
    ~CheckedBlocks();

    // Keeps a copy of count sectors from sector first and starts their
    // checks; returns the oldest block, checked, once enough are underway.
    std::optional<Block> push(uint64_t first, const unsigned char *data, uint64_t count);
    // The same for count sectors already in stored, which the block takes.
    std::optional<Block> push(uint64_t first, std::vector<unsigned char> stored, uint64_t count);
    // The oldest block still underway, checked; nothing when none is left.
    std::optional<Block> pop();

  private:
    // Threads that run the checks of the slices, kept for the object's life.
    class Workers {
      public:
        explicit Workers(size_t count);
        Workers(const Workers &) = delete;
        Workers &operator=(const Workers &) = delete;
        ~Workers();
        // Runs task on a worker; on the caller's thread when there is none.
        void run(std::function<void()> task);

      private:
        void work();

        std::mutex mutex_;
        std::condition_variable wake_;
        std::deque<std::function<void()>> tasks_;
        bool stopping_ = false;
        std::vector<std::thread> threads_;
    };

    using Damage = std::vector<std::pair<uint64_t, std::string>>; // sector in the block, reason
    struct Pending {
        Block block;
        std::vector<std::future<Damage>> slices;
    };

    uint8_t type_;
    uint32_t stored_size_;
    size_t slices_; // per block at most
    std::deque<Pending> pending_;
    // The threads of the process, started by the first set of blocks and
    // kept for the next ones (a verify of many small images would otherwise
    // spend its time starting threads); every slice ends before its block
    // goes, as the destructor waits for them.
    static Workers &shared_workers(size_t count);
    Workers &workers_;
};

} // namespace kovra_tool
