// SPDX-License-Identifier: MIT
// Checking the sectors of a copy on other threads, chunk by chunk.
#include "chunk_checks.h"

#include <algorithm>
#include <system_error>

#include "track_check.h"

namespace kovra_tool {

namespace {

// How many chunks the checks may run ahead of the copy: enough to keep the
// copy from waiting, few enough that the bytes are still in the cache when
// the copy reads them (measured with bench/track-files.sh).
constexpr uint64_t lead = 4;
// Threads at first, and at most: with the library's fast sector check two
// keep ahead of a copy from the page cache, and more than the chunks that
// may be checked at once have nothing to do.
constexpr size_t first_threads = 2;
constexpr size_t maximum_threads = lead + 1;

} // namespace

ChunkChecks::ChunkChecks(uint8_t type, uint32_t stored_size, const unsigned char *sectors,
                         uint64_t count, uint64_t chunk_sectors, Checked checked)
    : type_(type), stored_size_(stored_size), count_(count),
      chunk_sectors_(std::max<uint64_t>(chunk_sectors, 1)),
      chunks_((count + chunk_sectors_ - 1) / chunk_sectors_), sectors_(sectors),
      on_checked_(std::move(checked)), damage_(static_cast<size_t>(chunks_)) {
    while (threads_.size() < first_threads && add_thread()) {
    }
}

ChunkChecks::~ChunkChecks() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    copy_moved_.notify_all();
    for (std::thread &thread : threads_) {
        thread.join();
    }
}

bool ChunkChecks::add_thread() {
    const size_t most = std::min<uint64_t>(
        chunks_, std::clamp<size_t>(std::thread::hardware_concurrency(), 1, maximum_threads));
    if (threads_.size() >= most) return false;
    try {
        threads_.emplace_back([this] { work(); });
    } catch (const std::system_error &) {
        // Fewer threads, or none: wait() checks the chunks that are left.
        return false;
    }
    return true;
}

void ChunkChecks::work() {
    while (check_next()) {
    }
}

bool ChunkChecks::check_next() {
    const uint64_t chunk = next_.fetch_add(1);
    if (chunk >= chunks_) return false;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        copy_moved_.wait(lock, [&] { return stopping_ || chunk <= copying_ + lead; });
        if (stopping_) return false;
    }
    const uint64_t first = chunk * chunk_sectors_;
    const uint64_t end = std::min(count_, first + chunk_sectors_);
    Damage damaged;
    for (uint64_t sector = first; sector < end; sector++) {
        if (auto damage = sector_damage(type_, sectors_ + sector * stored_size_)) {
            damaged.emplace_back(sector, std::move(*damage));
        }
    }
    if (on_checked_) on_checked_(first, end - first);
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        damage_[static_cast<size_t>(chunk)] = std::move(damaged);
    }
    checked_.notify_all();
    return true;
}

ChunkChecks::Damage ChunkChecks::wait(uint64_t chunk) {
    const auto at = static_cast<size_t>(chunk);
    std::unique_lock<std::mutex> lock(mutex_);
    copying_ = chunk;
    copy_moved_.notify_all();
    if (!damage_[at]) {
        // The checks are behind the copy: a thread more helps them catch up.
        lock.unlock();
        add_thread();
        if (threads_.empty()) {
            while (next_.load() <= chunk && check_next()) {
            }
        }
        lock.lock();
        checked_.wait(lock, [&] { return damage_[at].has_value(); });
    }
    return std::move(*damage_[at]);
}

} // namespace kovra_tool
