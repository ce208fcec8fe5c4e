// SPDX-License-Identifier: MIT
// Fault sweeps over a whole open, open of the data files, read of the whole
// disc stream, of every track as stored and of every audio track's samples,
// and close, on small images of one and of several data files:
// the k-th read, seek, get-size or open of the caller's IO handles fails (or
// the k-th read returns short), and the k-th allocation fails, for every k
// that the sequence reaches. Each fault must give the library's error (-1
// with an error object), unless a read makes up for it: for a short read by
// reading on, for a failed or short read-ahead by reading what it asked;
// nothing may crash, and the sanitizer build checks that nothing leaks.
#include <gtest/gtest.h>

#include <kovra.h>

#include <cstring>
#include <string>
#include <vector>

#include "helpers/disc_image.h"
#include "helpers/error_text.h"
#include "helpers/fault_injection.h"
#include "helpers/handle_owner.h"
#include "helpers/memory_source.h"
#include "vorrel/vorrel_handle.h"
#include "vorrel/vorrel_pool.h"

namespace {

struct data_file {
    std::string name;
    std::vector<uint8_t> bytes;
};

struct sweep_image {
    const char *name;
    std::string cue_sheet;
    std::vector<data_file> data_files;
    // What the sequence reads: the disc stream, then each track's stored
    // sectors, then each audio track's samples.
    std::vector<uint8_t> delivered;
};

std::vector<uint8_t> joined(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> result;
    for (const auto &part : parts)
        append(result, part);
    return result;
}

std::vector<sweep_image> sweep_images() {
    using enum sector_kind;
    return {
        {"one file, MODE1/2352 and audio",
         "FILE \"disc.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"
         "TRACK 02 AUDIO\nINDEX 01 00:00:04\n",
         {{"disc.bin", joined({stored_sectors(mode1_2352, 0, 4), stored_sectors(audio, 4, 3)})}},
         joined({expected_stream(mode1_2352, 0, 4), expected_stream(audio, 4, 3),
                 stored_sectors(mode1_2352, 0, 4), stored_sectors(audio, 4, 3),
                 stored_sectors(audio, 4, 3)})},
        // The lead-out's sectors follow track 1's in its file.
        {"two sessions, a lead-out, two files",
         "REM SESSION 01\nFILE \"a.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"
         "REM LEAD-OUT 00:00:06\nREM SESSION 02\nFILE \"b.bin\" BINARY\n"
         "TRACK 02 AUDIO\nINDEX 01 00:00:08\n",
         {{"a.bin", stored_sectors(mode1_2352, 0, 8)}, {"b.bin", stored_sectors(audio, 8, 4)}},
         joined({expected_stream(mode1_2352, 0, 8), expected_stream(audio, 8, 4),
                 stored_sectors(mode1_2352, 0, 6), stored_sectors(audio, 8, 4),
                 stored_sectors(audio, 8, 4)})},
        {"three files, MODE2/2352, audio and MODE1/2048",
         "FILE \"x.bin\" BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\n"
         "FILE \"y.bin\" BINARY\nTRACK 02 AUDIO\nINDEX 01 00:00:03\n"
         "FILE \"z.bin\" BINARY\nTRACK 03 MODE1/2048\nINDEX 01 00:00:06\n",
         {{"x.bin", stored_sectors(mode2_2352, 0, 3)},
          {"y.bin", stored_sectors(audio, 3, 3)},
          {"z.bin", stored_sectors(mode1_2048, 6, 3)}},
         joined({expected_stream(mode2_2352, 0, 3), expected_stream(audio, 3, 3),
                 expected_stream(mode1_2048, 6, 3), stored_sectors(mode2_2352, 0, 3),
                 stored_sectors(audio, 3, 3), stored_sectors(mode1_2048, 6, 3),
                 stored_sectors(audio, 3, 3)})},
    };
}

// The pool keeps every data file open, or only one, which makes it close and
// reopen them (and seek them back) as the read moves from file to file.
constexpr int pool_limits[] = {0, 1};

// A whole read in requests that end inside sectors.
constexpr size_t request_size = 3 * 2048 + 100;

// Which call of the caller's IO handles faults, counted over all of them:
// every open, read, seek and get-size when they fail, every read when reads
// come short.
struct fault_plan {
    memory_fault mode = memory_fault::fail;
    int64_t at = 0; // 1 for the first call; 0: none faults
    int64_t calls = 0;
    bool injected = false;

    memory_fault operator()(memory_operation operation) {
        if (mode == memory_fault::short_read && operation != memory_operation::read) {
            return memory_fault::none;
        }
        if (++calls != at) return memory_fault::none;
        injected = true;
        return mode;
    }
};

// What one run of the sequence gave.
struct sequence_outcome {
    bool succeeded = false;
    std::vector<uint8_t> delivered;
    std::string failed_step;   // empty on success
    bool error_object = false; // the failed step left an error object
    std::string innermost;     // its innermost message
};

// Reads with read until it delivers 0 bytes or fails.
template <typename Read>
bool read_until_end(std::vector<uint8_t> &delivered, size_t buffer_size, Read read) {
    std::vector<uint8_t> buffer(buffer_size);
    for (uint64_t total = 0;;) {
        const int64_t count = read(buffer, total);
        if (count == 0) return true;
        if (count < 0) {
            EXPECT_EQ(count, -1);
            return false;
        }
        delivered.insert(delivered.end(), buffer.begin(), buffer.begin() + count);
        total += static_cast<uint64_t>(count);
    }
}

// The whole disc stream, then every track's stored sectors, then every
// audio track's samples.
bool read_all(kovra_handle_t *handle, std::vector<uint8_t> &delivered, scoped_error &error) {
    if (!read_until_end(delivered, request_size, [&](std::vector<uint8_t> &buffer, uint64_t) {
            return kovra_handle_read_buffer(handle, buffer.data(), buffer.size(), out(error));
        })) {
        return false;
    }
    int tracks = 0;
    if (kovra_handle_get_number_of_tracks(handle, &tracks, out(error)) != 1) return false;
    std::vector<bool> audio;
    for (int track = 0; track < tracks; track++) {
        uint64_t start = 0;
        uint64_t sectors = 0;
        uint8_t type = 0;
        int file = 0;
        uint64_t file_start = 0;
        uint32_t sector_size = 0;
        if (kovra_handle_get_track(handle, track, &start, &sectors, &type, &file, &file_start,
                                   out(error)) != 1 ||
            kovra_handle_get_track_bytes_per_sector(handle, track, &sector_size, out(error)) != 1) {
            return false;
        }
        audio.push_back(type == KOVRA_TRACK_TYPE_AUDIO);
        // Two stored sectors a request.
        if (!read_until_end(delivered, 2 * sector_size, [&](auto &buffer, uint64_t total) {
                return kovra_handle_read_track_sectors(handle, track, total / sector_size,
                                                       buffer.data(), buffer.size(), out(error));
            })) {
            return false;
        }
    }
    for (int track = 0; track < tracks; track++) {
        if (!audio[static_cast<size_t>(track)]) continue;
        if (!read_until_end(delivered, 2 * 2352, [&](auto &buffer, uint64_t total) {
                return kovra_handle_read_track_samples(handle, track, total / 2352, buffer.data(),
                                                       buffer.size(), out(error));
            })) {
            return false;
        }
    }
    return true;
}

// Open through the caller's IO handles, open of the data files through the
// caller's pool, whole read, close.
sequence_outcome run_over_caller_io(const sweep_image &image, int limit, fault_plan &plan) {
    sequence_outcome outcome;
    const auto hook = [&plan](memory_operation operation) { return plan(operation); };
    memory_source sheet{std::vector<uint8_t>(image.cue_sheet.begin(), image.cue_sheet.end()), hook};
    std::vector<memory_source> sources;
    for (const auto &file : image.data_files)
        sources.push_back({file.bytes, hook});

    scoped_error error;
    const auto fail = [&](const char *step) {
        outcome.failed_step = step;
        outcome.error_object = error.get() != nullptr;
        if (outcome.error_object) outcome.innermost = error_message(error.get(), 0);
        return false;
    };
    kovra_handle_t *handle = nullptr;
    vorrel_handle *toc = nullptr;
    vorrel_pool *pool = nullptr;
    const auto sequence = [&] {
        if (kovra_handle_initialize(&handle, out(error)) != 1) return fail("initialize");
        toc = memory_handle(sheet, &error);
        if (toc == nullptr) return fail("IO handle");
        const int entries = static_cast<int>(sources.size());
        if (vorrel_pool_initialize(&pool, entries, limit, &error) != 1) return fail("pool");
        for (int entry = 0; entry < entries; entry++) {
            vorrel_handle *data = memory_handle(sources[static_cast<size_t>(entry)], &error);
            if (data == nullptr) return fail("IO handle");
            if (vorrel_pool_set_handle(pool, entry, data, VORREL_ACCESS_FLAG_READ, &error) != 1) {
                vorrel_handle_free(&data, nullptr);
                return fail("pool entry");
            }
        }
        if (kovra_handle_open_file_io_handle(handle, toc, KOVRA_ACCESS_FLAG_READ, out(error)) !=
            1) {
            return fail("open");
        }
        if (kovra_handle_open_data_files_file_io_pool(handle, pool, out(error)) != 1) {
            return fail("open data files");
        }
        if (!read_all(handle, outcome.delivered, error)) return fail("read");
        if (kovra_handle_close(handle, out(error)) != 0) return fail("close");
        return true;
    };
    outcome.succeeded = sequence();
    kovra_handle_free(&handle, nullptr);
    vorrel_pool_free(&pool, nullptr);
    vorrel_handle_free(&toc, nullptr);
    return outcome;
}

std::string describe(const sweep_image &image, int limit) {
    return std::string(image.name) + ", limit of open data files " + std::to_string(limit);
}

struct sweep_count {
    int injected = 0;  // faults injected
    int recovered = 0; // of them, faults that a read made up for, everything read right
};

// Runs the sequence with the k-th call faulting in mode, for k = 1, 2, ...
// until a run reaches no k-th call. A fault must fail the sequence, or be
// made up for with everything read right: a short read by reading on, a
// fault of a read-ahead (a sequential request reading beyond itself) by
// reading what the request asked.
sweep_count sweep_io_faults(const sweep_image &image, int limit, memory_fault mode) {
    sweep_count count;
    for (int64_t at = 1;; at++) {
        fault_plan plan{mode, at};
        const sequence_outcome outcome = run_over_caller_io(image, limit, plan);
        const std::string where = describe(image, limit) + ", call " + std::to_string(at);
        if (!plan.injected) {
            EXPECT_TRUE(outcome.succeeded)
                << where << ": " << outcome.failed_step << ": " << outcome.innermost;
            EXPECT_EQ(outcome.delivered, image.delivered) << where;
            count.injected = static_cast<int>(at - 1);
            return count;
        }
        if (outcome.succeeded) {
            EXPECT_EQ(outcome.delivered, image.delivered) << where;
            count.recovered++;
            continue;
        }
        EXPECT_FALSE(outcome.succeeded) << where << ": the fault was not reported";
        EXPECT_TRUE(outcome.error_object) << where << ": " << outcome.failed_step;
        if (mode == memory_fault::fail) {
            // The source's own error travels up as the innermost message.
            EXPECT_EQ(outcome.innermost, memory_source_injected_message)
                << where << ": " << outcome.failed_step;
        }
    }
}

TEST(AccessFaultSweep, FailingCallsOfTheCallersIoHandles) {
    int faults = 0;
    for (const auto &image : sweep_images()) {
        for (const int limit : pool_limits) {
            const sweep_count count = sweep_io_faults(image, limit, memory_fault::fail);
            EXPECT_GT(count.injected, count.recovered) << describe(image, limit);
            faults += count.injected;
        }
    }
    RecordProperty("failure_points", faults);
}

TEST(AccessFaultSweep, ShortReadsOfTheCallersIoHandles) {
    int faults = 0;
    int recovered = 0;
    for (const auto &image : sweep_images()) {
        for (const int limit : pool_limits) {
            const sweep_count count = sweep_io_faults(image, limit, memory_fault::short_read);
            EXPECT_GT(count.injected, count.recovered) << describe(image, limit);
            faults += count.injected;
            recovered += count.recovered;
        }
    }
    RecordProperty("failure_points", faults);
    RecordProperty("recovered", recovered);
}

// The same sequence by path: the cue sheet and data files written to a
// temporary directory, read through the library's own file IO.
bool run_by_path(const sweep_image &image, int limit, const std::filesystem::path &sheet,
                 std::vector<uint8_t> &delivered) {
    kovra_handle_t *handle = nullptr;
    scoped_error error;
    const bool succeeded =
        kovra_handle_initialize(&handle, out(error)) == 1 &&
        kovra_handle_set_maximum_number_of_open_handles(handle, limit, out(error)) == 1 &&
        kovra_handle_open(handle, sheet.string().c_str(), KOVRA_ACCESS_FLAG_READ, out(error)) ==
            1 &&
        kovra_handle_open_data_files(handle, out(error)) == 1 &&
        read_all(handle, delivered, error) && kovra_handle_close(handle, out(error)) == 0;
    EXPECT_EQ(succeeded, error.get() == nullptr) << describe(image, limit);
    kovra_handle_free(&handle, nullptr);
    return succeeded;
}

TEST(AccessFaultSweep, AllocationFailures) {
    int faults = 0;
    for (const auto &image : sweep_images()) {
        temporary_directory directory;
        for (const auto &file : image.data_files)
            directory.write(file.name, file.bytes);
        const auto sheet = directory.write("disc.cue", image.cue_sheet);
        for (const int limit : pool_limits) {
            const int by_path = for_each_allocation_failure([&] {
                std::vector<uint8_t> delivered;
                const bool succeeded = run_by_path(image, limit, sheet, delivered);
                if (succeeded) {
                    EXPECT_EQ(delivered, image.delivered) << describe(image, limit);
                }
                return succeeded;
            });
            const int over_caller_io = for_each_allocation_failure([&] {
                fault_plan none;
                const sequence_outcome outcome = run_over_caller_io(image, limit, none);
                if (outcome.succeeded) {
                    EXPECT_EQ(outcome.delivered, image.delivered) << describe(image, limit);
                } else {
                    EXPECT_TRUE(outcome.error_object)
                        << describe(image, limit) << ": " << outcome.failed_step;
                }
                return outcome.succeeded;
            });
            EXPECT_GT(by_path, 10) << describe(image, limit);
            EXPECT_GT(over_caller_io, 10) << describe(image, limit);
            faults += by_path + over_caller_io;
        }
    }
    RecordProperty("failure_points", faults);
}

} // namespace

// Sources that hold nothing, read through the caller's IO handles: an empty
// cue sheet is refused with the library's error; a sheet whose only data file
// is empty opens to a stream of no sectors.
TEST(AccessFaultSweep, EmptySourcesOfTheCallersIoHandles) {
    const std::string one_track =
        "FILE \"disc.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n";
    for (const std::string &cue_sheet : {std::string(), one_track}) {
        SCOPED_TRACE(cue_sheet.empty() ? "empty cue sheet" : "empty data file");
        memory_source sheet;
        sheet.data.assign(cue_sheet.begin(), cue_sheet.end());
        memory_source data;
        vorrel_handle *toc = memory_handle(sheet);
        vorrel_pool *pool = nullptr;
        ASSERT_EQ(vorrel_pool_initialize(&pool, 1, 0, nullptr), 1);
        ASSERT_EQ(
            vorrel_pool_set_handle(pool, 0, memory_handle(data), VORREL_ACCESS_FLAG_READ, nullptr),
            1);
        {
            handle_owner owner;
            scoped_error error;
            const int opened = kovra_handle_open_file_io_handle(owner.handle, toc,
                                                                KOVRA_ACCESS_FLAG_READ, out(error));
            EXPECT_EQ(sheet.reads, 1);
            if (cue_sheet.empty()) {
                EXPECT_EQ(opened, -1);
                EXPECT_NE(error.get(), nullptr);
            } else {
                ASSERT_EQ(opened, 1) << error_message(error.get(), 0);
                ASSERT_EQ(kovra_handle_open_data_files_file_io_pool(owner.handle, pool, out(error)),
                          1)
                    << error_message(error.get(), 0);
                uint64_t media_size = 1;
                EXPECT_EQ(kovra_handle_get_media_size(owner.handle, &media_size, nullptr), 1);
                EXPECT_EQ(media_size, 0u);
                uint8_t buffer[2048];
                EXPECT_EQ(
                    kovra_handle_read_buffer(owner.handle, buffer, sizeof(buffer), out(error)), 0);
                EXPECT_EQ(kovra_handle_close(owner.handle, nullptr), 0);
            }
        }
        vorrel_pool_free(&pool, nullptr);
        vorrel_handle_free(&toc, nullptr);
    }
}
