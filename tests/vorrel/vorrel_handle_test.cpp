// SPDX-License-Identifier: MIT
// The IO handle over a source of the test's own: the table's use, the access
// flag checks, the cached size, open-on-demand, and the ranges read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "helpers/error_text.h"
#include "helpers/fault_injection.h"
#include "tesk/tesk_memory.h"
#include "vorrel/vorrel_handle.h"

namespace {

// A byte source in memory that counts the calls it gets.
struct memory_source {
    // A test may change this after the handle has been made; the size test lets it grow to see
    // whether the source is asked again.
    std::string data;
    bool open = false;
    // The source's own position, separate from the current_offset that the handle keeps. Opening
    // sets it back to 0, so the two can differ after a reopen.
    int64_t position = 0;
    // The counters go up on each call, refused ones included, so a test can tell a call that
    // failed in the source from one the handle never passed on.
    int opens = 0;
    int closes = 0;
    int reads = 0;
    int seeks = 0;
    int sizes = 0;
};

// The functions below get the source as an untyped pointer. The cast is valid only for a handle
// initialized with a memory_source.
memory_source *source_of(void *io_handle) {
    return static_cast<memory_source *>(io_handle);
}

// Ignores the access flags and rewinds to the start, as opening a real file does. A handle that
// wants to go on from an earlier offset must therefore seek after opening.
int source_open(void *io_handle, int, tesk_error **) {
    auto *source = source_of(io_handle);
    source->opens++;
    source->open = true;
    source->position = 0;
    return 1;
}
// Returns 0 for success, the result vorrel_handle_close is expected to give as well. It counts and
// succeeds on a closed source too, which lets a test see repeated closes.
int source_close(void *io_handle, tesk_error **) {
    auto *source = source_of(io_handle);
    source->closes++;
    source->open = false;
    return 0;
}
// Fails while closed, so a handle that forgets to open its source is noticed and does not quietly
// read.
ssize_t source_read(void *io_handle, uint8_t *buffer, size_t size, tesk_error **error) {
    auto *source = source_of(io_handle);
    source->reads++;
    if (!source->open) return tesk_error_raise(error, 'r', 1, "%s: closed.", "source_read");
    // Computed as signed, so a position past the end gives a negative number and not a huge
    // unsigned one; the next line turns that into a count of 0.
    const auto available = static_cast<int64_t>(source->data.size()) - source->position;
    // With 36 bytes of data, position 34 and a request for 10, available is 2 and so is the count.
    const size_t count = available <= 0 ? 0 : std::min(size, static_cast<size_t>(available));
    std::copy_n(source->data.data() + source->position, count, buffer);
    source->position += static_cast<int64_t>(count);
    return static_cast<ssize_t>(count);
}
// Like the read, it needs an open source. It returns the new absolute position, which is what the
// handle's seek is expected to pass on.
int64_t source_seek(void *io_handle, int64_t offset, int whence, tesk_error **error) {
    auto *source = source_of(io_handle);
    source->seeks++;
    if (!source->open) return tesk_error_raise(error, 'r', 1, "%s: closed.", "source_seek");
    // Whence 0 counts from the start and 1 from the current position; anything else is taken as
    // the end. The handle is expected to refuse values above 2 itself, so they do not get this
    // far.
    const int64_t base = whence == 0   ? 0
                         : whence == 1 ? source->position
                                       : static_cast<int64_t>(source->data.size());
    source->position = base + offset;
    return source->position;
}
int source_is_open(void *io_handle, tesk_error **) {
    return source_of(io_handle)->open ? 1 : 0;
}
int source_get_size(void *io_handle, uint64_t *size, tesk_error **) {
    auto *source = source_of(io_handle);
    // Counted to show that the handle asks for the size once and then answers from its own copy.
    source->sizes++;
    *size = source->data.size();
    return 1;
}

// Keeps a source and the handle over it together. The handle points at the source member, so an
// object of this type must stay where it was built.
struct handle_over {
    memory_source source;
    vorrel_handle *handle = nullptr;

    explicit handle_over(std::string data) {
        source.data = std::move(data);
        // Four operations in the table stay null, as this source has none to offer for them. The
        // flags argument is 0, without VORREL_FLAG_OWNS_IO_HANDLE, so freeing the handle leaves
        // the source to this struct.
        EXPECT_EQ(vorrel_handle_initialize(&handle, &source, nullptr, nullptr, source_open,
                                           source_close, source_read, nullptr, source_seek, nullptr,
                                           source_is_open, source_get_size, 0, nullptr),
                  1);
    }
    // The destructor body runs before the members are destroyed, so the source still exists if
    // free has to close it.
    ~handle_over() { vorrel_handle_free(&handle, nullptr); }

    // Returns just the bytes that were read. A failure gives the text "<failed>", which keeps it
    // apart from the empty string that stands for the end of the data.
    std::string read(size_t size, tesk_error **error = nullptr) {
        std::vector<uint8_t> buffer(size);
        const ssize_t count = vorrel_handle_read_buffer(handle, buffer.data(), size, error);
        if (count < 0) return "<failed>";
        return {buffer.begin(), buffer.begin() + count};
    }
};

// Flags need at least read or write. Neither 0 nor the truncate bit alone (4) is enough, and both
// ways of giving flags refuse them.
TEST(VorrelHandle, AccessFlagsWithoutReadOrWriteAreRefused) {
    handle_over io("abc");
    // The second value is how the flags appear in the message: hexadecimal, padded to two digits.
    for (const auto &[flags, shown] : {std::pair{0, "00"}, std::pair{4, "04"}}) {
        scoped_error error;
        EXPECT_EQ(vorrel_handle_open(io.handle, flags, &error), -1);
        EXPECT_EQ(error_backtrace(error.get()),
                  std::string("vorrel_handle_open: unsupported access flags: 0x") + shown + ".");
        EXPECT_EQ(error.get()->code, 8);
        scoped_error set_error;
        EXPECT_EQ(vorrel_handle_set_access_flags(io.handle, flags, &set_error), -1);
        EXPECT_EQ(error_backtrace(set_error.get()),
                  "vorrel_handle_set_access_flags: unsupported access flags.");
    }
    // The refusals above come from the handle's own check, before the source is touched.
    EXPECT_EQ(io.source.opens, 0);
    EXPECT_EQ(vorrel_handle_set_access_flags(io.handle, 2 | 4, nullptr), 1);
    int flags = 0;
    EXPECT_EQ(vorrel_handle_get_access_flags(io.handle, &flags, nullptr), 1);
    EXPECT_EQ(flags, 6) << "stored with the truncate bit, without opening";
    EXPECT_EQ(io.source.opens, 0);
}

// Follows the offset through a whole session: 4 after the first read, 8 after the seek, 10 after a
// read that finds just 2 bytes, and still 10 after reading nothing at the end.
TEST(VorrelHandle, ReadSeekCloseAndReopen) {
    handle_over io("0123456789");
    ASSERT_EQ(vorrel_handle_open(io.handle, 1, nullptr), 1);
    EXPECT_EQ(vorrel_handle_is_open(io.handle, nullptr), 1);
    EXPECT_EQ(io.read(4), "0123");
    EXPECT_EQ(io.handle->current_offset, 4);
    EXPECT_EQ(vorrel_handle_seek_offset(io.handle, 8, 0, nullptr), 8);
    EXPECT_EQ(io.read(4), "89");
    EXPECT_EQ(io.read(4), "") << "0 at the end";

    scoped_error error;
    // Taken before the bad call, since the earlier valid seek has already been counted.
    const int seeks = io.source.seeks;
    EXPECT_EQ(vorrel_handle_seek_offset(io.handle, 0, 3, &error), -1);
    EXPECT_EQ(error_backtrace(error.get()), "vorrel_handle_seek_offset: unsupported whence.");
    EXPECT_EQ(io.source.seeks, seeks) << "refused before the source is called";

    EXPECT_EQ(vorrel_handle_close(io.handle, nullptr), 0);
    EXPECT_EQ(vorrel_handle_close(io.handle, nullptr), 0) << "a closed source";
    EXPECT_EQ(io.source.closes, 2) << "the source's close is called again";
    EXPECT_EQ(io.handle->current_offset, 10) << "close keeps the offset";

    // Reopened, the source reads from its own position until the caller seeks.
    ASSERT_EQ(vorrel_handle_open(io.handle, 1, nullptr), 1);
    // The handle's offset still says 10, but opening rewound the source and a plain open does not
    // seek, so the read starts at 0. A caller who wants to resume has to seek first.
    EXPECT_EQ(io.read(2), "01");
}

// The first call stores 3; the data then grows to 6 bytes, and the answer stays 3.
TEST(VorrelHandle, SizeIsRetrievedOnce) {
    handle_over io("abc");
    uint64_t size = 0;
    ASSERT_EQ(vorrel_handle_get_size(io.handle, &size, nullptr), 1);
    io.source.data += "def";
    ASSERT_EQ(vorrel_handle_get_size(io.handle, &size, nullptr), 1);
    EXPECT_EQ(size, 3u) << "the first size is kept";
    EXPECT_EQ(io.source.sizes, 1);
    ASSERT_EQ(vorrel_handle_close(io.handle, nullptr), 0);
    ASSERT_EQ(vorrel_handle_get_size(io.handle, &size, nullptr), 1);
    EXPECT_EQ(io.source.sizes, 1) << "close does not forget it";
    scoped_error error;
    // The missing pointer is refused even though the size is already known.
    EXPECT_EQ(vorrel_handle_get_size(io.handle, nullptr, &error), -1);
    EXPECT_EQ(error_backtrace(error.get()), "vorrel_handle_get_size: invalid size");
}

// In this mode each read opens the source, seeks to the handle's offset, reads, and closes it
// again.
TEST(VorrelHandle, OpenOnDemandOpensForEachRead) {
    handle_over io("0123456789");
    ASSERT_EQ(vorrel_handle_set_open_on_demand(io.handle, 1, nullptr), 1);
    scoped_error write_error;
    // Flags 3 are read and write together; the write part is what rules out opening on demand.
    EXPECT_EQ(vorrel_handle_open(io.handle, 3, &write_error), -1);
    EXPECT_EQ(error_backtrace(write_error.get()),
              "vorrel_handle_open: open on demand cannot be used in combination with write "
              "access.");

    ASSERT_EQ(vorrel_handle_open(io.handle, 1, nullptr), 1);
    EXPECT_EQ(io.source.opens, 0) << "open only records the flags";
    EXPECT_EQ(io.read(3), "012");
    EXPECT_EQ(vorrel_handle_is_open(io.handle, nullptr), 0) << "closed between reads";
    // The source starts at 0 after each open, so "345" can come only from a seek to offset 3
    // between the open and the read.
    EXPECT_EQ(io.read(3), "345") << "reopened at the current offset";
    EXPECT_EQ(io.source.opens, 2);
    EXPECT_EQ(io.source.closes, 2);

    EXPECT_EQ(vorrel_handle_close(io.handle, nullptr), 0);
    EXPECT_EQ(io.source.closes, 2) << "nothing to close";
}

// The two reads of 4 at the start touch and become one range of 8. The data is 36 bytes long, so
// the read of 10 at offset 34 gets 2, and 2 is what is recorded.
TEST(VorrelHandle, OffsetsReadAreMergedRanges) {
    handle_over io("0123456789abcdefghijklmnopqrstuvwxyz");
    ASSERT_EQ(vorrel_handle_set_track_offsets_read(io.handle, 1, nullptr), 1);
    ASSERT_EQ(vorrel_handle_open(io.handle, 1, nullptr), 1);
    io.read(4);
    io.read(4);
    vorrel_handle_seek_offset(io.handle, 20, 0, nullptr);
    io.read(5);
    // A read of no bytes adds no range; the expected list has nothing for it.
    io.read(0);
    vorrel_handle_seek_offset(io.handle, 34, 0, nullptr);
    io.read(10);

    int count = 0;
    ASSERT_EQ(vorrel_handle_get_number_of_offsets_read(io.handle, &count, nullptr), 1);
    std::vector<std::pair<int64_t, uint64_t>> ranges;
    for (int index = 0; index < count; index++) {
        int64_t offset = 0;
        uint64_t size = 0;
        ASSERT_EQ(vorrel_handle_get_offset_read(io.handle, index, &offset, &size, nullptr), 1);
        ranges.emplace_back(offset, size);
    }
    const std::vector<std::pair<int64_t, uint64_t>> expected = {{0, 8}, {20, 5}, {34, 2}};
    EXPECT_EQ(ranges, expected) << "touching reads merge; only the bytes read count";
    scoped_error error;
    // Valid indexes run from 0 to count - 1, so count itself is the first one out of range. The
    // null outputs do not matter, because the index is refused.
    EXPECT_EQ(vorrel_handle_get_offset_read(io.handle, count, nullptr, nullptr, &error), -1);
    EXPECT_EQ(error.get()->code, 7);
}

// Initialize accepts a table with no operations at all; each one is missed only when it is called.
TEST(VorrelHandle, MissingOperationsAreReported) {
    memory_source source;
    vorrel_handle *handle = nullptr;
    ASSERT_EQ(vorrel_handle_initialize(&handle, &source, nullptr, nullptr, nullptr, nullptr,
                                       nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0,
                                       nullptr),
              1);
    // The read and seek results are cut down to int so that one signature fits all the cases,
    // which loses nothing for the -1 expected here.
    const struct {
        std::string message;
        int (*call)(vorrel_handle *, tesk_error **);
    } messages[] = {
        {"vorrel_handle_open: invalid handle - missing open function.",
         [](vorrel_handle *h, tesk_error **e) { return vorrel_handle_open(h, 1, e); }},
        {"vorrel_handle_close: invalid handle - missing close function.",
         [](vorrel_handle *h, tesk_error **e) { return vorrel_handle_close(h, e); }},
        {"vorrel_handle_read_buffer: invalid handle - missing read function.",
         [](vorrel_handle *h, tesk_error **e) {
             uint8_t byte;
             return static_cast<int>(vorrel_handle_read_buffer(h, &byte, 1, e));
         }},
        {"vorrel_handle_seek_offset: invalid handle - missing seek offset function.",
         [](vorrel_handle *h, tesk_error **e) {
             return static_cast<int>(vorrel_handle_seek_offset(h, 0, 0, e));
         }},
        {"vorrel_handle_is_open: invalid handle - missing is open function.",
         [](vorrel_handle *h, tesk_error **e) { return vorrel_handle_is_open(h, e); }},
        {"vorrel_handle_get_size: invalid handle - missing get size function.",
         [](vorrel_handle *h, tesk_error **e) {
             uint64_t size = 0;
             // A valid size pointer is passed so that the missing function is the only reason to
             // fail.
             return vorrel_handle_get_size(h, &size, e);
         }},
    };
    for (const auto &test : messages) {
        scoped_error error;
        EXPECT_EQ(test.call(handle, &error), -1);
        EXPECT_EQ(error_backtrace(error.get()), test.message);
        EXPECT_EQ(error.get()->domain, 'r');
        EXPECT_EQ(error.get()->code, 1);
    }
    // A table without is open or close is freed without closing; the source is not owned.
    EXPECT_EQ(vorrel_handle_free(&handle, nullptr), 1);
    EXPECT_EQ(handle, nullptr);
}

TEST(VorrelHandle, FreeReleasesAnOwnedSourceAndClosesItFirst) {
    // An owned source without a free operation is released as a plain allocation.
    auto *record = static_cast<memory_source *>(tesk_memory_allocate(sizeof(memory_source)));
    // The allocation is raw memory; the string and the counters in it must be constructed before
    // the source functions use them.
    new (record) memory_source();
    vorrel_handle *handle = nullptr;
    ASSERT_EQ(vorrel_handle_initialize(&handle, record, nullptr, nullptr, source_open, source_close,
                                       source_read, nullptr, source_seek, nullptr, source_is_open,
                                       source_get_size, VORREL_FLAG_OWNS_IO_HANDLE, nullptr),
              1);
    // Opened so that free has something to close. The record is gone after the free, so the test
    // does not look at its counters again.
    ASSERT_EQ(vorrel_handle_open(handle, 1, nullptr), 1);
    EXPECT_EQ(vorrel_handle_free(&handle, nullptr), 1);
    EXPECT_EQ(handle, nullptr);

    scoped_error error;
    // A null address is an error, while the address of a null handle, tried below, counts as
    // already freed.
    EXPECT_EQ(vorrel_handle_free(nullptr, &error), -1);
    EXPECT_EQ(error_backtrace(error.get()), "vorrel_handle_free: invalid handle.");
    EXPECT_EQ(vorrel_handle_free(&handle, nullptr), 1) << "a pointer holding null";
}

// If initialize fails, the caller's pointer must still be null, so that the free below has nothing
// half built to work on.
TEST(VorrelHandle, InitializeAllocationFailures) {
    memory_source source;
    // One source serves all the runs, because a handle made without the ownership flag does not
    // release it.
    for_each_allocation_failure([&source] {
        vorrel_handle *handle = nullptr;
        scoped_error error;
        const int result = vorrel_handle_initialize(
            &handle, &source, nullptr, nullptr, source_open, source_close, source_read, nullptr,
            source_seek, nullptr, source_is_open, source_get_size, 0, &error);
        if (result != 1) {
            EXPECT_EQ(handle, nullptr);
        }
        vorrel_handle_free(&handle, nullptr);
        return result == 1;
    });
}

} // namespace
