// SPDX-License-Identifier: MIT
// Checking blocks of stored sectors on other threads.
#include "checked_blocks.h"

#include <algorithm>
#include <memory>
#include <system_error>

#include "track_check.h"

namespace kovra_tool {

namespace {

// Blocks underway beyond the one being handed back, and threads at most:
// enough to keep the checks ahead of a copy from memory.
constexpr size_t depth = 4;
constexpr size_t maximum_threads = 8;
// A slice is worth its thread from this many sectors on.
constexpr uint64_t minimum_slice = 16;

} // namespace

CheckedBlocks::Workers::Workers(size_t count) {
    for (size_t index = 0; index < count; index++) {
        try {
            threads_.emplace_back([this] { work(); });
        } catch (const std::system_error &) {
            // Fewer threads, or none: the slices then run where they are asked for.
            break;
        }
    }
}

CheckedBlocks::Workers::~Workers() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread &thread : threads_) {
        thread.join();
    }
}

void CheckedBlocks::Workers::run(std::function<void()> task) {
    if (threads_.empty()) {
        task();
        return;
    }
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void CheckedBlocks::Workers::work() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            if (tasks_.empty()) return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
    }
}

CheckedBlocks::CheckedBlocks(uint8_t type, uint32_t stored_size)
    : CheckedBlocks(type, stored_size,
                    std::clamp<size_t>(std::thread::hardware_concurrency(), 1, maximum_threads)) {}

CheckedBlocks::CheckedBlocks(uint8_t type, uint32_t stored_size, size_t threads)
    : type_(type), stored_size_(stored_size), slices_(std::max<size_t>(threads, 1)),
      workers_(shared_workers(slices_)) {}

CheckedBlocks::Workers &CheckedBlocks::shared_workers(size_t count) {
    static Workers workers(count);
    return workers;
}

CheckedBlocks::~CheckedBlocks() {
    // Every slice underway ends before its block goes.
    while (pop()) {
    }
}

std::optional<CheckedBlocks::Block> CheckedBlocks::push(uint64_t first, const unsigned char *data,
                                                        uint64_t count) {
    return push(first, std::vector<unsigned char>(data, data + count * stored_size_), count);
}

std::optional<CheckedBlocks::Block>
CheckedBlocks::push(uint64_t first, std::vector<unsigned char> stored, uint64_t count) {
    Pending pending;
    pending.block.first = first;
    pending.block.count = count;
    pending.block.bytes = std::move(stored);
    const uint64_t slices =
        std::clamp<uint64_t>(count / minimum_slice, 1, static_cast<uint64_t>(slices_));
    const uint64_t per_slice = (count + slices - 1) / slices;
    const unsigned char *bytes = pending.block.bytes.data();
    for (uint64_t begin = 0; begin < count; begin += per_slice) {
        const uint64_t end = std::min(count, begin + per_slice);
        auto task = std::make_shared<std::packaged_task<Damage()>>([this, bytes, begin, end] {
            Damage damaged;
            for (uint64_t sector = begin; sector < end; sector++) {
                if (auto damage = sector_damage(type_, bytes + sector * stored_size_)) {
                    damaged.emplace_back(sector, std::move(*damage));
                }
            }
            return damaged;
        });
        pending.slices.push_back(task->get_future());
        workers_.run([task] { (*task)(); });
    }
    pending_.push_back(std::move(pending));
    return pending_.size() > depth ? pop() : std::nullopt;
}

std::optional<CheckedBlocks::Block> CheckedBlocks::pop() {
    if (pending_.empty()) {
        return std::nullopt;
    }
    Pending pending = std::move(pending_.front());
    pending_.pop_front();
    for (auto &slice : pending.slices) {
        for (auto &damage : slice.get()) {
            pending.block.damaged.push_back(std::move(damage));
        }
    }
    return std::move(pending.block);
}

} // namespace kovra_tool
