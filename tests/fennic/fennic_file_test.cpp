// SPDX-License-Identifier: MIT
// The platform file on real files, on every host: open, read, seek, size,
// close, write, the access flag mapping, exists, and the refusals of each.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fennic/fennic_device_path.h"
#include "fennic/fennic_file.h"
#include "fennic/fennic_test_file.h"
#include "helpers/error_text.h"
#include "helpers/fault_injection.h"
#include "helpers/temporary_directory.h"

namespace {

namespace fs = std::filesystem;

// Drives the platform file through real files in a temporary directory that each file test makes
// for itself, and checks results, the tracked offset, error texts and what is left on disk.
// Failures return -1 and fill a scoped_error, whose message 0 comes from the innermost call, with
// the callers' messages after it. Success differs by call: open gives 1, close gives 0, and reads,
// writes and seeks give a count or the new offset. The device name test works on strings alone,
// and the last test covers creating and freeing the record itself.
TEST(FennicFile, OpenReadSeekSizeClose) {
    temporary_directory directory;
    const auto path = directory.write("data.bin", "0123456789");
    open_file file;
    EXPECT_EQ(fennic_file_is_open(file.file, nullptr), 0);
    ASSERT_EQ(file.open(path, FENNIC_ACCESS_FLAG_READ), 1);
    EXPECT_EQ(fennic_file_is_open(file.file, nullptr), 1);
    EXPECT_EQ(fennic_file_is_device(file.file, nullptr), 0);

    uint64_t size = 0;
    ASSERT_EQ(fennic_file_get_size(file.file, &size, nullptr), 1);
    EXPECT_EQ(size, 10u);

    uint8_t buffer[16] = {};
    EXPECT_EQ(fennic_file_read_buffer(file.file, buffer, 4, nullptr), 4);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buffer), 4), "0123");
    EXPECT_EQ(file.file->current_offset, 4);
    // Whence 2 counts from the end: 10 - 3 = 7, which leaves three bytes for the larger read that
    // follows.
    EXPECT_EQ(fennic_file_seek_offset(file.file, -3, 2, nullptr), 7);
    EXPECT_EQ(fennic_file_read_buffer(file.file, buffer, sizeof(buffer), nullptr), 3)
        << "fewer bytes at the end of the file";
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buffer), 3), "789");
    // At the end of the file a read gives 0, which callers can tell from a failure.
    EXPECT_EQ(fennic_file_read_buffer(file.file, buffer, sizeof(buffer), nullptr), 0);
    // Seeking beyond the ten bytes is allowed; only the read that follows finds nothing.
    EXPECT_EQ(fennic_file_seek_offset(file.file, 20, 0, nullptr), 20);
    EXPECT_EQ(fennic_file_read_buffer(file.file, buffer, sizeof(buffer), nullptr), 0)
        << "past the end reads 0";
    // Whence 1 counts from the current offset. The empty read left it at 20, so 20 - 18 = 2 and
    // the next bytes are "23".
    EXPECT_EQ(fennic_file_seek_offset(file.file, -18, 1, nullptr), 2);
    EXPECT_EQ(fennic_file_read_buffer(file.file, buffer, 2, nullptr), 2);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buffer), 2), "23");

    EXPECT_EQ(fennic_file_close(file.file, nullptr), 0);
    EXPECT_EQ(fennic_file_is_open(file.file, nullptr), 0);
    // The last read had moved the offset to 4. Closing resets it, so the file opened again below
    // starts at its first byte.
    EXPECT_EQ(file.file->current_offset, 0);
    EXPECT_EQ(fennic_file_close(file.file, nullptr), 0) << "closing twice";
    ASSERT_EQ(file.open(path, FENNIC_ACCESS_FLAG_READ), 1) << "reopened after close";
    EXPECT_EQ(fennic_file_read_buffer(file.file, buffer, 1, nullptr), 1);
    EXPECT_EQ(buffer[0], '0');
}

TEST(FennicFile, NonAsciiNamesReachTheSystem) {
    temporary_directory directory;
    // The escapes are two letters of two UTF-8 bytes each. The name has to survive the conversion
    // to UTF-16 that the wide functions take, or they would look for another file.
    const auto path = directory.write("d\xc3\xa9j\xc3\xa0.bin", "x");
    open_file file;
    EXPECT_EQ(file.open(path, FENNIC_ACCESS_FLAG_READ), 1);
    EXPECT_EQ(fennic_file_exists_wide(to_utf16(path).c_str(), nullptr), 1);
}

TEST(FennicFile, ReadAndSeekRefusals) {
    temporary_directory directory;
    const auto path = directory.write("data.bin", "0123456789");
    open_file file;
    uint8_t buffer[4] = {};
    // This part has to come before the open below, since it needs a record without a handle.
    scoped_error closed;
    EXPECT_EQ(fennic_file_read_buffer(file.file, buffer, 1, &closed), -1);
    EXPECT_EQ(error_backtrace(closed.get()),
              "fennic_file_read_buffer_with_error_code: invalid file - missing handle.\n"
              "fennic_file_read_buffer: unable to read from file.");
    ASSERT_EQ(file.open(path, FENNIC_ACCESS_FLAG_READ), 1);

    // The lambdas capture nothing and so convert to plain function pointers, which lets one table
    // hold different calls. Both result types fit int64_t.
    const struct {
        std::string message;
        int code;
        int64_t (*call)(fennic_file *, uint8_t *, tesk_error **);
    } cases[] = {
        {"fennic_file_seek_offset: unsupported whence.", 8,
         [](fennic_file *f, uint8_t *, tesk_error **e) {
             return fennic_file_seek_offset(f, 0, 3, e);
         }},
        {"fennic_file_read_buffer_with_error_code: invalid size value exceeds maximum.", 4,
         [](fennic_file *f, uint8_t *b, tesk_error **e) {
             // Widening to size_t before adding gives 4294967296, one more than the limit. The
             // size must be refused before any transfer, as the buffer holds four bytes.
             return int64_t{fennic_file_read_buffer(f, b, size_t{UINT32_MAX} + 1, e)};
         }},
        {"fennic_file_read_buffer_with_error_code: invalid buffer.", 1,
         [](fennic_file *f, uint8_t *, tesk_error **e) {
             return int64_t{fennic_file_read_buffer(f, nullptr, 1, e)};
         }},
    };
    for (const auto &test : cases) {
        scoped_error error;
        EXPECT_EQ(test.call(file.file, buffer, &error), -1) << test.message;
        ASSERT_NE(error.get(), nullptr);
        EXPECT_EQ(error.get()->code, test.code) << test.message;
        EXPECT_EQ(error_message(error.get(), 0), test.message);
        // The rows share one open file and none of them may move it, so the offset is still 0
        // after each.
        EXPECT_EQ(file.file->current_offset, 0) << "a failed call leaves the offset";
    }
}

// Truncating takes effect only together with write access. Writing "ab" without it replaces the
// first two bytes and keeps the other eight; with it, "ab" is all that remains.
TEST(FennicFile, AccessFlagsCreateAndTruncateOnlyWhenWriting) {
    temporary_directory directory;
    const auto path = directory.write("data.bin", "0123456789");
    const struct {
        int flags;
        std::string after;
    } cases[] = {
        {FENNIC_ACCESS_FLAG_READ | FENNIC_ACCESS_FLAG_TRUNCATE, "0123456789"},
        {FENNIC_ACCESS_FLAG_WRITE, "ab23456789"},
        {FENNIC_ACCESS_FLAG_READ | FENNIC_ACCESS_FLAG_WRITE, "ab23456789"},
        {FENNIC_ACCESS_FLAG_WRITE | FENNIC_ACCESS_FLAG_TRUNCATE, "ab"},
    };
    for (const auto &test : cases) {
        // Restores the ten bytes, since the round before may have overwritten or shortened them.
        directory.write("data.bin", "0123456789");
        open_file file;
        ASSERT_EQ(file.open(path, test.flags), 1) << test.flags;
        // The read-only row skips the write, so its unchanged content shows that the open itself
        // truncated nothing.
        if ((test.flags & FENNIC_ACCESS_FLAG_WRITE) != 0) {
            const uint8_t bytes[] = {'a', 'b'};
            EXPECT_EQ(fennic_file_write_buffer(file.file, bytes, 2, nullptr), 2);
            EXPECT_EQ(file.file->current_offset, 2);
        }
        fennic_file_close(file.file, nullptr);
        EXPECT_EQ(read_file(path), test.after) << test.flags;
    }

    const auto created = directory.path / "created.bin";
    // The reader has to try first: the writer below creates the file, and after that a read-only
    // open would find it.
    open_file reader;
    EXPECT_EQ(reader.open(created, FENNIC_ACCESS_FLAG_READ), -1) << "read-only never creates";
    EXPECT_FALSE(fs::exists(created));
    open_file writer;
    EXPECT_EQ(writer.open(created, FENNIC_ACCESS_FLAG_WRITE), 1) << "write creates";
    EXPECT_TRUE(fs::exists(created));

    scoped_error error;
    const uint8_t byte = 0;
    open_file read_only;
    ASSERT_EQ(read_only.open(path, FENNIC_ACCESS_FLAG_READ), 1);
    EXPECT_EQ(fennic_file_write_buffer(read_only.file, &byte, 1, &error), -1);
    // Message 1 is the outer function's own. The inner one can include the system's error text,
    // which differs between hosts.
    EXPECT_EQ(error_message(error.get(), 1), "fennic_file_write_buffer: unable to write to file.");
}

TEST(FennicFile, Exists) {
    temporary_directory directory;
    const auto path = directory.write("data.bin", "x");
    EXPECT_EQ(fennic_file_exists_wide(to_utf16(path).c_str(), nullptr), 1);
    EXPECT_EQ(fennic_file_exists_wide(to_utf16(directory.path / "missing").c_str(), nullptr), 0);
    // A name below a regular file cannot exist, and the answer is a plain 0, not an error.
    EXPECT_EQ(fennic_file_exists_wide(to_utf16(path / "below").c_str(), nullptr), 0);
    scoped_error error;
    // A null name is a failure, kept apart from the 0 of a missing file.
    EXPECT_EQ(fennic_file_exists_wide(nullptr, &error), -1);
    EXPECT_EQ(error_backtrace(error.get()), "fennic_file_exists_wide: invalid filename.");
}

TEST(FennicDevicePath, TheDeviceNamespaceButNotItsFiles) {
    const struct {
        wide_string name;
        bool is_device;
    } cases[] = {
        {WIDE("\\\\.\\A"), true},
        {WIDE("\\\\.\\C:"), true},
        {WIDE("\\\\.\\PhysicalDrive0"), true},
        {WIDE("\\\\.\\C:\\"), false},
        {WIDE("\\\\.\\C:\\dir\\disc.bin"), false},
        {WIDE("\\\\.\\"), false},
        {WIDE("\\\\?\\C:"), false},
        {WIDE("\\\\server\\share"), false},
        {WIDE("C:\\disc.bin"), false},
    };
    for (const auto &test : cases) {
        // Nothing is opened here, so the Windows names can be checked on every host.
        EXPECT_EQ(fennic_device_path_is_device_name(test.name.c_str(), test.name.size()),
                  test.is_device)
            << to_utf8(std::filesystem::path(test.name));
    }
}

TEST(FennicFile, LifecycleChecksAndAllocationFailure) {
    fennic_file *file = nullptr;
    scoped_error error;
    // With a null argument there is nowhere to store the record.
    EXPECT_EQ(fennic_file_initialize(nullptr, &error), -1);
    ASSERT_EQ(fennic_file_initialize(&file, nullptr), 1);
    EXPECT_EQ(file->handle, FENNIC_FILE_INVALID_HANDLE);
    scoped_error twice;
    // The pointer must hold null on entry. Overwriting a live record would lose the only pointer
    // to it.
    EXPECT_EQ(fennic_file_initialize(&file, &twice), -1);
    EXPECT_EQ(error_backtrace(twice.get()),
              "fennic_file_initialize: invalid file value already set.");
    EXPECT_EQ(fennic_file_free(&file, nullptr), 1);
    // Freeing clears the caller's pointer, which is what makes the second call harmless.
    EXPECT_EQ(file, nullptr);
    EXPECT_EQ(fennic_file_free(&file, nullptr), 1) << "a pointer holding null";

    temporary_directory directory;
    // The file and its name are made outside the lambda, so that forced failures strike the
    // library calls and not the test's own preparation.
    const auto name = to_utf16(directory.write("data.bin", "x"));
    for_each_allocation_failure([&name] {
        fennic_file *created = nullptr;
        // The && keeps open from running when no record was created. The lambda gives true only if
        // both steps succeeded.
        const bool succeeded = fennic_file_initialize(&created, nullptr) == 1 &&
                               fennic_file_open_wide(created, name.c_str(), 1, nullptr) == 1;
        // Runs after failures too, so a record whose open failed is released. If the pointer still
        // holds null, there is nothing to free, as checked above.
        fennic_file_free(&created, nullptr);
        return succeeded;
    });
}

} // namespace
