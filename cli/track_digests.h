// SPDX-License-Identifier: MIT
// The digests of one track's file, fed its bytes block by block in order:
// CRC32 (zlib), MD5, SHA-1 and SHA-256 (the host's cryptography). In
// parallel each digest runs on a thread of its own over the same blocks, so
// that the four cost about as much as the slowest of them.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "digest.h"
#include "track_hashes.h"

namespace kovra_tool {

class TrackDigests {
  public:
    using Bytes = std::shared_ptr<const std::vector<unsigned char>>;

    explicit TrackDigests(bool parallel);
    TrackDigests(const TrackDigests &) = delete;
    TrackDigests &operator=(const TrackDigests &) = delete;
    ~TrackDigests();

    // Why the digests cannot be computed; empty when they can.
    const std::string &setup_failure() const { return setup_failure_; }

    // The next bytes of the file, kept until every digest has taken them.
    void update(Bytes bytes);
    // The next bytes of the file, copied when the digests run in parallel.
    void update(const unsigned char *data, size_t size);

    // The hashes of the size bytes fed; failure set when a digest failed.
    TrackHashes finish(uint64_t size);

  private:
    // One digest's thread: takes the blocks queued for digest index.
    void work(size_t index);
    void add(size_t index, const unsigned char *data, size_t size);

    static constexpr size_t digest_count = 4;  // CRC32, MD5, SHA-1, SHA-256
    static constexpr size_t queued_limit = 16; // blocks waiting for a digest at most

    std::string setup_failure_;
    unsigned long crc_ = 0;
    std::vector<std::unique_ptr<Digest>> digests_; // MD5, SHA-1, SHA-256
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Bytes> queues_[digest_count];
    bool finishing_ = false;
    std::vector<std::thread> threads_;
};

} // namespace kovra_tool
