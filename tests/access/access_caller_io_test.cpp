// SPDX-License-Identifier: MIT
// A caller's own IO handle for the cue sheet and a caller's own pool for the
// data files; the seeks and reads of a data file per request.
#include <gtest/gtest.h>

#include <kovra.h>

#include <cstring>
#include <string>
#include <vector>

#include "helpers/disc_image.h"
#include "helpers/error_text.h"
#include "helpers/handle_owner.h"
#include "vorrel/vorrel_file_io_handle.h"
#include "vorrel/vorrel_handle.h"
#include "vorrel/vorrel_pool.h"

namespace {

// A source in memory that counts the seeks and reads made of it.
struct memory_source {
    std::vector<uint8_t> data;
    // Stays between 0 and data.size(); memory_read subtracts it from the size without a check of
    // its own.
    size_t position = 0;
    // An int because memory_is_open returns it as its result.
    int open = 0;
    int seeks = 0;
    int reads = 0;
    size_t bytes_read = 0;
    // The largest size asked for, not delivered, so it shows how the library divides a request
    // even at the end of the data.
    size_t largest_read = 0;
};

int memory_open(void *io_handle, int, tesk_error **) {
    static_cast<memory_source *>(io_handle)->open = 1;
    return 1;
}
// Success is 0 here but 1 in memory_open. The data, position and counters stay, so the tests can
// look at them after a close.
int memory_close(void *io_handle, tesk_error **) {
    static_cast<memory_source *>(io_handle)->open = 0;
    return 0;
}
ssize_t memory_read(void *io_handle, uint8_t *buffer, size_t size, tesk_error **) {
    auto *source = static_cast<memory_source *>(io_handle);
    source->reads++;
    source->largest_read = std::max(source->largest_read, size);
    // A read at the end gives 0 bytes, and one that crosses the end gives what is left: with 100
    // bytes of data and position 90, a request for 16 delivers 10.
    const size_t count = std::min(size, source->data.size() - source->position);
    source->bytes_read += count;
    std::memcpy(buffer, source->data.data() + source->position, count);
    source->position += count;
    return static_cast<ssize_t>(count);
}
int64_t memory_seek(void *io_handle, int64_t offset, int whence, tesk_error **) {
    auto *source = static_cast<memory_source *>(io_handle);
    source->seeks++;
    // An offset equal to the size is accepted, as the end of the data; one beyond it is refused,
    // since it would make the subtraction in memory_read wrap. A refused seek has already been
    // counted.
    if (whence != SEEK_SET || offset < 0 || static_cast<size_t>(offset) > source->data.size()) {
        return -1;
    }
    source->position = static_cast<size_t>(offset);
    return offset;
}
int memory_is_open(void *io_handle, tesk_error **) {
    return static_cast<memory_source *>(io_handle)->open;
}
int memory_get_size(void *io_handle, uint64_t *size, tesk_error **) {
    *size = static_cast<memory_source *>(io_handle)->data.size();
    return 1;
}

// The callbacks get the address of source back as their io_handle, so source must outlive the
// handle. The check is an EXPECT because a fatal assertion cannot be used in a function that
// returns a value.
vorrel_handle *memory_handle(memory_source &source) {
    vorrel_handle *handle = nullptr;
    EXPECT_EQ(vorrel_handle_initialize(&handle, &source, nullptr, nullptr, memory_open,
                                       memory_close, memory_read, nullptr, memory_seek, nullptr,
                                       memory_is_open, memory_get_size, 0, nullptr),
              1);
    return handle;
}

std::vector<uint8_t> bytes_of(const std::string &text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

const std::string one_track_sheet =
    "FILE \"disc.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n";

TEST(AccessCallerIo, CueSheetThroughTheCallersIoHandle) {
    // The same sequence runs for both owners of the open: a handle that the caller opened
    // beforehand, and one that the library has to open itself.
    for (const bool opened_by_caller : {true, false}) {
        memory_source source;
        source.data = bytes_of(one_track_sheet);
        vorrel_handle *toc = memory_handle(source);
        if (opened_by_caller) {
            ASSERT_EQ(vorrel_handle_open(toc, VORREL_ACCESS_FLAG_READ, nullptr), 1);
        }

        handle_owner owner;
        scoped_error error;
        ASSERT_EQ(kovra_handle_open_file_io_handle(owner.handle, toc, KOVRA_ACCESS_FLAG_READ,
                                                   reinterpret_cast<kovra_error_t **>(&error)),
                  1)
            << error_backtrace(error.get());
        int tracks = 0;
        EXPECT_EQ(kovra_handle_get_number_of_tracks(owner.handle, &tracks, nullptr), 1);
        EXPECT_EQ(tracks, 1);
        // Open in both rounds at this point; only the close that follows tells them apart.
        EXPECT_EQ(source.open, 1);
        EXPECT_EQ(kovra_handle_close(owner.handle, nullptr), 0);
        // The handle closes only what it opened, and frees nothing of the caller's.
        EXPECT_EQ(source.open, opened_by_caller ? 1 : 0);
        EXPECT_EQ(vorrel_handle_free(&toc, nullptr), 1);
    }
}

TEST(AccessCallerIo, FailedOpenLeavesTheLayoutSoFarAndTheCallersIoHandleOpen) {
    // A syntax error after the second track: the layout holds what the
    // statements before it appended, the IO handle that the open opened stays
    // open and the caller's, and the handle is not open.
    memory_source source;
    // Two complete tracks come before a TRACK with no number or type, so the parser has something
    // to keep when it fails.
    source.data = bytes_of("FILE \"disc.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"
                           "TRACK 02 AUDIO\nINDEX 01 00:00:05\nTRACK\n");
    vorrel_handle *toc = memory_handle(source);
    handle_owner owner;
    // The syntax error is looked for on stderr, as the open is given no error object. The capture
    // must start before the open.
    testing::internal::CaptureStderr();
    EXPECT_EQ(kovra_handle_open_file_io_handle(owner.handle, toc, KOVRA_ACCESS_FLAG_READ, nullptr),
              -1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("syntax error"), std::string::npos);
    int32_t data_files = 0;
    int32_t tracks = 0;
    EXPECT_EQ(kovra_handle_get_number_of_data_files(owner.handle, &data_files, nullptr), 1);
    EXPECT_EQ(kovra_handle_get_number_of_tracks(owner.handle, &tracks, nullptr), 1);
    EXPECT_EQ(data_files, 1);
    EXPECT_EQ(tracks, 2);
    EXPECT_EQ(source.open, 1);
    // Close fails because the failed open left the handle not open.
    EXPECT_EQ(kovra_handle_close(owner.handle, nullptr), -1);

    // The next open empties the layout first.
    memory_source good;
    good.data = bytes_of(one_track_sheet);
    vorrel_handle *next = memory_handle(good);
    // The same kovra handle is used again with a second source. The count of 1 below shows that
    // the two earlier tracks are gone; added to them, the new one would make 3.
    ASSERT_EQ(kovra_handle_open_file_io_handle(owner.handle, next, KOVRA_ACCESS_FLAG_READ, nullptr),
              1);
    EXPECT_EQ(kovra_handle_get_number_of_tracks(owner.handle, &tracks, nullptr), 1);
    EXPECT_EQ(tracks, 1);
    EXPECT_EQ(kovra_handle_close(owner.handle, nullptr), 0);
    // Closing the kovra handle closed the second source's IO handle, not the one left from the
    // failed open. That one the test closes itself.
    EXPECT_EQ(source.open, 1);
    EXPECT_EQ(vorrel_handle_close(toc, nullptr), 0);
    EXPECT_EQ(vorrel_handle_free(&toc, nullptr), 1);
    EXPECT_EQ(vorrel_handle_free(&next, nullptr), 1);
}

TEST(AccessCallerIo, CallersPoolStaysValidAfterClose) {
    memory_source sheet;
    sheet.data = bytes_of(one_track_sheet);
    memory_source image;
    image.data = stored_sectors(sector_kind::mode1_2352, 0, 8);
    vorrel_handle *toc = memory_handle(sheet);
    vorrel_pool *pool = nullptr;
    ASSERT_EQ(vorrel_pool_initialize(&pool, 1, 0, nullptr), 1);
    // The test keeps no pointer to the image's IO handle: once set, it belongs to the pool and
    // goes with vorrel_pool_free.
    ASSERT_EQ(
        vorrel_pool_set_handle(pool, 0, memory_handle(image), VORREL_ACCESS_FLAG_READ, nullptr), 1);
    {
        // The owner lives in an inner scope so that the kovra handle is closed and destroyed
        // before the pool is used again below.
        handle_owner owner;
        ASSERT_EQ(kovra_handle_open_file_io_handle(owner.handle, toc, 1, nullptr), 1);
        ASSERT_EQ(kovra_handle_open_data_files_file_io_pool(owner.handle, pool, nullptr), 1);
        scoped_error twice;
        // A second open of the data files is refused and must not disturb the first: the read that
        // follows still goes through the pool.
        EXPECT_EQ(kovra_handle_open_data_files_file_io_pool(
                      owner.handle, pool, reinterpret_cast<kovra_error_t **>(&twice)),
                  -1);
        EXPECT_EQ(error_message(twice.get(), 0),
                  "kovra_handle_open_data_files_file_io_pool: invalid handle - data file IO pool "
                  "already exists.");
        // Each stored sector of 2352 bytes delivers its 2048 bytes of user data, so 8 sectors fill
        // the buffer exactly.
        std::vector<uint8_t> buffer(8 * 2048);
        EXPECT_EQ(kovra_handle_read_buffer(owner.handle, buffer.data(), buffer.size(), nullptr),
                  8 * 2048);
        EXPECT_EQ(buffer, expected_stream(sector_kind::mode1_2352, 0, 8));
        EXPECT_EQ(kovra_handle_close(owner.handle, nullptr), 0);
    }
    // The pool is still the caller's and still reads.
    uint8_t first[16];
    // In a raw MODE1 sector, 12 bytes of sync and 4 of header come before the user data, so sector
    // 0's user data starts at byte 16 of the file.
    ASSERT_EQ(vorrel_pool_seek_offset(pool, 0, 16, SEEK_SET, nullptr), 16);
    EXPECT_EQ(vorrel_pool_read_buffer(pool, 0, first, sizeof(first), nullptr), 16);
    EXPECT_EQ(std::memcmp(first, user_data(0).data(), sizeof(first)), 0);
    EXPECT_EQ(vorrel_pool_free(&pool, nullptr), 1);
    EXPECT_EQ(vorrel_handle_free(&toc, nullptr), 1);
}

TEST(AccessCallerIo, WaveDataFileInTheCallersPool) {
    // The data chunk is found through the caller's pool as well: the data
    // track's positions count from it.
    memory_source sheet;
    sheet.data = bytes_of("FILE \"disc.wav\" WAVE\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n");
    memory_source image;
    image.data = wave_file(stored_sectors(sector_kind::mode1_2352, 0, 3));
    vorrel_handle *toc = memory_handle(sheet);
    vorrel_pool *pool = nullptr;
    ASSERT_EQ(vorrel_pool_initialize(&pool, 1, 0, nullptr), 1);
    ASSERT_EQ(
        vorrel_pool_set_handle(pool, 0, memory_handle(image), VORREL_ACCESS_FLAG_READ, nullptr), 1);
    {
        handle_owner owner;
        ASSERT_EQ(kovra_handle_open_file_io_handle(owner.handle, toc, 1, nullptr), 1);
        scoped_error error;
        ASSERT_EQ(kovra_handle_open_data_files_file_io_pool(owner.handle, pool, out(error)), 1)
            << error_backtrace(error.get());
        // Room for one sector more than the image holds, so the count of 3 * 2048 also shows that
        // the stream ends with the wave data.
        std::vector<uint8_t> buffer(4 * 2048);
        EXPECT_EQ(kovra_handle_read_buffer(owner.handle, buffer.data(), buffer.size(), nullptr),
                  3 * 2048);
        // Drops the part of the buffer that was not filled before the whole vector is compared.
        buffer.resize(3 * 2048);
        EXPECT_EQ(buffer, expected_stream(sector_kind::mode1_2352, 0, 3));
    }
    EXPECT_EQ(vorrel_pool_free(&pool, nullptr), 1);
    EXPECT_EQ(vorrel_handle_free(&toc, nullptr), 1);
}

TEST(AccessCallerIo, RequestsReadTheirDataFileOnceOrInBoundedSlices) {
    // 4000 sectors read with a 1 MiB buffer: each request is one pass over
    // one track and one seek of the data file. Sectors of 2048 bytes are read
    // in one piece into the caller's buffer; raw sectors in slices of 256,
    // whatever the size of the request, each stored byte once.
    constexpr uint64_t sectors = 4000;
    constexpr size_t buffer_size = 1 << 20;
    const struct {
        const char *type;
        sector_kind kind;
        // Upper bound on a single read of the data file: 1048576 bytes for 2048-byte sectors,
        // 602112 and 598016 for the two raw kinds.
        size_t largest_read;
    } cases[] = {
        {"MODE1/2048", sector_kind::mode1_2048, buffer_size},
        {"MODE1/2352", sector_kind::mode1_2352, 256 * 2352},
        {"MODE2/2336", sector_kind::mode2_2336, 256 * 2336},
    };
    for (const auto &test : cases) {
        memory_source sheet;
        sheet.data = bytes_of(std::string("FILE \"disc.bin\" BINARY\nTRACK 01 ") + test.type +
                              "\nINDEX 01 00:00:00\n");
        memory_source image;
        image.data = stored_sectors(test.kind, 0, sectors);
        vorrel_handle *toc = memory_handle(sheet);
        vorrel_pool *pool = nullptr;
        ASSERT_EQ(vorrel_pool_initialize(&pool, 1, 0, nullptr), 1);
        ASSERT_EQ(
            vorrel_pool_set_handle(pool, 0, memory_handle(image), VORREL_ACCESS_FLAG_READ, nullptr),
            1);
        handle_owner owner;
        ASSERT_EQ(kovra_handle_open_file_io_handle(owner.handle, toc, 1, nullptr), 1);
        ASSERT_EQ(kovra_handle_open_data_files_file_io_pool(owner.handle, pool, nullptr), 1);

        std::vector<uint8_t> buffer(buffer_size);
        std::vector<uint8_t> stream;
        int requests = 0;
        // The count starts at 1 only to enter the loop. The stream is 4000 * 2048 = 8192000 bytes,
        // so seven requests of 512 sectors and one of 416 deliver it, and a ninth returns 0;
        // requests ends at 9.
        for (int64_t count = 1; count > 0; requests++) {
            count = kovra_handle_read_buffer(owner.handle, buffer.data(), buffer.size(), nullptr);
            ASSERT_GE(count, 0) << test.type;
            stream.insert(stream.end(), buffer.begin(), buffer.begin() + count);
        }
        EXPECT_EQ(stream, expected_stream(test.kind, 0, sectors)) << test.type;
        // The last request returned 0 without reading; the pool's open of the
        // entry seeks it once more.
        EXPECT_EQ(image.seeks, requests) << test.type;
        if (test.kind == sector_kind::mode1_2048) {
            // Eight reads, one for each request that delivers data.
            EXPECT_EQ(image.reads, requests - 1);
        } else {
            // A full request of 512 raw sectors needs two slices of 256, and the last one of 416
            // needs 256 and 160, so there are at least 16 reads.
            EXPECT_GE(image.reads, 2 * (requests - 1)) << test.type;
        }
        EXPECT_LE(image.largest_read, test.largest_read) << test.type;
        // With the stream already compared, an equal total shows that no stored byte was fetched
        // twice, not even where one slice or request ends and the next begins.
        EXPECT_EQ(image.bytes_read, image.data.size()) << test.type;

        // The owner lives until the end of the loop body, so the handle is closed here, before the
        // pool and the IO handle that it uses are freed.
        EXPECT_EQ(kovra_handle_close(owner.handle, nullptr), 0);
        EXPECT_EQ(vorrel_pool_free(&pool, nullptr), 1);
        EXPECT_EQ(vorrel_handle_free(&toc, nullptr), 1);
    }
}

} // namespace
