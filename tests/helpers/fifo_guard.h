// SPDX-License-Identifier: MIT
// A FIFO for tests of opens that must not block. Its guard opens the FIFO's
// ends when the test has not finished in time, which releases an open that
// waits for the other end: such a test then fails instead of hanging.
#pragma once

#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

class fifo_guard {
  public:
    explicit fifo_guard(std::filesystem::path path,
                        std::chrono::milliseconds limit = std::chrono::seconds(10))
        : path_(std::move(path)) {
        if (mkfifo(path_.c_str(), 0600) != 0) ADD_FAILURE() << "mkfifo failed: " << path_;
        watchdog_ = std::thread([this, limit] { watch(limit); });
    }
    ~fifo_guard() {
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        changed_.notify_all();
        watchdog_.join();
    }
    fifo_guard(const fifo_guard &) = delete;
    fifo_guard &operator=(const fifo_guard &) = delete;

    const std::filesystem::path &path() const { return path_; }
    // True when an open had to be released.
    bool fired() {
        std::lock_guard lock(mutex_);
        return fired_;
    }

  private:
    void watch(std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        if (changed_.wait_for(lock, limit, [this] { return finished_; })) return;
        fired_ = true;
        // Both ends, opened and closed again, release an open waiting on
        // either; repeated until the test is over, for every open that waits.
        while (!finished_) {
            const int reader = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            const int writer = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer != -1) close(writer);
            if (reader != -1) close(reader);
            changed_.wait_for(lock, std::chrono::milliseconds(10), [this] { return finished_; });
        }
    }

    std::filesystem::path path_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool finished_ = false;
    bool fired_ = false;
    std::thread watchdog_;
};
