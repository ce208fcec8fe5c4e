// SPDX-License-Identifier: MIT
// Handles on several threads: an abort signalled from another thread while a
// read runs, and whole reads of one image on several threads at once, each
// thread with its own handle. The thread sanitizer build runs these.
#include <gtest/gtest.h>

#include <kovra.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "helpers/disc_image.h"
#include "helpers/error_text.h"
#include "helpers/handle_owner.h"
#include "helpers/memory_source.h"
#include "vorrel/vorrel_pool.h"

namespace {

// Forty tracks of ten MODE1/2352 sectors in one file: a read makes one pass
// per track and tests the abort flag after each.
std::string forty_tracks() {
    std::string cue = "FILE \"disc.bin\" BINARY\n";
    for (int number = 1; number <= 40; number++) {
        char lines[64];
        std::snprintf(lines, sizeof(lines), "TRACK %02d MODE1/2352\nINDEX 01 00:%02d:%02d\n",
                      number, (number - 1) * 10 / 75, (number - 1) * 10 % 75);
        cue += lines;
    }
    return cue;
}

// One thread waits until another has reached a point.
class latch {
  public:
    void open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return open_; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

TEST(AccessConcurrency, AbortSignalledWhileAReadRunsEndsItAfterThePass) {
    const std::string cue = forty_tracks();
    memory_source sheet{std::vector<uint8_t>(cue.begin(), cue.end()), nullptr};
    // The first read of the data file holds the reader inside its first pass
    // until the abort has been signalled from this thread.
    latch reading;
    latch signalled;
    memory_source image{stored_sectors(sector_kind::mode1_2352, 0, 400),
                        [&](memory_operation operation) {
                            if (operation == memory_operation::read && image.reads == 1) {
                                reading.open();
                                signalled.wait();
                            }
                            return memory_fault::none;
                        }};
    vorrel_handle *toc = memory_handle(sheet);
    vorrel_pool *pool = nullptr;
    ASSERT_EQ(vorrel_pool_initialize(&pool, 1, 0, nullptr), 1);
    ASSERT_EQ(
        vorrel_pool_set_handle(pool, 0, memory_handle(image), VORREL_ACCESS_FLAG_READ, nullptr), 1);
    handle_owner owner;
    ASSERT_EQ(kovra_handle_open_file_io_handle(owner.handle, toc, 1, nullptr), 1);
    ASSERT_EQ(kovra_handle_open_data_files_file_io_pool(owner.handle, pool, nullptr), 1);

    std::vector<uint8_t> buffer(400 * 2048);
    int64_t count = 0;
    std::thread reader([&] {
        count = kovra_handle_read_buffer(owner.handle, buffer.data(), buffer.size(), nullptr);
    });
    reading.wait();
    EXPECT_EQ(kovra_handle_signal_abort(owner.handle, nullptr), 1);
    signalled.open();
    reader.join();
    EXPECT_EQ(count, 10 * 2048) << "the read ends after the pass it was in";
    const auto expected = expected_stream(sector_kind::mode1_2352, 0, 10);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), buffer.begin()));

    EXPECT_EQ(kovra_handle_close(owner.handle, nullptr), 0);
    EXPECT_EQ(vorrel_pool_free(&pool, nullptr), 1);
    EXPECT_EQ(vorrel_handle_free(&toc, nullptr), 1);
}

TEST(AccessConcurrency, AbortSignalledAtAnyMomentOfAReadEndsItAtAPassBoundary) {
    // Nothing orders the signal and the reader's tests of the flag, which
    // the thread sanitizer then checks; the read stops after some pass.
    temporary_directory directory;
    directory.write("disc.bin", stored_sectors(sector_kind::mode1_2352, 0, 400));
    const auto sheet = directory.write("disc.cue", forty_tracks());
    constexpr int64_t pass = 10 * 2048;
    for (int round = 0; round < 20; round++) {
        handle_owner owner;
        ASSERT_EQ(kovra_handle_open(owner.handle, sheet.string().c_str(), 1, nullptr), 1);
        ASSERT_EQ(kovra_handle_open_data_files(owner.handle, nullptr), 1);
        std::vector<uint8_t> buffer(400 * 2048);
        int64_t count = 0;
        std::thread reader([&] {
            count = kovra_handle_read_buffer(owner.handle, buffer.data(), buffer.size(), nullptr);
        });
        EXPECT_EQ(kovra_handle_signal_abort(owner.handle, nullptr), 1);
        reader.join();
        EXPECT_GE(count, pass) << "round " << round;
        EXPECT_EQ(count % pass, 0) << "round " << round;
        // The flag stays set: a read that follows makes one pass, if any is left.
        EXPECT_EQ(kovra_handle_read_buffer(owner.handle, buffer.data(), buffer.size(), nullptr),
                  count < 400 * 2048 ? pass : 0)
            << "round " << round;
    }
}

TEST(AccessConcurrency, WholeReadsOnSeveralThreadsEachWithItsOwnHandle) {
    temporary_directory directory;
    // Two data files, so that a limit of one open file makes each handle's
    // pool close and reopen them while the other threads read.
    directory.write("a.bin", stored_sectors(sector_kind::mode1_2352, 0, 30));
    directory.write("b.bin", stored_sectors(sector_kind::mode2_2352, 30, 30));
    const auto sheet = directory.write(
        "disc.cue", "FILE \"a.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"
                    "FILE \"b.bin\" BINARY\nTRACK 02 MODE2/2352\nINDEX 01 00:00:30\n");
    auto expected = expected_stream(sector_kind::mode1_2352, 0, 30);
    append(expected, expected_stream(sector_kind::mode2_2352, 30, 30));

    constexpr int threads = 4;
    std::vector<std::string> failures(threads);
    const auto run = [&](int thread) {
        for (int round = 0; round < 20; round++) {
            kovra_handle_t *handle = nullptr;
            kovra_error_t *error = nullptr;
            std::vector<uint8_t> stream;
            bool succeeded =
                kovra_handle_initialize(&handle, &error) == 1 &&
                kovra_handle_set_maximum_number_of_open_handles(handle, thread % 2, &error) == 1 &&
                kovra_handle_open(handle, sheet.string().c_str(), KOVRA_ACCESS_FLAG_READ, &error) ==
                    1 &&
                kovra_handle_open_data_files(handle, &error) == 1;
            std::vector<uint8_t> buffer(5 * 2048 + 300);
            for (int64_t count = 1; succeeded && count > 0;) {
                count = kovra_handle_read_buffer(handle, buffer.data(), buffer.size(), &error);
                if (count < 0) succeeded = false;
                if (count > 0) stream.insert(stream.end(), buffer.begin(), buffer.begin() + count);
            }
            if (!succeeded || stream != expected) {
                failures[static_cast<size_t>(thread)] =
                    "round " + std::to_string(round) + ": " +
                    error_backtrace(reinterpret_cast<tesk_error *>(error));
            }
            kovra_error_free(&error);
            kovra_handle_free(&handle, nullptr);
            if (!failures[static_cast<size_t>(thread)].empty()) return;
        }
    };
    std::vector<std::thread> readers;
    for (int thread = 0; thread < threads; thread++)
        readers.emplace_back(run, thread);
    for (auto &reader : readers)
        reader.join();
    for (int thread = 0; thread < threads; thread++) {
        EXPECT_EQ(failures[static_cast<size_t>(thread)], "") << "thread " << thread;
    }
}

} // namespace
