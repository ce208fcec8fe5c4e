// SPDX-License-Identifier: MIT
// The handle's state around opening, seeking and closing: the basename that
// data files are resolved against, the cursors a seek sets, what close
// resets and keeps, and allocation failures over a whole open-read-close.
#include <gtest/gtest.h>

#include <kovra.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "kovra/kovra_handle.h"
#include "helpers/disc_image.h"
#include "helpers/error_text.h"
#include "helpers/fault_injection.h"
#include "helpers/handle_owner.h"
#include "helpers/open_files.h"
#include "helpers/wide_text.h"
#include "trevan/trevan_path.h"
#include "trevan/trevan_path_join.h"
#include "vorrel/vorrel_pool.h"

namespace {

// Runs body with the current directory set to directory.
template <typename Body>
void in_directory(const std::filesystem::path &directory, Body body) {
    // The current directory belongs to the whole process, so it has to be put back before other
    // tests resolve relative names. A fatal assertion inside body only returns from the lambda, so
    // the restoring line still runs. The body must not throw, because an exception would leave
    // this function before the last line.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(directory);
    body();
    std::filesystem::current_path(previous);
}

// The sheet gives the track's start, sector 0, but no length. The length comes from the size of
// disc.bin, so tests write the file with different sector counts and tell from the media size
// which file was opened.
const std::string one_track = "FILE \"disc.bin\" BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\n";

TEST(AccessState, FailedOrRefusedOpenKeepsTheBasenameOfTheOpenCueSheet) {
    temporary_directory first;
    // Both directories hold a disc.cue and a disc.bin of the same names. Only the sector counts
    // differ, 2 in the first and 3 in the second, so the media size shows which directory was
    // used.
    temporary_directory second;
    // The TRACK line has no FILE line before it, and opening this sheet is expected to fail.
    first.write("bad.cue", std::string("TRACK 01 AUDIO\n"));
    first.write("disc.cue", one_track);
    first.write("disc.bin", stored_sectors(sector_kind::mode1_2048, 0, 2));
    second.write("disc.cue", one_track);
    second.write("disc.bin", stored_sectors(sector_kind::mode1_2048, 0, 3));
    handle_owner owner;

    // A failed open leaves no basename behind: the next cue sheet, named
    // without a directory, finds its data file in the current directory.
    EXPECT_EQ(
        kovra_handle_open(owner.handle, (first.path() / "bad.cue").string().c_str(), 1, nullptr),
        -1);
    // Both calls run inside the directory change, because the name of the data file is resolved
    // when the data files are opened and not when the sheet is parsed.
    in_directory(second.path(), [&] {
        scoped_error error;
        EXPECT_EQ(kovra_handle_open(owner.handle, "disc.cue", 1, out(error)), 1);
        EXPECT_EQ(kovra_handle_open_data_files(owner.handle, out(error)), 1)
            << error_backtrace(error.get());
    });
    uint64_t size = 0;
    EXPECT_EQ(kovra_handle_get_media_size(owner.handle, &size, nullptr), 1);
    EXPECT_EQ(size, 3u * 2048);
    // The handle must be closed before it can take another sheet. Without this the next open would
    // be refused in the same way as the deliberate second open below.
    ASSERT_EQ(kovra_handle_close(owner.handle, nullptr), 0);

    // A refused second open leaves the first cue sheet's directory in place.
    ASSERT_EQ(
        kovra_handle_open(owner.handle, (first.path() / "disc.cue").string().c_str(), 1, nullptr),
        1);
    // This sheet is valid in itself, so the refusal comes from the handle being open already. If
    // the call had replaced the basename, the size below would be 6144 bytes from the second
    // directory and not 4096.
    EXPECT_EQ(
        kovra_handle_open(owner.handle, (second.path() / "disc.cue").string().c_str(), 1, nullptr),
        -1);
    ASSERT_EQ(kovra_handle_open_data_files(owner.handle, nullptr), 1);
    EXPECT_EQ(kovra_handle_get_media_size(owner.handle, &size, nullptr), 1);
    EXPECT_EQ(size, 2u * 2048);
}

TEST(AccessState, WideOpenAndRenamedDataFile) {
    temporary_directory directory;
    directory.write("disc.cue", one_track);
    directory.write("disc.bin", stored_sectors(sector_kind::mode1_2048, 0, 2));
    // Five sectors here against two in disc.bin: a media size of 10240 proves that the renamed
    // file was opened, while 4096 would mean that the sheet's own name was still used.
    const auto elsewhere =
        directory.write("other/renamed.bin", stored_sectors(sector_kind::mode1_2048, 0, 5));
    const wide_string wide = to_utf16(directory.path() / "disc.cue");
    handle_owner owner;
    ASSERT_EQ(kovra_handle_open_wide(owner.handle, wide.c_str(), 1, nullptr), 1);
    // The basename keeps its trailing separator, and its size also counts the terminating zero.
    // For a directory path of 6 characters the text is 7 characters long and basename_size is 8.
    const wide_string directory_name =
        to_utf16(directory.path()) + static_cast<kovra_wide_char_t>(TREVAN_PATH_SEPARATOR);
    ASSERT_EQ(owner.handle->basename_size, directory_name.size() + 1);
    EXPECT_EQ(wide_string(owner.handle->basename), directory_name);

    // A name given through a data file object is opened as it stands.
    kovra_data_file_t *data_file = nullptr;
    // The data file object is fetched, renamed and freed before the data files are opened. The new
    // name has to outlast the object and reach the handle, which the size at the end confirms.
    ASSERT_EQ(kovra_handle_get_data_file(owner.handle, 0, &data_file, nullptr), 1);
    const wide_string renamed = to_utf16(elsewhere);
    ASSERT_EQ(
        kovra_data_file_set_filename_wide(data_file, renamed.c_str(), renamed.size(), nullptr), 1);
    ASSERT_EQ(kovra_data_file_free(&data_file, nullptr), 1);
    scoped_error error;
    ASSERT_EQ(kovra_handle_open_data_files(owner.handle, out(error)), 1)
        << error_backtrace(error.get());
    uint64_t size = 0;
    EXPECT_EQ(kovra_handle_get_media_size(owner.handle, &size, nullptr), 1);
    EXPECT_EQ(size, 5u * 2048);
}

TEST(AccessState, SeekSetsTheCursors) {
    // Track 1 [0,10) ended by a run-out, a lead-out [10,20) that the next
    // INDEX 01 closes, track 2 [20,30), track 3 [30,40) in a file of its own.
    temporary_directory directory;
    // This file holds 15 sectors: the 10 of track 1 and the first 5 of the lead-out. Sectors 15 to
    // 19 are stored nowhere, yet a seek to sector 17 must still find the lead-out. The last frame
    // of each time below counts sectors directly, as 75 of them make one second.
    directory.write("a.bin", stored_sectors(sector_kind::mode1_2048, 0, 15));
    directory.write("b.bin", stored_sectors(sector_kind::mode1_2048, 20, 10));
    directory.write("c.bin", stored_sectors(sector_kind::mode1_2048, 30, 10));
    directory.write(
        "disc.cue",
        "REM SESSION 01\nFILE \"a.bin\" BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\n"
        "REM RUN-OUT 00:00:10\nREM LEAD-OUT 00:00:10\n"
        "REM SESSION 02\nFILE \"b.bin\" BINARY\nTRACK 02 MODE1/2048\nINDEX 01 00:00:20\n"
        "FILE \"c.bin\" BINARY\nTRACK 03 MODE1/2048\nINDEX 01 00:00:30\n");
    handle_owner owner;
    kovra_handle *handle = owner.handle;
    ASSERT_EQ(
        kovra_handle_open(handle, (directory.path() / "disc.cue").string().c_str(), 1, nullptr), 1);
    // Before the data files are open every seek lands at or beyond the end.
    EXPECT_EQ(kovra_handle_seek_offset(handle, 0, SEEK_SET, nullptr), 0);
    // With the media size still 0, even offset 0 is the end. Both cursors then stand one past the
    // last entry: 3 for three tracks and 1 for one lead-out.
    EXPECT_EQ(handle->current_track_index, 3);
    EXPECT_EQ(handle->current_lead_out_index, 1);

    scoped_error error;
    ASSERT_EQ(kovra_handle_open_data_files(handle, out(error)), 1) << error_backtrace(error.get());
    // In these cases each cursor names the first track or lead-out that ends after the sector.
    // Sector 12 lies in the lead-out, so the track cursor already points at track index 1. At
    // sector 20 the lead-out has ended and its cursor moves to 1, and at sector 40 both are past
    // their last entry.
    struct {
        int64_t sector;
        int32_t track;
        int32_t lead_out;
    } cases[] = {{0, 0, 0}, {12, 1, 0}, {17, 1, 0}, {20, 1, 1}, {35, 2, 1}, {40, 3, 1}};
    for (const auto &test : cases) {
        EXPECT_EQ(kovra_handle_seek_offset(handle, test.sector * 2048, SEEK_SET, nullptr),
                  test.sector * 2048);
        EXPECT_EQ(handle->current_track_index, test.track) << test.sector;
        EXPECT_EQ(handle->current_lead_out_index, test.lead_out) << test.sector;
    }
    // The end is the start of track 3 plus the 10 sectors of c.bin, so 30 + 10 = 40 sectors or
    // 81920 bytes.
    EXPECT_EQ(kovra_handle_seek_offset(handle, 0, SEEK_END, nullptr), 40 * 2048);
    EXPECT_EQ(handle->current_track_index, 3);
}

TEST(AccessState, CloseResetsTheHandleButKeepsTheLimit) {
    temporary_directory directory;
    std::string cue = "REM SESSION 01\n";
    // Each file holds 4 sectors and each track starts where the file before it ends, at sectors 0,
    // 4 and 8. These starts stay below 75, so the frame field alone can hold them.
    for (int file = 0; file < 3; file++) {
        char name[16];
        std::snprintf(name, sizeof(name), "t%d.bin", file);
        directory.write(
            name, stored_sectors(sector_kind::mode1_2048, static_cast<uint64_t>(file) * 4, 4));
        char lines[96];
        std::snprintf(lines, sizeof(lines),
                      "FILE \"%s\" BINARY\nTRACK %02d MODE1/2048\nINDEX 01 00:00:%02d\n", name,
                      file + 1, file * 4);
        cue += lines;
    }
    const auto sheet = directory.write("disc.cue", cue);
    handle_owner owner;
    // The limit is set once, ahead of both rounds. The second round opens without setting it
    // again, so its count of open files shows whether close kept the limit.
    ASSERT_EQ(kovra_handle_set_maximum_number_of_open_handles(owner.handle, 1, nullptr), 1);
    for (int round = 0; round < 2; round++) {
        const int before = open_files_in(directory.path());
        ASSERT_EQ(kovra_handle_open(owner.handle, sheet.string().c_str(), 1, nullptr), 1);
        ASSERT_EQ(kovra_handle_open_data_files(owner.handle, nullptr), 1);
        // Two more files may be open: the cue sheet and one data file. If the limit were lost, the
        // sheet and three data files could add four.
        EXPECT_LE(open_files_in(directory.path()), before + 2) << "round " << round;
        EXPECT_EQ(kovra_handle_close(owner.handle, nullptr), 0);
    }
    uint32_t bytes_per_sector = 0;
    int count = -1;
    EXPECT_EQ(kovra_handle_get_bytes_per_sector(owner.handle, &bytes_per_sector, nullptr), 1);
    EXPECT_EQ(bytes_per_sector, 2048u);
    EXPECT_EQ(kovra_handle_get_number_of_sessions(owner.handle, &count, nullptr), 1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(kovra_handle_get_number_of_lead_outs(owner.handle, &count, nullptr), 1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(owner.handle->basename, nullptr);

    // Freeing an open handle closes its files first.
    const int before = open_files_in(directory.path());
    ASSERT_EQ(kovra_handle_open(owner.handle, sheet.string().c_str(), 1, nullptr), 1);
    ASSERT_EQ(kovra_handle_open_data_files(owner.handle, nullptr), 1);
    EXPECT_EQ(kovra_handle_free(&owner.handle, nullptr), 1);
    EXPECT_EQ(open_files_in(directory.path()), before);
}

TEST(AccessState, LimitBelowZeroIsRefusedAtTheSetCall) {
    temporary_directory directory;
    directory.write("disc.bin", stored_sectors(sector_kind::mode1_2048, 0, 2));
    const auto sheet = directory.write("disc.cue", one_track);
    handle_owner owner;
    ASSERT_EQ(kovra_handle_set_maximum_number_of_open_handles(owner.handle, 1, nullptr), 1);
    // The lambda returns nothing, which ASSERT_NE needs, and a fatal failure in it leaves only the
    // lambda. The old limit of 1 is compared on each call, because a refused value must not be
    // stored even for a moment that outlasts the call.
    const auto refuse = [&](int limit) {
        scoped_error error;
        EXPECT_EQ(kovra_handle_set_maximum_number_of_open_handles(owner.handle, limit, out(error)),
                  -1);
        ASSERT_NE(error.get(), nullptr);
        EXPECT_EQ(error.get()->domain, 'a');
        EXPECT_EQ(error.get()->code, 2);
        EXPECT_EQ(error_backtrace(error.get()),
                  "kovra_handle_set_maximum_number_of_open_handles: invalid maximum number of open "
                  "handles value less than zero.");
        EXPECT_EQ(owner.handle->maximum_number_of_open_handles, 1) << "the limit in force stays";
    };
    // Before the data files are open, and with their pool.
    refuse(-1);
    ASSERT_EQ(kovra_handle_open(owner.handle, sheet.string().c_str(), 1, nullptr), 1);
    ASSERT_EQ(kovra_handle_open_data_files(owner.handle, nullptr), 1);
    refuse(INT32_MIN);
    // The pool holds a limit of its own beside the handle's. A refused call must leave both alone,
    // or the two would disagree.
    EXPECT_EQ(owner.handle->data_file_io_pool->maximum_number_of_open_handles, 1);
    // Zero is the lowest accepted value, so the check is for less than zero and not for less than
    // one.
    EXPECT_EQ(kovra_handle_set_maximum_number_of_open_handles(owner.handle, 0, nullptr), 1);
}

TEST(AccessState, NullBufferIsRefused) {
    temporary_directory directory;
    directory.write("disc.bin", stored_sectors(sector_kind::mode1_2048, 0, 2));
    const auto sheet = directory.write("disc.cue", one_track);
    handle_owner owner;
    // The handle is fully opened first, so that the missing buffer is the only reason left for the
    // read to fail.
    ASSERT_EQ(kovra_handle_open(owner.handle, sheet.string().c_str(), 1, nullptr), 1);
    ASSERT_EQ(kovra_handle_open_data_files(owner.handle, nullptr), 1);
    scoped_error error;
    EXPECT_EQ(kovra_handle_read_buffer(owner.handle, nullptr, 16, out(error)), -1);
    EXPECT_EQ(error_message(error.get(), 0), "kovra_handle_read_buffer: invalid buffer.");
}

TEST(AccessState, PathJoin) {
    kovra_wide_char_t *path = nullptr;
    size_t size = 0;
    ASSERT_EQ(trevan_path_join_wide(&path, &size, WIDE("a"), 1, WIDE("b"), 1, nullptr), 1);
    // The size counts the terminating zero: one character for each name, one separator and the
    // terminator make 4.
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(wide_string(path), wide_string(WIDE("a")) +
                                     static_cast<kovra_wide_char_t>(TREVAN_PATH_SEPARATOR) +
                                     WIDE("b"));
    scoped_error already;
    // The path still holds the first result. Joining into it again would lose the only pointer to
    // that memory, so the call refuses a path that is not null.
    EXPECT_EQ(trevan_path_join_wide(&path, &size, WIDE("a"), 1, WIDE("b"), 1, &already), -1);
    EXPECT_EQ(error_message(already.get(), 0),
              "trevan_path_join_wide: invalid path value already set.");
    tesk_memory_free(path);

    struct {
        size_t directory_length;
        size_t filename_length;
        const char *message;
    } refused[] = {
        {size_t{INT64_MAX} + 1, 1,
         "trevan_path_join_wide: invalid directory name length value exceeds maximum."},
        {1, size_t{INT64_MAX} + 1,
         "trevan_path_join_wide: invalid filename length value exceeds maximum."},
        {size_t{INT64_MAX}, size_t{INT64_MAX},
         "trevan_path_join_wide: invalid filename length value exceeds maximum."},
    };
    for (const auto &test : refused) {
        kovra_wide_char_t *joined = nullptr;
        scoped_error error;
        EXPECT_EQ(trevan_path_join_wide(&joined, &size, WIDE("a"), test.directory_length, WIDE("b"),
                                        test.filename_length, &error),
                  -1);
        EXPECT_EQ(error_message(error.get(), 0), test.message);
        EXPECT_EQ(joined, nullptr);
    }
}

TEST(AccessState, RawReadsShareTheHandlesScratchBuffer) {
    // The first read of raw sectors makes the handle's scratch buffer; later
    // reads of any size allocate nothing. Close releases it, and a failure
    // to make it again fails the read with the memory error.
    temporary_directory directory;
    directory.write("disc.bin", stored_sectors(sector_kind::mode1_2352, 0, 300));
    const auto sheet = directory.write(
        "disc.cue", "FILE \"disc.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n");
    handle_owner owner;
    ASSERT_EQ(kovra_handle_open(owner.handle, sheet.string().c_str(), 1, nullptr), 1);
    ASSERT_EQ(kovra_handle_open_data_files(owner.handle, nullptr), 1);
    std::vector<uint8_t> buffer(300 * 2048);
    ASSERT_EQ(kovra_handle_read_buffer(owner.handle, buffer.data(), 2048, nullptr), 2048);

    // The failure is armed for the very next allocation. If one of the reads below allocated
    // through the library, it would use up the failure and the check after the loop would notice.
    tesk_memory_fail_at(1);
    // The whole-buffer read comes last, because its bytes are compared afterwards. It asks for
    // 614400 bytes from offset 77, where 614323 remain, and so also runs against the end of the
    // stream.
    for (const size_t size : {size_t{1}, size_t{5000}, size_t{100 * 2048}, buffer.size()}) {
        EXPECT_GT(kovra_handle_read_random(owner.handle, buffer.data(), size, 77, nullptr), 0);
    }
    EXPECT_FALSE(tesk_memory_failure_injected());
    tesk_memory_fail_at(0);
    const auto stream = expected_stream(sector_kind::mode1_2352, 0, 300);
    EXPECT_TRUE(std::equal(stream.begin() + 77, stream.end(), buffer.begin()));

    ASSERT_EQ(kovra_handle_close(owner.handle, nullptr), 0);
    ASSERT_EQ(kovra_handle_open(owner.handle, sheet.string().c_str(), 1, nullptr), 1);
    ASSERT_EQ(kovra_handle_open_data_files(owner.handle, nullptr), 1);
    scoped_error error;
    // Armed only after both opens have succeeded, so that the failure hits the scratch buffer of
    // the first read and none of the allocations made while opening.
    tesk_memory_fail_at(1);
    EXPECT_EQ(kovra_handle_read_buffer(owner.handle, buffer.data(), 2048, out(error)), -1);
    tesk_memory_fail_at(0);
    EXPECT_EQ(error.get()->domain, 'm');
    EXPECT_EQ(error_message(error.get(), 0),
              "kovra_handle_read_buffer_from_track: unable to create sector data.");
    // The failed allocation leaves the handle usable: the same read succeeds once allocations work
    // again.
    EXPECT_EQ(kovra_handle_read_buffer(owner.handle, buffer.data(), 2048, nullptr), 2048);
}

TEST(AccessState, AllocationFailuresOverOpenReadClose) {
    temporary_directory directory;
    directory.write("a.bin", stored_sectors(sector_kind::mode1_2352, 0, 6));
    // The second file starts at sector 8 while the first ends at 6, so the lead-out of sectors 6
    // and 7 has no stored data. The stream is still 12 sectors long: 6 + 2 + 4.
    directory.write("b.bin", stored_sectors(sector_kind::mode1_2352, 8, 4));
    const auto sheet = directory.write(
        "disc.cue",
        "REM SESSION 01\nFILE \"a.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"
        "REM LEAD-OUT 00:00:06\nREM SESSION 02\nFILE \"b.bin\" BINARY\n"
        "TRACK 02 MODE1/2352\nINDEX 01 00:00:08\n");
    const int allocations = for_each_allocation_failure([&] {
        kovra_handle_t *handle = nullptr;
        // Nothing has been created when this call fails, so the body can return without freeing.
        if (kovra_handle_initialize(&handle, nullptr) != 1) return false;
        std::vector<uint8_t> buffer(12 * 2048);
        // The chain stops at the first call that fails, so no later call runs on a handle that is
        // only partly open. With a limit of one open file the first read also has to switch from
        // a.bin to b.bin. The last read takes 48 bytes of sector 0 and 52 of sector 1.
        const bool succeeded =
            kovra_handle_set_maximum_number_of_open_handles(handle, 1, nullptr) == 1 &&
            kovra_handle_open(handle, sheet.string().c_str(), 1, nullptr) == 1 &&
            kovra_handle_open_data_files(handle, nullptr) == 1 &&
            kovra_handle_read_buffer(handle, buffer.data(), buffer.size(), nullptr) == 12 * 2048 &&
            kovra_handle_read_random(handle, buffer.data(), 100, 2000, nullptr) == 100;
        // The handle is freed after success and after failure alike, so it has to cope with a
        // handle left at whatever step the allocation failed.
        kovra_handle_free(&handle, nullptr);
        return succeeded;
    });
    // Guards against a run in which hardly any allocation was reached and the loop proved nothing.
    EXPECT_GT(allocations, 10);
}

} // namespace
