// SPDX-License-Identifier: MIT
// Jobs run side by side, finished in order.
#include "side_by_side.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace kovra_tool {

namespace {

// Prepared jobs beyond one per worker: enough that a worker rarely waits for
// the next one, few enough to bound the open files and the held output.
constexpr size_t spare_prepared = 2;
constexpr auto wait_interval = std::chrono::milliseconds(250);

class Workers {
  public:
    Workers(size_t count, const SideBySide &jobs, size_t size) : jobs_(jobs), done_(size, false) {
        for (size_t index = 0; index < count; index++) {
            try {
                threads_.emplace_back([this] { work(); });
            } catch (const std::system_error &) {
                break;
            }
        }
    }
    Workers(const Workers &) = delete;
    Workers &operator=(const Workers &) = delete;
    ~Workers() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        queued_.notify_all();
        for (std::thread &thread : threads_) {
            thread.join();
        }
    }

    size_t size() const { return threads_.size(); }

    void queue(size_t job) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            queue_.push_back(job);
        }
        queued_.notify_one();
    }

    // Whether job is done, after waiting a while for it.
    bool wait_for(size_t job) {
        std::unique_lock<std::mutex> lock(mutex_);
        return done_changed_.wait_for(lock, wait_interval, [&] { return bool(done_[job]); });
    }

    bool done(size_t job) {
        const std::lock_guard<std::mutex> lock(mutex_);
        return done_[job];
    }

  private:
    void work() {
        for (;;) {
            size_t job = 0;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                queued_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                if (queue_.empty()) return;
                job = queue_.front();
                queue_.pop_front();
            }
            jobs_.work(job);
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                done_[job] = true;
            }
            done_changed_.notify_all();
        }
    }

    const SideBySide &jobs_;
    std::mutex mutex_;
    std::condition_variable queued_;
    std::condition_variable done_changed_;
    std::deque<size_t> queue_;
    std::vector<bool> done_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace

void run_side_by_side(size_t count, unsigned threads, const SideBySide &jobs) {
    std::optional<Workers> workers;
    if (threads > 1 && count > 1) {
        workers.emplace(std::min<size_t>(threads, count), jobs, count);
    }
    if (!workers || workers->size() == 0) {
        for (size_t job = 0; job < count; job++) {
            jobs.prepare(job);
            jobs.work(job);
            jobs.finish(job);
        }
        return;
    }
    const size_t ahead = workers->size() + spare_prepared;
    size_t prepared = 0;
    for (size_t finished = 0; finished < count;) {
        while (prepared < count && prepared - finished < ahead) {
            jobs.prepare(prepared);
            workers->queue(prepared++);
        }
        if (!workers->wait_for(finished)) {
            jobs.wait();
            continue;
        }
        do {
            jobs.finish(finished++);
        } while (finished < prepared && workers->done(finished));
    }
}

} // namespace kovra_tool
