// SPDX-License-Identifier: MIT
// The read-ahead window: a run of requests that each continue the last one
// reads its data file in a few large reads, requests at random places read
// what they ask, and what every request returns (bytes, counts, errors) is
// what it returns when it is the first request of its run.
#include <gtest/gtest.h>

#include <kovra.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "helpers/disc_image.h"
#include "helpers/error_text.h"
#include "helpers/handle_owner.h"
#include "helpers/memory_source.h"
#include "vorrel/vorrel_handle.h"
#include "vorrel/vorrel_pool.h"

namespace {

// An image of one data file: its cue sheet, its bytes and its disc stream.
struct image {
    const char *name;
    std::string cue_sheet;
    std::vector<uint8_t> data_file;
    std::vector<uint8_t> stream;
};

std::string one_file_sheet(const std::string &tracks) {
    return "FILE \"disc.bin\" BINARY\n" + tracks;
}

// A data track followed by audio in one file, and single tracks of the other
// stored sizes; each several times the window long.
std::vector<image> images() {
    using enum sector_kind;
    std::vector<image> result;
    image mixed{"MODE1/2352 and audio",
                one_file_sheet("TRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"
                               "TRACK 02 AUDIO\nINDEX 01 00:08:00\n"),
                stored_sectors(mode1_2352, 0, 600), expected_stream(mode1_2352, 0, 600)};
    append(mixed.data_file, stored_sectors(audio, 600, 300));
    append(mixed.stream, expected_stream(audio, 600, 300));
    result.push_back(std::move(mixed));
    const struct {
        const char *type;
        sector_kind kind;
    } singles[] = {{"MODE2/2336", mode2_2336}, {"MODE1/2048", mode1_2048}};
    for (const auto &single : singles) {
        result.push_back(
            {single.type,
             one_file_sheet(std::string("TRACK 01 ") + single.type + "\nINDEX 01 00:00:00\n"),
             stored_sectors(single.kind, 0, 700), expected_stream(single.kind, 0, 700)});
    }
    return result;
}

// What one request gave.
struct outcome {
    int64_t count = 0;
    std::vector<uint8_t> bytes;
    std::string error;
    int64_t offset = 0; // the position afterwards

    bool operator==(const outcome &) const = default;
};

outcome read_at(kovra_handle_t *handle, int64_t offset, size_t size) {
    outcome result;
    scoped_error error;
    result.bytes.assign(size, 0);
    result.count =
        kovra_handle_read_buffer_at_offset(handle, result.bytes.data(), size, offset, out(error));
    result.bytes.resize(result.count > 0 ? static_cast<size_t>(result.count) : 0);
    if (error.get() != nullptr) result.error = error_backtrace(error.get());
    EXPECT_EQ(kovra_handle_get_offset(handle, &result.offset, nullptr), 1);
    return result;
}

// A handle over an image in a temporary directory, through the library's own
// pool.
struct image_on_disk {
    temporary_directory directory;
    std::filesystem::path sheet;
    std::filesystem::path data_file;

    explicit image_on_disk(const image &disc)
        : sheet(directory.write("disc.cue", disc.cue_sheet)),
          data_file(directory.write("disc.bin", disc.data_file)) {}

    void open(handle_owner &owner) const {
        scoped_error error;
        ASSERT_EQ(kovra_handle_open(owner.handle, sheet.string().c_str(), KOVRA_ACCESS_FLAG_READ,
                                    out(error)),
                  1)
            << error_backtrace(error.get());
        ASSERT_EQ(kovra_handle_open_data_files(owner.handle, out(error)), 1)
            << error_backtrace(error.get());
    }
};

// A handle over an image in memory, through a caller's pool of one entry.
struct image_in_memory {
    memory_source sheet;
    memory_source data_file;
    vorrel_handle *toc = nullptr;
    vorrel_pool *pool = nullptr;

    explicit image_in_memory(const image &disc) {
        sheet.data.assign(disc.cue_sheet.begin(), disc.cue_sheet.end());
        data_file.data = disc.data_file;
        toc = memory_handle(sheet);
        EXPECT_EQ(vorrel_pool_initialize(&pool, 1, 0, nullptr), 1);
        EXPECT_EQ(vorrel_pool_set_handle(pool, 0, memory_handle(data_file), VORREL_ACCESS_FLAG_READ,
                                         nullptr),
                  1);
    }
    ~image_in_memory() {
        vorrel_pool_free(&pool, nullptr);
        vorrel_handle_free(&toc, nullptr);
    }
    image_in_memory(const image_in_memory &) = delete;
    image_in_memory &operator=(const image_in_memory &) = delete;

    void open(handle_owner &owner) {
        scoped_error error;
        ASSERT_EQ(
            kovra_handle_open_file_io_handle(owner.handle, toc, KOVRA_ACCESS_FLAG_READ, out(error)),
            1)
            << error_backtrace(error.get());
        ASSERT_EQ(kovra_handle_open_data_files_file_io_pool(owner.handle, pool, out(error)), 1)
            << error_backtrace(error.get());
    }
};

// Requests of one size: runs of sequential requests from the start, the
// middle and near the end, then jumps to random places, each followed by the
// request after it and by one that steps back into what was just read.
struct request {
    int64_t offset;
    size_t size;
};

std::vector<request> sequential_runs(size_t size, uint64_t stream_size) {
    std::vector<request> requests;
    for (const uint64_t start : {uint64_t{0}, stream_size / 3 + 1000, stream_size - 40 * 2048}) {
        for (uint64_t offset = start; offset < std::min(stream_size, start + 400 * 2048);
             offset += size) {
            requests.push_back({static_cast<int64_t>(offset), size});
        }
    }
    std::mt19937_64 generator(15);
    for (int jump = 0; jump < 40; jump++) {
        const uint64_t offset = generator() % stream_size;
        requests.push_back({static_cast<int64_t>(offset), size});
        requests.push_back({static_cast<int64_t>(offset + size), size});
        requests.push_back({static_cast<int64_t>(offset + size - generator() % (size + 1)), size});
    }
    return requests;
}

// The part of the stream that a request at offset should deliver.
std::vector<uint8_t> part_of(const std::vector<uint8_t> &stream, const request &asked) {
    const size_t begin = std::min(stream.size(), static_cast<size_t>(asked.offset));
    return std::vector<uint8_t>(
        stream.begin() + static_cast<std::ptrdiff_t>(begin),
        stream.begin() + static_cast<std::ptrdiff_t>(std::min(stream.size(), begin + asked.size)));
}

TEST(AccessReadAhead, SequentialRequestsDeliverTheStreamOfOneWholeRead) {
    // Whole sectors and odd sizes, so that requests end inside sectors and
    // cross the window's ends; through the library's pool and a caller's.
    const size_t sizes[] = {2048, 7 * 2048, 32 * 2048, 3000, 5 * 2048 + 777};
    for (const image &disc : images()) {
        const image_on_disk on_disk(disc);
        image_in_memory in_memory(disc);
        handle_owner whole;
        on_disk.open(whole);
        const outcome all = read_at(whole.handle, 0, disc.stream.size() + 1);
        ASSERT_EQ(all.bytes, disc.stream) << disc.name;

        for (const bool own_pool : {true, false}) {
            handle_owner owner;
            own_pool ? on_disk.open(owner) : in_memory.open(owner);
            for (const size_t size : sizes) {
                for (const request &asked : sequential_runs(size, disc.stream.size())) {
                    const outcome got = read_at(owner.handle, asked.offset, asked.size);
                    const auto expected = part_of(all.bytes, asked);
                    ASSERT_EQ(got.count, static_cast<int64_t>(expected.size()))
                        << disc.name << ", " << size << " at " << asked.offset << ": " << got.error;
                    ASSERT_EQ(got.bytes, expected)
                        << disc.name << ", " << size << " at " << asked.offset;
                }
            }
        }
    }
}

TEST(AccessReadAhead, SequentialRunsReadFarLessOftenRandomReadsReadWhatTheyAsk) {
    const image disc = images()[0];
    const struct {
        const char *name;
        int64_t step; // bytes from one request to the next
        size_t size;
        int requests;
        int most_reads;
        size_t largest_read;
    } cases[] = {
        // 1.2 MiB of stored sectors: one read for the first request, then one
        // per window of 532 sectors.
        {"sequential 2 KiB", 2048, 2048, 500, 4, 532 * 2352},
        {"sequential 64 KiB", 64 << 10, 64 << 10, 16, 4, 532 * 2352},
        // Never where the last request ended: one read each, of one sector.
        {"random sectors", 37 * 2048, 2048, 24, 24, 2352},
    };
    for (const auto &test : cases) {
        image_in_memory in_memory(disc);
        handle_owner owner;
        in_memory.open(owner);
        const int reads_before = in_memory.data_file.reads;
        size_t largest_read = 0;
        in_memory.data_file.hook = [&](memory_operation operation) {
            if (operation == memory_operation::read) {
                largest_read = std::max(largest_read, in_memory.data_file.asked);
            }
            return memory_fault::none;
        };
        for (int index = 0; index < test.requests; index++) {
            const request asked = {index * test.step, test.size};
            ASSERT_EQ(read_at(owner.handle, asked.offset, asked.size).bytes,
                      part_of(disc.stream, asked))
                << test.name << ", request " << index;
        }
        const int reads = in_memory.data_file.reads - reads_before;
        EXPECT_LE(reads, test.most_reads) << test.name;
        EXPECT_LE(largest_read, test.largest_read) << test.name;
        if (test.most_reads == test.requests) {
            EXPECT_EQ(reads, test.requests) << test.name;
        }
    }
}

// Sequential 3-sector requests from sector 100, each read on the handle
// under test and, as the first request of its run, on a handle of its own.
std::vector<request> requests_from_sector_100() {
    std::vector<request> requests;
    for (int index = 0; index < 40; index++)
        requests.push_back({(100 + 3 * index) * 2048, 3 * 2048});
    return requests;
}

TEST(AccessReadAhead, FailingReadAheadGivesTheResultsOfReadingWhatWasAsked) {
    // A caller's source that cannot deliver past stored byte limit, 130
    // sectors in: the read-ahead of the second request reaches beyond it,
    // the requests themselves only later.
    const image disc = images()[0];
    static constexpr size_t limit = 130 * 2352 + 1000;
    const struct {
        const char *name;
        bool ends_at_limit; // else reads that reach past it fail
    } cases[] = {
        {"reads past the limit fail", false},
        {"the source ends at the limit after it was opened", true},
    };
    for (const auto &test : cases) {
        // Each handle has a source of its own, opened before it is spoilt.
        const auto spoil = [&](memory_source &source) {
            if (test.ends_at_limit) {
                source.data.resize(limit);
                return;
            }
            source.hook = [&source](memory_operation operation) {
                return operation == memory_operation::read && source.position + source.asked > limit
                           ? memory_fault::fail
                           : memory_fault::none;
            };
        };
        image_in_memory in_memory(disc);
        handle_owner owner;
        in_memory.open(owner);
        spoil(in_memory.data_file);
        int failed = 0;
        for (const request &asked : requests_from_sector_100()) {
            const outcome got = read_at(owner.handle, asked.offset, asked.size);
            image_in_memory alone_in_memory(disc);
            handle_owner alone;
            alone_in_memory.open(alone);
            spoil(alone_in_memory.data_file);
            EXPECT_EQ(got, read_at(alone.handle, asked.offset, asked.size))
                << test.name << ", at " << asked.offset;
            failed += got.count < 0 ? 1 : 0;
        }
        // The requests past the limit fail, as they always did.
        EXPECT_EQ(failed, 30) << test.name;
    }
}

TEST(AccessReadAhead, RecoveredReadsAreNoticedOnTheNotifyStream) {
    // Reads past stored byte limit fail: the read-ahead of the second request
    // fails, the request read alone succeeds; from sector 130 on the requests
    // themselves fail, which is no recovery.
    const image disc = images()[0];
    static constexpr size_t limit = 130 * 2352 + 1000;
    image_in_memory in_memory(disc);
    handle_owner owner;
    in_memory.open(owner);
    memory_source &source = in_memory.data_file;
    source.hook = [&source](memory_operation operation) {
        return operation == memory_operation::read && source.position + source.asked > limit
                   ? memory_fault::fail
                   : memory_fault::none;
    };
    FILE *notices = std::tmpfile();
    ASSERT_NE(notices, nullptr);
    ASSERT_EQ(kovra_notify_set_stream(notices, nullptr), 1);
    int failed = 0;
    for (const request &asked : requests_from_sector_100()) {
        failed += read_at(owner.handle, asked.offset, asked.size).count < 0 ? 1 : 0;
    }
    ASSERT_EQ(kovra_notify_set_stream(nullptr, nullptr), 1);
    std::rewind(notices);
    std::vector<std::string> lines;
    for (char line[512]; std::fgets(line, sizeof(line), notices) != nullptr;)
        lines.emplace_back(line);
    std::fclose(notices);
    EXPECT_EQ(failed, 30);
    // Every request that read alone after its read-ahead failed, and no other.
    ASSERT_FALSE(lines.empty());
    EXPECT_LE(lines.size(), 10u);
    for (const std::string &line : lines) {
        EXPECT_NE(line.find(": recovered read of data file: 0 at offset: "), std::string::npos)
            << line;
    }
}

TEST(AccessReadAhead, DataFileCutAfterOpenGivesTheResultsOfReadingWhatWasAsked) {
    // The data file shrinks after it was opened, before the second request
    // reads ahead: inside that request, just after it, and beyond the window
    // that it would fill. Every handle is opened before the cut.
    const image disc = images()[0];
    const auto requests = requests_from_sector_100();
    for (const uint64_t cut : {104 * 2352 + 5u, 106 * 2352u, 200 * 2352 + 7u}) {
        const image_on_disk on_disk(disc);
        handle_owner owner;
        on_disk.open(owner);
        std::vector<std::unique_ptr<handle_owner>> alone;
        for (size_t index = 0; index < requests.size(); index++) {
            alone.push_back(std::make_unique<handle_owner>());
            on_disk.open(*alone.back());
        }
        EXPECT_EQ(read_at(owner.handle, requests[0].offset, requests[0].size),
                  read_at(alone[0]->handle, requests[0].offset, requests[0].size));
        std::filesystem::resize_file(on_disk.data_file, cut);
        for (size_t index = 1; index < requests.size(); index++) {
            const request &asked = requests[index];
            EXPECT_EQ(read_at(owner.handle, asked.offset, asked.size),
                      read_at(alone[index]->handle, asked.offset, asked.size))
                << "cut at " << cut << ", request at " << asked.offset;
        }
    }
}

TEST(AccessReadAhead, DamagedSectorInTheWindowFailsAsWhenReadAlone) {
    image disc = images()[0];
    disc.data_file[150 * 2352 + 5] = 0x12; // sector 150's synchronisation pattern
    const image_on_disk on_disk(disc);
    handle_owner owner;
    on_disk.open(owner);
    for (const request &asked : requests_from_sector_100()) {
        handle_owner alone;
        on_disk.open(alone);
        const outcome got = read_at(owner.handle, asked.offset, asked.size);
        EXPECT_EQ(got, read_at(alone.handle, asked.offset, asked.size)) << "at " << asked.offset;
        EXPECT_EQ(got.count < 0, asked.offset / 2048 <= 150 && 150 < asked.offset / 2048 + 3);
    }
}

TEST(AccessReadAhead, ReopenedHandleReadsItsNewDataFiles) {
    // The same layout with other sectors: nothing of the first image is
    // served after the handle is closed and opened on the second.
    image first = images()[0];
    image second = first;
    second.data_file = stored_sectors(sector_kind::mode1_2352, 1000, 600);
    append(second.data_file, stored_sectors(sector_kind::audio, 1600, 300));
    second.stream = expected_stream(sector_kind::mode1_2352, 1000, 600);
    append(second.stream, expected_stream(sector_kind::audio, 1600, 300));
    const image_on_disk first_on_disk(first);
    image_in_memory second_in_memory(second);
    handle_owner owner;
    first_on_disk.open(owner);
    for (int index = 0; index < 10; index++) {
        ASSERT_EQ(read_at(owner.handle, index * 2048, 2048).bytes,
                  part_of(first.stream, {index * 2048, 2048}));
    }
    ASSERT_EQ(kovra_handle_close(owner.handle, nullptr), 0);
    second_in_memory.open(owner);
    // Backwards, so that the first request lies where the window stood.
    for (int index = 9; index >= 0; index--) {
        ASSERT_EQ(read_at(owner.handle, index * 2048, 2048).bytes,
                  part_of(second.stream, {index * 2048, 2048}));
    }
}

} // namespace
