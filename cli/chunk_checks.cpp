// SPDX-License-Identifier: MIT
// Checking sectors in memory on other threads, chunk by chunk.
#include "chunk_checks.h"

#include <algorithm>
#include <system_error>

#include "track_check.h"

namespace kovra_tool {

namespace {

constexpr size_t maximum_threads = 8;

} // namespace

ChunkChecks::ChunkChecks(uint8_t type, uint32_t stored_size, const unsigned char *sectors,
                         uint64_t count, uint64_t chunk_sectors)
    : type_(type), stored_size_(stored_size), sectors_(sectors), count_(count),
      chunk_sectors_(std::max<uint64_t>(chunk_sectors, 1)),
      chunks_((count + chunk_sectors_ - 1) / chunk_sectors_),
      damage_(static_cast<size_t>(chunks_)) {
    const size_t threads = std::min<uint64_t>(
        chunks_, std::clamp<size_t>(std::thread::hardware_concurrency(), 1, maximum_threads));
    for (size_t index = 0; index < threads; index++) {
        try {
            threads_.emplace_back([this] { work(); });
        } catch (const std::system_error &) {
            // Fewer threads, or none: wait() checks the chunks that are left.
            break;
        }
    }
}

ChunkChecks::~ChunkChecks() {
    stopping_ = true;
    for (std::thread &thread : threads_) {
        thread.join();
    }
}

void ChunkChecks::work() {
    while (!stopping_ && check_next()) {
    }
}

bool ChunkChecks::check_next() {
    const uint64_t chunk = next_.fetch_add(1);
    if (chunk >= chunks_) return false;
    const uint64_t first = chunk * chunk_sectors_;
    const uint64_t end = std::min(count_, first + chunk_sectors_);
    Damage damaged;
    for (uint64_t sector = first; sector < end; sector++) {
        if (auto damage = sector_damage(type_, sectors_ + sector * stored_size_)) {
            damaged.emplace_back(sector, std::move(*damage));
        }
    }
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        damage_[static_cast<size_t>(chunk)] = std::move(damaged);
    }
    checked_.notify_all();
    return true;
}

ChunkChecks::Damage ChunkChecks::wait(uint64_t chunk) {
    const auto at = static_cast<size_t>(chunk);
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (damage_[at]) return std::move(*damage_[at]);
            // Every chunk up to this one is taken: another thread is on it.
            if (next_.load() > chunk) {
                checked_.wait(lock, [&] { return damage_[at].has_value(); });
                return std::move(*damage_[at]);
            }
        }
        check_next();
    }
}

} // namespace kovra_tool
