// SPDX-License-Identifier: MIT
// The platform file on Windows: GetLastError values and texts of failed opens,
// reads, seeks and closes, the share modes of the access flags, and the reads
// and writes at the tracked offset of a handle opened for overlapped access.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>

#include "fennic/fennic_file.h"
#include "fennic/fennic_test_file.h"
#include "helpers/error_text.h"
#include "helpers/system_text.h"
#include "helpers/temporary_directory.h"

namespace {

namespace fs = std::filesystem;

// Runs the fennic_file functions against real Windows files, pipes and devices and compares return
// values, error records and system codes with what Windows reports. A record comes from open_file,
// whose fields handle, current_offset, is_device_path and uses_overlapped_io the tests also read
// directly. Two tests step around the normal open: one closes the handle under the record, and
// overlapped_file puts in a handle of its own. Message 0 of an error is the innermost one, so its
// text can name a deeper function than the one called.
TEST(FennicFileWin32, OpenFailures) {
    temporary_directory directory;
    // Serves two rows below: as a parent that is a file and not a directory, and as a file that
    // exists but is opened with no access flag.
    const auto existing = directory.write("data.bin", "x");
    // Windows does not allow '<' in a file name, so the system refuses the name itself instead of
    // looking for the file.
    const auto bad_name = directory.path / "bad<name";
    const struct {
        fs::path path;
        int flags;
        int domain;
        int code;
        std::string message;
        // The system code passed out beside the error. It is 0 in the last row, where the access
        // flags are refused and no system error is involved.
        uint32_t error_code;
    } cases[] = {
        {directory.path / "missing.bin", 1, 'I', 7,
         "no such file: " + to_utf8(directory.path / "missing.bin") + ".", ERROR_FILE_NOT_FOUND},
        {directory.path / "missing" / "x.bin", 1, 'I', 7,
         "no such file: " + to_utf8(directory.path / "missing" / "x.bin") + ".",
         ERROR_PATH_NOT_FOUND},
        {existing / "x.bin", 1, 'I', 7, "no such file: " + to_utf8(existing / "x.bin") + ".",
         ERROR_PATH_NOT_FOUND},
        {directory.path, 1, 'I', 6, "access denied to file: " + to_utf8(directory.path) + ".",
         ERROR_ACCESS_DENIED},
        {bad_name, 1, 'I', 1,
         "unable to open file: " + to_utf8(bad_name) +
             " with error: " + system_text(ERROR_INVALID_NAME),
         ERROR_INVALID_NAME},
        {"\\\\.\\KovraNoSuchDevice", 1, 'I', 7, "no such file: \\\\.\\KovraNoSuchDevice.",
         ERROR_FILE_NOT_FOUND},
        {existing, 0, 'a', 8, "unsupported access flags: 0x00.", 0},
    };
    for (const auto &test : cases) {
        // A fresh record for each row, so the closed state checked below cannot come from an
        // earlier row.
        open_file file;
        scoped_error error;
        uint32_t error_code = 0;
        EXPECT_EQ(fennic_file_open_wide_with_error_code(file.file, to_utf16(test.path).c_str(),
                                                        test.flags, &error_code, &error),
                  -1);
        // Ends the test if no error was stored, because the lines below read through the pointer.
        ASSERT_NE(error.get(), nullptr);
        EXPECT_EQ(error.get()->domain, test.domain) << test.message;
        EXPECT_EQ(error.get()->code, test.code) << test.message;
        EXPECT_EQ(error_message(error.get(), 0),
                  "fennic_file_open_wide_with_error_code: " + test.message);
        EXPECT_EQ(error_code, test.error_code) << test.message;
        EXPECT_EQ(fennic_file_is_open(file.file, nullptr), 0) << "a failed open leaves it closed";
        EXPECT_EQ(file.file->is_device_path, 0) << "and without the flags of a device";
        EXPECT_EQ(file.file->uses_overlapped_io, 0) << test.message;
    }
}

// These names exist and can be opened by the system, so the refusal rests on the kind of file
// behind the name. That is why the error code is 0 although the open returns -1.
TEST(FennicFileWin32, PipesAndCharacterDevicesAreRefused) {
    // A pipe with an instance waiting for a client, so that the open connects.
    const std::wstring pipe_name =
        L"\\\\.\\pipe\\kovra-fennic-test-" + std::to_wstring(GetCurrentProcessId());
    // One instance is enough, because a single row connects to the pipe. The process id in its
    // name keeps test programs running at the same time apart.
    const HANDLE server = CreateNamedPipeW(pipe_name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1,
                                           512, 512, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    const struct {
        std::wstring name;
        int flags;
        std::string type;
    } cases[] = {
        {pipe_name, FENNIC_ACCESS_FLAG_READ, "pipe"},
        {L"NUL", FENNIC_ACCESS_FLAG_READ, "character device"},
        {L"NUL", FENNIC_ACCESS_FLAG_READ | FENNIC_ACCESS_FLAG_WRITE, "character device"},
    };
    for (const auto &test : cases) {
        open_file file;
        scoped_error error;
        // Preset to 1 so that the 0 expected below shows that the call wrote it.
        uint32_t error_code = 1;
        EXPECT_EQ(fennic_file_open_wide_with_error_code(file.file, test.name.c_str(), test.flags,
                                                        &error_code, &error),
                  -1)
            << test.type;
        ASSERT_NE(error.get(), nullptr);
        EXPECT_EQ(error.get()->domain, 'I');
        EXPECT_EQ(error.get()->code, 1);
        EXPECT_EQ(error_message(error.get(), 0),
                  "fennic_file_open_wide_with_error_code: unable to open file: " +
                      to_utf8(fs::path(test.name)) + " - unsupported file type: " + test.type +
                      " (only regular files and block devices are opened).");
        EXPECT_EQ(error_code, 0u) << "no system error";
        EXPECT_EQ(fennic_file_is_open(file.file, nullptr), 0);
        EXPECT_EQ(file.file->uses_overlapped_io, 0);
    }
    // The server end has to stay open during the loop, since the pipe's name disappears with its
    // last handle.
    CloseHandle(server);
}

// Windows checks sharing both ways: a new open must be allowed by the handles already there, and
// must itself allow the access they hold. The order of the opens therefore matters, and the
// earlier records stay open until the test ends.
TEST(FennicFileWin32, ReadOnlySharesEverythingWritingSharesReading) {
    // Declared before the records, so it is destroyed after they have closed their files.
    temporary_directory directory;
    const auto path = directory.write("data.bin", "0123456789");
    open_file writer;
    ASSERT_EQ(writer.open(path, FENNIC_ACCESS_FLAG_WRITE), 1);
    // This succeeds only if the reader shares writing as well, because the writer already holds
    // write access.
    open_file reader;
    EXPECT_EQ(reader.open(path, FENNIC_ACCESS_FLAG_READ), 1) << "a writer lets others read";
    open_file second_reader;
    EXPECT_EQ(second_reader.open(path, FENNIC_ACCESS_FLAG_READ), 1);

    // Refused by the first writer, which shares reading but not writing.
    open_file second_writer;
    scoped_error error;
    uint32_t error_code = 0;
    EXPECT_EQ(fennic_file_open_wide_with_error_code(second_writer.file, to_utf16(path).c_str(),
                                                    FENNIC_ACCESS_FLAG_WRITE, &error_code, &error),
              -1);
    EXPECT_EQ(error_code, static_cast<uint32_t>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(error_message(error.get(), 0),
              "fennic_file_open_wide_with_error_code: unable to open file: " + to_utf8(path) +
                  " with error: " + system_text(ERROR_SHARING_VIOLATION));
}

TEST(FennicFileWin32, SeekBeforeTheStartFails) {
    temporary_directory directory;
    open_file file;
    ASSERT_EQ(file.open(directory.write("data.bin", "0123"), FENNIC_ACCESS_FLAG_READ), 1);
    scoped_error error;
    // An offset of -1 counted from the start would be the position before the first byte.
    EXPECT_EQ(fennic_file_seek_offset(file.file, -1, 0, &error), -1);
    EXPECT_EQ(error.get()->code, 3);
    EXPECT_EQ(error_message(error.get(), 0),
              "fennic_file_seek_offset: unable to seek offset in file with error: " +
                  system_text(ERROR_NEGATIVE_SEEK));
    EXPECT_EQ(file.file->current_offset, 0) << "a failed seek leaves the offset";
}

TEST(FennicFileWin32, HandleClosedBehindTheLayersBack) {
    temporary_directory directory;
    open_file file;
    ASSERT_EQ(file.open(directory.write("data.bin", "0123"), FENNIC_ACCESS_FLAG_READ), 1);
    // The record keeps the old handle value, which is now invalid. Windows may give the same value
    // to a new handle, so nothing that leaves a handle open belongs between here and the free
    // below.
    ASSERT_NE(CloseHandle(file.file->handle), 0);
    const std::string invalid_handle = " with error: " + system_text(ERROR_INVALID_HANDLE);

    uint8_t buffer[1] = {};
    // Returns 0 even on the dead handle, while the 1-byte read after it has to reach the system
    // and fails.
    EXPECT_EQ(fennic_file_read_buffer(file.file, buffer, 0, nullptr), 0)
        << "a read of 0 bytes makes no platform call";
    scoped_error error;
    EXPECT_EQ(fennic_file_read_buffer(file.file, buffer, 1, &error), -1);
    EXPECT_EQ(error_message(error.get(), 0),
              "fennic_internal_file_read_buffer_at_offset_with_error_code: unable to read from "
              "file" +
                  invalid_handle);

    // A failed close leaves the record open; freeing it still releases it.
    scoped_error close_error;
    EXPECT_EQ(fennic_file_close(file.file, &close_error), -1);
    EXPECT_EQ(error_message(close_error.get(), 0),
              "fennic_file_close: unable to close file" + invalid_handle);
    EXPECT_EQ(fennic_file_is_open(file.file, nullptr), 1);
    scoped_error free_error;
    // The record still counts as open, so freeing it tries the close again and fails again. The
    // result is -1, yet the pointer becomes null, and the destructor of open_file then has no
    // record left to free. Message 1 is the one that free adds above the message of the close.
    EXPECT_EQ(fennic_file_free(&file.file, &free_error), -1);
    EXPECT_EQ(file.file, nullptr);
    EXPECT_EQ(error_message(free_error.get(), 1), "fennic_file_free: unable to close file.");
}

// A file opened for overlapped access, as devices are, set into a record.
struct overlapped_file : open_file {
    // The base constructor has already made the record, so only its fields are filled in here.
    // From then on the record holds the handle, and a test closes it through fennic_file_close or
    // by letting open_file free the record.
    explicit overlapped_file(const fs::path &path) {
        const HANDLE handle = CreateFileW(to_utf16(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                          FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                          FILE_FLAG_OVERLAPPED | FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(handle, INVALID_HANDLE_VALUE);
        file->handle = handle;
        // Set by hand so that an ordinary file goes through the device and overlapped paths, and
        // no real disk is needed.
        file->is_device_path = 1;
        file->uses_overlapped_io = 1;
    }
};

// Windows keeps no file position for a handle opened with FILE_FLAG_OVERLAPPED, so each read and
// write must be given its offset. These checks show that it comes from current_offset and that the
// field moves on by the bytes transferred.
TEST(FennicFileWin32, OverlappedReadsAndWritesTakeTheTrackedOffset) {
    temporary_directory directory;
    const auto path = directory.write("data.bin", "0123456789");
    overlapped_file file(path);
    EXPECT_EQ(fennic_file_is_device(file.file, nullptr), 1);

    uint8_t buffer[16] = {};
    EXPECT_EQ(fennic_file_seek_offset(file.file, 3, 0, nullptr), 3);
    // Four bytes from offset 3 are "3456", which moves the offset to 7.
    EXPECT_EQ(fennic_file_read_buffer(file.file, buffer, 4, nullptr), 4);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buffer), 4), "3456");
    EXPECT_EQ(file.file->current_offset, 7);
    // Of the 10 bytes, 3 remain after offset 7, so a request for 16 returns 3 and the next one
    // returns 0.
    EXPECT_EQ(fennic_file_read_buffer(file.file, buffer, sizeof(buffer), nullptr), 3);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buffer), 3), "789");
    EXPECT_EQ(fennic_file_read_buffer(file.file, buffer, sizeof(buffer), nullptr), 0)
        << "the end of the file reads 0";
    // Seeking past the end is allowed; the read there returns 0 and not -1.
    EXPECT_EQ(fennic_file_seek_offset(file.file, 100, 0, nullptr), 100);
    EXPECT_EQ(fennic_file_read_buffer(file.file, buffer, sizeof(buffer), nullptr), 0);

    const uint8_t bytes[] = {'a', 'b'};
    EXPECT_EQ(fennic_file_seek_offset(file.file, 2, 0, nullptr), 2);
    // Overwrites the bytes at offsets 2 and 3, so "0123456789" becomes "01ab456789" and the offset
    // moves from 2 to 4.
    EXPECT_EQ(fennic_file_write_buffer(file.file, bytes, 2, nullptr), 2);
    EXPECT_EQ(file.file->current_offset, 4);
    EXPECT_EQ(fennic_file_close(file.file, nullptr), 0);
    // The close resets both device fields, so overlapped mode does not carry over to a later use
    // of the record.
    EXPECT_EQ(file.file->is_device_path, 0);
    EXPECT_EQ(file.file->uses_overlapped_io, 0);
    EXPECT_EQ(read_file(path), "01ab456789");
}

TEST(FennicFileWin32, SizeOfADeviceThatCannotTellIsLeftAsItWas) {
    temporary_directory directory;
    overlapped_file file(directory.write("data.bin", "0123456789"));
    // A file answers neither the length nor the geometry query of a disk.
    scoped_error error;
    // An error is already in place before the call, to show that the failing queries neither add a
    // message to it nor replace it.
    tesk_error_set(&error, 'r', 1, "%s: earlier failure.", "caller");
    uint64_t size = 12345;
    // The call returns 1 without having found a size. A caller can recognise this only by the
    // value it stored in size beforehand.
    EXPECT_EQ(fennic_file_get_size(file.file, &size, &error), 1);
    EXPECT_EQ(size, 12345u);
    EXPECT_EQ(error_backtrace(error.get()), "caller: earlier failure.")
        << "the failed queries leave the caller's error as it was";
}

TEST(FennicFileWin32, ExistsAndItsFailures) {
    temporary_directory directory;
    EXPECT_EQ(fennic_file_exists_wide(to_utf16(directory.path).c_str(), nullptr), 1)
        << "a directory exists";
    const auto bad_name = directory.path / "bad<name";
    scoped_error error;
    // A malformed name gives -1 and an error, not the plain answer that no such file exists.
    EXPECT_EQ(fennic_file_exists_wide(to_utf16(bad_name).c_str(), &error), -1);
    EXPECT_EQ(error.get()->domain, 'I');
    EXPECT_EQ(error.get()->code, 0);
    EXPECT_EQ(error_message(error.get(), 0),
              "fennic_file_exists_wide: unable to determine attributes of file: " +
                  to_utf8(bad_name) + " with error: " + system_text(ERROR_INVALID_NAME));
}

} // namespace
