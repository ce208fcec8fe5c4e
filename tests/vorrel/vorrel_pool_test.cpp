// SPDX-License-Identifier: MIT
// The pool over real files: the last-used list, eviction and reopening at the
// offset where a handle stood, maximum changes, closing, and the number of
// files open at any moment.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "mossel/mossel_array.h"
#include "mossel/mossel_list.h"
#include "helpers/error_text.h"
#include "helpers/fault_injection.h"
#include "helpers/handle_owner.h"
#include "helpers/open_files.h"
#include "helpers/temporary_directory.h"
#include "vorrel/vorrel_file_io_handle.h"
#include "vorrel/vorrel_handle.h"
#include "vorrel/vorrel_pool.h"

namespace {

namespace fs = std::filesystem;

// Every open of a pool's file goes through here, so the largest number of
// files open at once in the pool's directory is seen at the moment it is
// reached.
vorrel_open_function_t file_open = nullptr;
// Null turns the counting off. Each file_pool points it at its own directory, so with two pools
// alive at once only the one made last is counted.
const fs::path *counted_directory = nullptr;
// A running maximum, set back to 0 by each new file_pool.
int peak_open_files = 0;

// Opens first and counts afterwards, so the new file is included. A pool that opened a file before
// closing another to make room would show up here as one file too many, even if it closed the
// other right after.
int counting_open(void *io_handle, int access_flags, tesk_error **error) {
    const int result = file_open(io_handle, access_flags, error);
    if (counted_directory != nullptr) {
        peak_open_files = std::max(peak_open_files, open_files_in(*counted_directory));
    }
    return result;
}

// Returns a handle that belongs to the caller until a pool accepts it. EXPECT is used because the
// ASSERT macros need a function returning void.
vorrel_handle *file_handle(const fs::path &path) {
    vorrel_handle *handle = nullptr;
    EXPECT_EQ(vorrel_file_initialize(&handle, nullptr), 1);
    const wide_string name = to_utf16(path);
    EXPECT_EQ(vorrel_file_set_name_wide(handle, name.c_str(), name.size(), nullptr), 1);
    // The handle is new, so open still holds the library's function here. Saving it from a handle
    // that was already wrapped would make counting_open call itself.
    file_open = handle->open;
    handle->open = counting_open;
    return handle;
}

// Entry i reads the alphabet rotated by i, twice over.
std::string content_of(int entry) {
    std::string alphabet = "abcdefghijklmnopqrstuvwxyz";
    // Entry 1 begins with "bcd" and entry 2 with "cde", so bytes from the wrong entry or the wrong
    // offset stand out. Each file is 52 bytes long.
    std::rotate(alphabet.begin(), alphabet.begin() + entry, alphabet.end());
    return alphabet + alphabet;
}

// A pool over freshly written files, one for each entry, with helpers that look into the pool's
// array and list. The directory is a member and so outlives the pool, which the destructor body
// frees first.
struct file_pool {
    temporary_directory directory;
    vorrel_pool *pool = nullptr;

    // A maximum of 0 means no limit. Setting a handle only stores it with its flags; the file is
    // opened at the first read, seek or size request.
    file_pool(int number_of_entries, int maximum, int access_flags = VORREL_ACCESS_FLAG_READ) {
        EXPECT_EQ(vorrel_pool_initialize(&pool, number_of_entries, maximum, nullptr), 1);
        for (int entry = 0; entry < number_of_entries; entry++) {
            const auto path = directory.write("entry" + std::to_string(entry), content_of(entry));
            EXPECT_EQ(vorrel_pool_set_handle(pool, entry, file_handle(path), access_flags, nullptr),
                      1);
        }
        counted_directory = &directory.path;
        peak_open_files = 0;
    }
    ~file_pool() {
        // Freeing the pool closes its files and must come before the directory member is
        // destroyed, because some systems do not delete a file that is open.
        EXPECT_EQ(vorrel_pool_free(&pool, nullptr), 1);
        counted_directory = nullptr;
    }

    // The handle still belongs to the pool; callers look at it or change its settings but do not
    // free it.
    vorrel_handle *handle(int entry) const {
        vorrel_handle *result = nullptr;
        EXPECT_EQ(mossel_array_get_entry_by_index(pool->handles_array, entry, &result, nullptr), 1);
        return result;
    }
    // Cuts the buffer down to the bytes read, so a short read can be compared directly. A failure
    // gives "<failed>", which no entry contains.
    std::string read(int entry, size_t size, tesk_error **error = nullptr) const {
        std::string buffer(size, '\0');
        const ssize_t count = vorrel_pool_read_buffer(
            pool, entry, reinterpret_cast<uint8_t *>(buffer.data()), size, error);
        if (count < 0) return "<failed>";
        buffer.resize(static_cast<size_t>(count));
        return buffer;
    }
    // The entries whose files are open, in ascending order.
    std::vector<int> open_entries() const {
        std::vector<int> result;
        int number = 0;
        vorrel_pool_get_number_of_handles(pool, &number, nullptr);
        for (int entry = 0; entry < number; entry++) {
            // Asks each handle itself and not the pool's counter, so the result shows what is
            // really open.
            if (vorrel_handle_is_open(handle(entry), nullptr) == 1) result.push_back(entry);
        }
        return result;
    }
    // The tracked entries, most recently used first.
    std::vector<int> last_used() const {
        // The list holds handles, not entry numbers, so each one is looked up by comparing
        // pointers.
        std::vector<int> result;
        for (mossel_list_element *element = pool->last_used_list->first_element; element != nullptr;
             element = element->next_element) {
            // The search has no upper bound of its own: it relies on each handle in the list being
            // one of the pool's entries.
            for (int entry = 0;; entry++) {
                if (handle(entry) == element->value) {
                    result.push_back(entry);
                    break;
                }
            }
        }
        // Each use of this helper also checks that the pool's counter agrees with the length of
        // its list.
        EXPECT_EQ(static_cast<int>(result.size()), pool->number_of_open_handles);
        return result;
    }
};

// The text is cut off at byte 52 as a file read would be, and the offset must not be beyond that.
std::string slice(int entry, size_t offset, size_t size) {
    return content_of(entry).substr(offset, size);
}

TEST(VorrelPool, EvictsTheLeastRecentlyUsedAndResumesWhereItStood) {
    // Three entries with room for two: the third read has to push one out.
    file_pool files(3, 2);
    EXPECT_EQ(files.read(0, 4), slice(0, 0, 4));
    EXPECT_EQ(files.read(1, 4), slice(1, 0, 4));
    EXPECT_EQ(files.last_used(), (std::vector<int>{1, 0}));
    // The list is 1, 0 at this point, so entry 0 is the one to close, at offset 4.
    EXPECT_EQ(files.read(2, 4), slice(2, 0, 4));
    EXPECT_EQ(files.open_entries(), (std::vector<int>{1, 2})) << "entry 0 made room";
    EXPECT_EQ(files.read(0, 4), slice(0, 4, 4)) << "reopened at the offset where it stood";
    EXPECT_EQ(files.open_entries(), (std::vector<int>{0, 2})) << "entry 1 made room";
    EXPECT_EQ(files.last_used(), (std::vector<int>{0, 2}));

    // Reading one entry again and again neither reorders nor closes anything.
    for (size_t offset = 8; offset < 20; offset += 4) {
        EXPECT_EQ(files.read(0, 4), slice(0, offset, 4));
    }
    EXPECT_EQ(files.last_used(), (std::vector<int>{0, 2}));
    // The list was 0, 2, so entry 2 goes, although entry 0 has been open longer by number of
    // reads. Entry 1 goes on from offset 4, where its eviction left it.
    EXPECT_EQ(files.read(1, 4), slice(1, 4, 4));
    EXPECT_EQ(files.open_entries(), (std::vector<int>{0, 1}));
    // Exactly 2 means that the old file was closed before the new one was opened, not after.
    EXPECT_EQ(peak_open_files, 2);
}

// Reads two entries in turn. With a limit of 1 each read after the first closes one file and
// reopens the other, yet the bytes must match those of a pool that never closes anything.
TEST(VorrelPool, OneOpenFileReadsTheSameAsNoLimit) {
    file_pool limited(2, 1);
    file_pool unlimited(2, 0);
    std::string from_limited;
    std::string from_unlimited;
    for (int turn = 0; turn < 12; turn++) {
        from_limited += limited.read(turn % 2, 5);
        EXPECT_EQ(limited.open_entries(), std::vector<int>{turn % 2});
        from_unlimited += unlimited.read(turn % 2, 5);
    }
    EXPECT_EQ(from_limited, from_unlimited);
    // Twelve reads of 5 bytes. Each entry supplies 30 of its 52, so none of the reads is cut
    // short, and two equal but empty results could not pass.
    EXPECT_EQ(from_limited.size(), 60u);
    EXPECT_EQ(unlimited.pool->number_of_open_handles, 0) << "no list without a limit";
}

TEST(VorrelPool, AReopenThatFindsAnotherFileFails) {
    const struct {
        const char *name;
        void (*change)(const fs::path &file, const fs::path &directory);
        bool refused;
    } cases[] = {
        {"renamed over by another file of the same size",
         [](const fs::path &file, const fs::path &directory) {
             std::ofstream(directory / "other", std::ios::binary) << content_of(5);
             fs::rename(directory / "other", file);
         },
         true},
        {"cut short", [](const fs::path &file, const fs::path &) { fs::resize_file(file, 10); },
         true},
        {"rewritten in place, the same size",
         [](const fs::path &file, const fs::path &) {
             std::ofstream(file, std::ios::binary | std::ios::in) << "ABCD";
         },
         false},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.name);
        file_pool files(2, 1);
        EXPECT_EQ(files.read(0, 4), slice(0, 0, 4));
        EXPECT_EQ(files.read(1, 4), slice(1, 0, 4)) << "entry 0 made room";
        const fs::path file = files.directory.path / "entry0";
        each.change(file, files.directory.path);
        scoped_error error;
        const std::string read = files.read(0, 4, &error);
        if (each.refused) {
            EXPECT_EQ(read, "<failed>");
            EXPECT_NE(error_backtrace(error.get())
                          .find(to_utf8(file) + " changed while the image was open."),
                      std::string::npos)
                << error_backtrace(error.get());
            EXPECT_EQ(files.open_entries(), std::vector<int>{}) << "the other file is not kept";
        } else {
            EXPECT_EQ(read, slice(0, 4, 4)) << "reopened at the offset where it stood";
        }
    }
}

// Seek and get size open a closed entry just as a read does, and a position set by a seek has to
// outlast an eviction.
TEST(VorrelPool, SeekAndSizeOpenClosedEntries) {
    file_pool files(3, 2);
    uint64_t size = 0;
    EXPECT_EQ(vorrel_pool_seek_offset(files.pool, 0, 10, 0, nullptr), 10);
    EXPECT_EQ(files.read(1, 1), slice(1, 0, 1));
    // Get size of an open entry does not make it the most recently used.
    ASSERT_EQ(vorrel_pool_get_size(files.pool, 0, &size, nullptr), 1);
    EXPECT_EQ(size, 52u);
    EXPECT_EQ(files.last_used(), (std::vector<int>{1, 0}));
    // Had the size request moved entry 0 to the front, entry 1 would be closed here instead.
    EXPECT_EQ(files.read(2, 1), slice(2, 0, 1));
    EXPECT_EQ(files.open_entries(), (std::vector<int>{1, 2}));
    EXPECT_EQ(files.read(0, 3), slice(0, 10, 3)) << "the seek survived the eviction";
    // Whence 2 counts from the end: 52 - 2 = 50. The read of 5 that follows finds 2 bytes left.
    EXPECT_EQ(vorrel_pool_seek_offset(files.pool, 2, -2, 2, nullptr), 50);
    EXPECT_EQ(files.read(2, 5), slice(2, 50, 2));
}

TEST(VorrelPool, LoweringTheMaximumClosesTheLeastRecentlyUsed) {
    file_pool files(4, 4);
    // Leaves the list as 1, 3, 0, 2, so that a maximum of 1 has to close three files and keep
    // entry 1, the last one read.
    for (int entry : {2, 0, 3, 1})
        files.read(entry, 1);
    EXPECT_EQ(files.open_entries().size(), 4u);
    ASSERT_EQ(vorrel_pool_set_maximum_number_of_open_handles(files.pool, 1, nullptr), 1);
    EXPECT_EQ(files.open_entries(), std::vector<int>{1});
    EXPECT_EQ(files.last_used(), std::vector<int>{1});
    // Entry 2 had read one byte before it was closed, so it goes on at offset 1.
    EXPECT_EQ(files.read(2, 2), slice(2, 1, 2));
    EXPECT_EQ(files.open_entries(), std::vector<int>{2});

    scoped_error error;
    EXPECT_EQ(vorrel_pool_set_maximum_number_of_open_handles(files.pool, -1, &error), -1);
    EXPECT_EQ(error.get()->code, 2);
    EXPECT_EQ(files.open_entries(), std::vector<int>{2}) << "a refused maximum closes nothing";
}

// An entry opened with the truncate bit may empty its file once. If the bit survived the eviction,
// reopening would wipe whatever was written in between.
TEST(VorrelPool, EvictionClearsTheTruncateBit) {
    file_pool files(
        2, 1, VORREL_ACCESS_FLAG_READ | VORREL_ACCESS_FLAG_WRITE | VORREL_ACCESS_FLAG_TRUNCATE);
    const auto path = files.directory.path / "entry0";
    // The seek is used only to open the entry, which cuts the file from 52 bytes to 0.
    ASSERT_EQ(vorrel_pool_seek_offset(files.pool, 0, 0, 0, nullptr), 0);
    EXPECT_EQ(fs::file_size(path), 0u) << "the first open truncates";

    // With a maximum of 1, opening entry 1 closes entry 0.
    EXPECT_EQ(files.read(1, 1), "") << "entry 1 was truncated by its own open";
    // Entry 0 was closed to make room, so its file can be written by others
    // (an open file for writing shares reading only).
    std::ofstream(path, std::ios::binary) << "written";
    int flags = 0;
    ASSERT_EQ(vorrel_handle_get_access_flags(files.handle(0), &flags, nullptr), 1);
    EXPECT_EQ(flags, VORREL_ACCESS_FLAG_READ | VORREL_ACCESS_FLAG_WRITE);
    // Asks for 16 bytes and gets the 7 written above. This read also closes entry 1, whose flags
    // are checked at the end.
    EXPECT_EQ(files.read(0, 16), "written") << "reopened without truncation";

    ASSERT_EQ(vorrel_pool_close(files.pool, 0, nullptr), 0);
    ASSERT_EQ(vorrel_handle_get_access_flags(files.handle(1), &flags, nullptr), 1);
    EXPECT_EQ(flags & VORREL_ACCESS_FLAG_TRUNCATE, 0) << "cleared when entry 1 was evicted";
}

TEST(VorrelPool, AHandleFillsOneEntryOnly) {
    // The pool frees each of its handles; one set into two entries would be
    // freed twice.
    temporary_directory directory;
    vorrel_pool *pool = nullptr;
    ASSERT_EQ(vorrel_pool_initialize(&pool, 2, 0, nullptr), 1);
    vorrel_handle *handle = file_handle(directory.write("data", "0123"));
    ASSERT_EQ(vorrel_pool_set_handle(pool, 0, handle, 1, nullptr), 1);
    scoped_error error;
    // The entry itself is free; the handle is refused because entry 0 already has it. The pool
    // then frees it once, through entry 0.
    EXPECT_EQ(vorrel_pool_set_handle(pool, 1, handle, 1, &error), -1);
    EXPECT_EQ(error_backtrace(error.get()),
              "vorrel_pool_set_handle: invalid handle - already set as entry: 0.");
    EXPECT_EQ(vorrel_pool_free(&pool, nullptr), 1);
}

TEST(VorrelPool, SetHandleFillsAnEntryOnce) {
    file_pool files(1, 0);
    vorrel_handle *first = files.handle(0);
    // A separate handle on the same file, so the refusal is about the filled entry and not about
    // the handle being in the pool already.
    vorrel_handle *second = file_handle(files.directory.path / "entry0");
    scoped_error error;
    EXPECT_EQ(vorrel_pool_set_handle(files.pool, 0, second, 1, &error), -1);
    EXPECT_EQ(error_backtrace(error.get()),
              "vorrel_pool_set_handle: invalid handle entry: 0 value already set.");
    EXPECT_EQ(error.get()->code, 2);
    EXPECT_EQ(files.handle(0), first);
    // A refused handle stays with the caller, who has to free it; the pool frees only those it
    // accepted.
    vorrel_handle_free(&second, nullptr);

    scoped_error out_of_range;
    vorrel_handle *third = file_handle(files.directory.path / "entry0");
    // The pool has one entry, so 1 is the first number out of range.
    EXPECT_EQ(vorrel_pool_set_handle(files.pool, 1, third, 1, &out_of_range), -1);
    EXPECT_EQ(error_message(out_of_range.get(), 1),
              "vorrel_pool_set_handle: unable to retrieve handle: 1.");
    vorrel_handle_free(&third, nullptr);
}

// A handle set to open on demand only notes the flags when it is opened, so its file is still
// closed when the pool then seeks to the stored offset, and the seek fails.
TEST(VorrelPool, AnOpenOnDemandEntryFailsToOpen) {
    file_pool files(1, 0);
    ASSERT_EQ(vorrel_handle_set_open_on_demand(files.handle(0), 1, nullptr), 1);
    // Tried without a limit and with one, as both ways of opening an entry must report the same
    // failure.
    for (const int maximum : {0, 1}) {
        ASSERT_EQ(vorrel_pool_set_maximum_number_of_open_handles(files.pool, maximum, nullptr), 1);
        scoped_error error;
        EXPECT_EQ(files.read(0, 1, &error), "<failed>");
        // The last message comes from the function called, and the one before it from the step
        // below, which shows where the open went wrong.
        const int last = error.get()->number_of_messages - 1;
        EXPECT_EQ(error_message(error.get(), last),
                  "vorrel_pool_read_buffer: unable to open entry: 0.");
        EXPECT_EQ(error_message(error.get(), last - 1),
                  "vorrel_pool_open_handle: unable to seek offset.");
    }
}

TEST(VorrelPool, CloseAndCloseAll) {
    file_pool files(3, 2);
    EXPECT_EQ(vorrel_pool_close_all(files.pool, nullptr), 0) << "all closed already";
    files.read(0, 3);
    files.read(1, 3);
    // Closing takes the entry off the list as well, leaving 1 alone, so that the counter does not
    // hold a place for a closed file.
    ASSERT_EQ(vorrel_pool_close(files.pool, 0, nullptr), 0);
    EXPECT_EQ(files.last_used(), std::vector<int>{1});
    EXPECT_EQ(vorrel_pool_close(files.pool, 0, nullptr), 0) << "a closed entry";
    EXPECT_EQ(files.read(0, 3), slice(0, 3, 3)) << "reopened at its offset";

    ASSERT_EQ(vorrel_pool_close_all(files.pool, nullptr), 0);
    EXPECT_TRUE(files.open_entries().empty());
    EXPECT_TRUE(files.last_used().empty());
    // Closing everything keeps each entry's offset, just as an eviction does.
    EXPECT_EQ(files.read(1, 3), slice(1, 3, 3));

    scoped_error error;
    EXPECT_EQ(vorrel_pool_close(files.pool, 7, &error), -1);
    EXPECT_EQ(error_message(error.get(), 1), "vorrel_pool_close: unable to retrieve handle: 7.");
}

TEST(VorrelPool, InitializeChecks) {
    vorrel_pool *pool = nullptr;
    const struct {
        int handles;
        int maximum;
        std::string message;
    } cases[] = {
        {-1, 0, "vorrel_pool_initialize: invalid number of handles value less than zero."},
        {1, -1,
         "vorrel_pool_initialize: invalid maximum number of open handles value less than zero."},
    };
    // Each refused call must leave pool null, which the next one depends on, since initialize does
    // not accept a pointer that is already set.
    for (const auto &test : cases) {
        scoped_error error;
        EXPECT_EQ(vorrel_pool_initialize(&pool, test.handles, test.maximum, &error), -1);
        EXPECT_EQ(error_backtrace(error.get()), test.message);
        EXPECT_EQ(error.get()->code, 2);
        EXPECT_EQ(pool, nullptr);
    }
    ASSERT_EQ(vorrel_pool_initialize(&pool, 0, 0, nullptr), 1);
    // Starts at -1 so that a 0 written by the call can be told from a value left untouched.
    int number = -1;
    EXPECT_EQ(vorrel_pool_get_number_of_handles(pool, &number, nullptr), 1);
    EXPECT_EQ(number, 0);
    scoped_error twice;
    EXPECT_EQ(vorrel_pool_initialize(&pool, 0, 0, &twice), -1);
    EXPECT_EQ(error_backtrace(twice.get()),
              "vorrel_pool_initialize: invalid pool value already set.");
    EXPECT_EQ(vorrel_pool_free(&pool, nullptr), 1);
    // The first free has set the pointer back to null, and freeing null succeeds.
    EXPECT_EQ(vorrel_pool_free(&pool, nullptr), 1);
}

// Mixes entries just read, recently closed and read twice in a row, and checks after each read
// both the bytes and the number of files open.
TEST(VorrelPool, NeverMoreFilesOpenThanTheMaximum) {
    file_pool files(7, 3);
    const int order[] = {0, 1, 2, 3, 0, 4, 5, 1, 6, 6, 2, 0, 3, 5, 4, 1, 0, 6};
    // Where each entry should stand. It goes up by 2 with each read of that entry, whether or not
    // the file was closed in between.
    size_t offsets[7] = {};
    for (const int entry : order) {
        EXPECT_EQ(files.read(entry, 2), slice(entry, offsets[entry], 2));
        offsets[entry] += 2;
        // Counts the open files in the directory and does not ask the pool, so a file the pool had
        // lost track of would be seen too.
        EXPECT_LE(open_files_in(files.directory.path), 3);
    }
    // Equality shows that the limit was also reached; a pool that kept fewer files open would fail
    // here.
    EXPECT_EQ(peak_open_files, 3);
}

// Setting a limit after the files were opened without one counts them and
// enforces it; their reads go on.
TEST(VorrelPool, MaximumSetAfterTheHandlesWereOpened) {
    file_pool files(3, 0);
    for (int entry = 0; entry < 3; entry++)
        EXPECT_EQ(files.read(entry, 2), slice(entry, 0, 2));
    // Without a limit the pool kept no list, so it has to find the three open files now, count
    // them, and close one.
    ASSERT_EQ(vorrel_pool_set_maximum_number_of_open_handles(files.pool, 2, nullptr), 1);
    EXPECT_EQ(files.open_entries().size(), 2u);
    EXPECT_EQ(files.pool->number_of_open_handles, 2);
    for (int turn = 0; turn < 6; turn++) {
        // Each entry has read 2 bytes already. Turn 4, for example, is entry 1 in its second
        // round, at offset 2 + 2 * 1 = 4.
        const int entry = turn % 3;
        scoped_error error;
        EXPECT_EQ(files.read(entry, 2, &error),
                  slice(entry, 2 + 2 * static_cast<size_t>(turn / 3), 2))
            << error_backtrace(error.get());
        EXPECT_LE(files.open_entries().size(), 2u);
    }
    ASSERT_EQ(vorrel_pool_close_all(files.pool, nullptr), 0);
    EXPECT_TRUE(files.open_entries().empty());
}

TEST(VorrelPool, HandlesOpenWhenSetAreTracked) {
    temporary_directory directory;
    vorrel_pool *pool = nullptr;
    ASSERT_EQ(vorrel_pool_initialize(&pool, 2, 0, nullptr), 1);
    for (int entry = 0; entry < 2; entry++) {
        vorrel_handle *handle =
            file_handle(directory.write("entry" + std::to_string(entry), content_of(entry)));
        // Opened before the pool has the handle, so the pool's own opening step never sees this
        // file.
        ASSERT_EQ(vorrel_handle_open(handle, 1, nullptr), 1);
        ASSERT_EQ(vorrel_pool_set_handle(pool, entry, handle, 1, nullptr), 1);
    }
    // No limit, no tracking: two files are open and the counter stays at 0 until a maximum is set.
    EXPECT_EQ(pool->number_of_open_handles, 0);
    ASSERT_EQ(vorrel_pool_set_maximum_number_of_open_handles(pool, 1, nullptr), 1);
    EXPECT_EQ(pool->number_of_open_handles, 1);
    uint8_t buffer[3] = {};
    // The entries take turns under a limit of 1, so each switch closes one file and reopens the
    // other. Turn 3 reads entry 1 from offset 3.
    for (int turn = 0; turn < 4; turn++) {
        scoped_error error;
        EXPECT_EQ(vorrel_pool_read_buffer(pool, turn % 2, buffer, 3, &error), 3)
            << error_backtrace(error.get());
        EXPECT_EQ(std::string(reinterpret_cast<char *>(buffer), 3),
                  slice(turn % 2, 3 * static_cast<size_t>(turn / 2), 3));
    }
    EXPECT_EQ(vorrel_pool_free(&pool, nullptr), 1);
}

// Builds its handles by hand, since file_handle expects its steps to succeed and would report each
// planned failure as a failed test.
TEST(VorrelPool, AllocationFailuresWhileReadingWithALimit) {
    temporary_directory directory;
    const auto first = directory.write("entry0", content_of(0));
    const auto second = directory.write("entry1", content_of(1));
    for_each_allocation_failure([&] {
        vorrel_pool *pool = nullptr;
        // There is nothing to free after a failed initialize, so the run can end here.
        if (vorrel_pool_initialize(&pool, 2, 1, nullptr) != 1) return false;
        bool succeeded = true;
        for (int entry = 0; entry < 2 && succeeded; entry++) {
            vorrel_handle *handle = nullptr;
            const wide_string name = to_utf16(entry == 0 ? first : second);
            succeeded =
                vorrel_file_initialize(&handle, nullptr) == 1 &&
                vorrel_file_set_name_wide(handle, name.c_str(), name.size(), nullptr) == 1 &&
                vorrel_pool_set_handle(pool, entry, handle, 1, nullptr) == 1;
            // On failure the pool has not taken this handle, so it is freed here. Once it has been
            // accepted, the pool frees it.
            if (!succeeded) vorrel_handle_free(&handle, nullptr);
        }
        uint8_t buffer[2];
        for (int turn = 0; turn < 4 && succeeded; turn++) {
            // With a maximum of 1 and the entries in turn, the reads keep closing, reopening and
            // updating the list, so failures also fall into those steps.
            succeeded = vorrel_pool_read_buffer(pool, turn % 2, buffer, 2, nullptr) == 2;
        }
        // Must succeed wherever the run broke off, with entries unfilled or files still open.
        EXPECT_EQ(vorrel_pool_free(&pool, nullptr), 1);
        return succeeded;
    });
}

} // namespace
