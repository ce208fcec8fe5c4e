// SPDX-License-Identifier: MIT
// The platform file on POSIX hosts: errno values and texts of failed opens,
// reads and seeks, permission bits, a descriptor closed behind the layer's
// back, FIFOs, sockets and character devices refused without blocking, and
// transfers that the system delivers in short counts and interruptions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "fennic/fennic_file.h"
#include "fennic/fennic_test_file.h"
#include "helpers/error_text.h"
#include "helpers/fifo_guard.h"
#include "helpers/temporary_directory.h"

// The test program wraps pread(2) and pwrite(2) at link time
// (tests/CMakeLists.txt). While a test sets transfer_limit, each call moves at
// most that many bytes, and every other call is interrupted (EINTR) before it
// moves any; failing_call makes that call (counted from 1) fail with EIO.
namespace {
size_t transfer_limit = 0;
int failing_call = 0;
int transfer_calls = 0;

// Whether a wrapped call is interrupted or fails instead, or -1 to go on
// with size cut to the limit.
int intercept(size_t &size) {
    if (transfer_limit == 0) return -1;
    transfer_calls++;
    if (transfer_calls == failing_call) {
        errno = EIO;
        return 1;
    }
    if (transfer_calls % 2 == 1) {
        errno = EINTR;
        return 1;
    }
    size = std::min(size, transfer_limit);
    return -1;
}
} // namespace

extern "C" {
ssize_t __real_pread(int descriptor, void *buffer, size_t size, off_t offset);
ssize_t __real_pwrite(int descriptor, const void *buffer, size_t size, off_t offset);

ssize_t __wrap_pread(int descriptor, void *buffer, size_t size, off_t offset) {
    if (intercept(size) != -1) return -1;
    return __real_pread(descriptor, buffer, size, offset);
}

ssize_t __wrap_pwrite(int descriptor, const void *buffer, size_t size, off_t offset) {
    if (intercept(size) != -1) return -1;
    return __real_pwrite(descriptor, buffer, size, offset);
}
}

namespace {

namespace fs = std::filesystem;

// Splits the transfers of a test, and ends that at its end.
struct split_transfers {
    explicit split_transfers(size_t limit, int failing = 0) {
        transfer_limit = limit;
        failing_call = failing;
        transfer_calls = 0;
    }
    ~split_transfers() { transfer_limit = 0; }
    split_transfers(const split_transfers &) = delete;
    split_transfers &operator=(const split_transfers &) = delete;
};

TEST(FennicFile, OpenFailures) {
    temporary_directory directory;
    const auto existing = directory.write("data.bin", "x");
    const struct {
        fs::path path;
        int flags;
        int domain;
        int code;
        std::string message;
        uint32_t error_code;
    } cases[] = {
        {directory.path / "missing.bin", 1, 'I', 7,
         "no such file: " + (directory.path / "missing.bin").string() + ".", ENOENT},
        {directory.path / "missing" / "x.bin", 1, 'I', 7,
         "no such file: " + (directory.path / "missing" / "x.bin").string() + ".", ENOENT},
        {existing / "x.bin", 1, 'I', 7, "no such file: " + (existing / "x.bin").string() + ".",
         ENOTDIR},
        {existing, 0, 'a', 8, "unsupported access flags: 0x00.", 0},
        {existing, 4, 'a', 8, "unsupported access flags: 0x04.", 0},
        {directory.path, 1, 'I', 1,
         "unable to open file: " + directory.path.string() + " with error: Is a directory", EISDIR},
    };
    for (const auto &test : cases) {
        open_file file;
        scoped_error error;
        uint32_t error_code = 0;
        EXPECT_EQ(fennic_file_open_wide_with_error_code(file.file, to_utf16(test.path).c_str(),
                                                        test.flags, &error_code, &error),
                  -1);
        ASSERT_NE(error.get(), nullptr);
        EXPECT_EQ(error.get()->domain, test.domain) << test.message;
        EXPECT_EQ(error.get()->code, test.code) << test.message;
        EXPECT_EQ(error_message(error.get(), 0),
                  "fennic_file_open_wide_with_error_code: " + test.message);
        EXPECT_EQ(error_code, test.error_code) << test.message;
        EXPECT_EQ(fennic_file_is_open(file.file, nullptr), 0) << "a failed open leaves it closed";
    }

    // The plain form adds its own message.
    open_file file;
    scoped_error error;
    EXPECT_EQ(file.open(directory.path / "missing.bin", 1, &error), -1);
    EXPECT_EQ(error_message(error.get(), 1), "fennic_file_open_wide: unable to open file.");

    ASSERT_EQ(file.open(existing, 1), 1);
    scoped_error twice;
    EXPECT_EQ(file.open(existing, 1, &twice), -1);
    EXPECT_EQ(error_message(twice.get(), 0),
              "fennic_file_open_wide_with_error_code: invalid file - handle value already set.");
}

// A socket bound at path, closed at the end of the scope (the name stays).
struct bound_socket {
    int descriptor = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    explicit bound_socket(const fs::path &path) {
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        const std::string name = path.string();
        EXPECT_LT(name.size(), sizeof(address.sun_path));
        name.copy(address.sun_path, sizeof(address.sun_path) - 1);
        EXPECT_EQ(bind(descriptor, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
    }
    ~bound_socket() { close(descriptor); }
};

TEST(FennicFile, FifosSocketsAndCharacterDevicesAreRefusedWithoutBlocking) {
    temporary_directory directory;
    // Nothing ever opens the FIFO's writing end, so an open that waits for
    // one would hang but for the guard.
    fifo_guard fifo(directory.path / "pipe.bin");
    const bound_socket socket(directory.path / "socket.bin");
    const struct {
        fs::path path;
        int flags;
        std::string type;
    } cases[] = {
        {fifo.path(), FENNIC_ACCESS_FLAG_READ, "FIFO"},
        {fifo.path(), FENNIC_ACCESS_FLAG_WRITE, "FIFO"},
        {fifo.path(), FENNIC_ACCESS_FLAG_READ | FENNIC_ACCESS_FLAG_WRITE, "FIFO"},
        {directory.path / "socket.bin", FENNIC_ACCESS_FLAG_READ, "socket"},
        {"/dev/null", FENNIC_ACCESS_FLAG_READ, "character device"},
        {"/dev/zero", FENNIC_ACCESS_FLAG_READ | FENNIC_ACCESS_FLAG_WRITE, "character device"},
    };
    for (const auto &test : cases) {
        open_file file;
        scoped_error error;
        uint32_t error_code = 1;
        EXPECT_EQ(fennic_file_open_wide_with_error_code(file.file, to_utf16(test.path).c_str(),
                                                        test.flags, &error_code, &error),
                  -1)
            << test.path << " " << test.flags;
        ASSERT_NE(error.get(), nullptr);
        EXPECT_EQ(error.get()->domain, 'I');
        EXPECT_EQ(error.get()->code, 1);
        EXPECT_EQ(error_message(error.get(), 0),
                  "fennic_file_open_wide_with_error_code: unable to open file: " +
                      test.path.string() + " - unsupported file type: " + test.type +
                      " (only regular files and block devices are opened).");
        EXPECT_EQ(error_code, 0u) << "no system error";
        EXPECT_EQ(fennic_file_is_open(file.file, nullptr), 0);
    }
    EXPECT_FALSE(fifo.fired()) << "an open waited for the FIFO's writer";

    // A regular file is opened without blocking and then read and written as usual.
    const auto path = directory.write("data.bin", "x");
    open_file file;
    ASSERT_EQ(file.open(path, FENNIC_ACCESS_FLAG_READ | FENNIC_ACCESS_FLAG_WRITE), 1);
    EXPECT_EQ(fcntl(file.file->handle, F_GETFL) & O_NONBLOCK, 0);
}

TEST(FennicFile, UnreadableFileIsAccessDenied) {
    if (running_as_root()) GTEST_SKIP() << "root reads every file";
    temporary_directory directory;
    const auto path = directory.write("secret.bin", "x");
    fs::permissions(path, fs::perms::none);
    open_file file;
    scoped_error error;
    EXPECT_EQ(file.open(path, FENNIC_ACCESS_FLAG_READ, &error), -1);
    EXPECT_EQ(error.get()->domain, 'I');
    EXPECT_EQ(error.get()->code, 6);
    EXPECT_EQ(error_message(error.get(), 0),
              "fennic_file_open_wide_with_error_code: access denied to file: " + path.string() +
                  ".");

    // A name that cannot be examined for lack of access counts as existing.
    fs::create_directory(directory.path / "locked");
    const auto hidden = directory.write("locked/inner.bin", "x");
    fs::permissions(directory.path / "locked", fs::perms::none);
    EXPECT_EQ(fennic_file_exists_wide(to_utf16(hidden).c_str(), nullptr), 1);
    fs::permissions(directory.path / "locked", fs::perms::owner_all);
}

TEST(FennicFile, ReadOfZeroBytesMakesNoPlatformCall) {
    temporary_directory directory;
    const auto path = directory.write("data.bin", "0123");
    open_file file;
    ASSERT_EQ(file.open(path, FENNIC_ACCESS_FLAG_READ), 1);
    // With the descriptor gone behind the layer's back, any platform read would fail.
    ASSERT_EQ(close(file.file->handle), 0);
    uint8_t buffer[1] = {};
    EXPECT_EQ(fennic_file_read_buffer(file.file, buffer, 0, nullptr), 0);
    scoped_error error;
    EXPECT_EQ(fennic_file_read_buffer(file.file, buffer, 1, &error), -1);
    EXPECT_EQ(error_message(error.get(), 0),
              "fennic_internal_file_read_buffer_at_offset_with_error_code: unable to read from "
              "file with error: Bad file descriptor");

    // A failing close still releases the record.
    scoped_error free_error;
    EXPECT_EQ(fennic_file_free(&file.file, &free_error), -1);
    EXPECT_EQ(file.file, nullptr);
    EXPECT_EQ(error_backtrace(free_error.get()),
              "fennic_file_close: unable to close file with error: Bad file descriptor\n"
              "fennic_file_free: unable to close file.");
}

TEST(FennicFile, SeekBeforeTheStartFails) {
    temporary_directory directory;
    open_file file;
    ASSERT_EQ(file.open(directory.write("data.bin", "0123"), FENNIC_ACCESS_FLAG_READ), 1);
    scoped_error error;
    EXPECT_EQ(fennic_file_seek_offset(file.file, -1, 0, &error), -1);
    EXPECT_EQ(error.get()->code, 3);
    EXPECT_EQ(
        error_message(error.get(), 0),
        "fennic_file_seek_offset: unable to seek offset in file with error: Invalid argument");
    EXPECT_EQ(file.file->current_offset, 0) << "a failed seek leaves the offset";
}

TEST(FennicFile, OrdinaryFilesAreTransferredAtTheTrackedOffset) {
    // Seeks from the start or the current offset only move the tracked
    // offset, and reads and writes name it: the descriptor's own position
    // never moves. Results that lseek(2) refuses are refused the same way.
    temporary_directory directory;
    const auto path = directory.write("data.bin", "0123456789");
    open_file file;
    ASSERT_EQ(file.open(path, FENNIC_ACCESS_FLAG_READ | FENNIC_ACCESS_FLAG_WRITE), 1);
    const auto descriptor_position = [&] { return lseek(file.file->handle, 0, SEEK_CUR); };
    uint8_t buffer[4] = {};
    EXPECT_EQ(fennic_file_seek_offset(file.file, 6, 0, nullptr), 6);
    EXPECT_EQ(fennic_file_read_buffer(file.file, buffer, 2, nullptr), 2);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buffer), 2), "67");
    EXPECT_EQ(fennic_file_seek_offset(file.file, -4, 1, nullptr), 4);
    const uint8_t bytes[] = {'a', 'b'};
    EXPECT_EQ(fennic_file_write_buffer(file.file, bytes, 2, nullptr), 2);
    EXPECT_EQ(file.file->current_offset, 6);
    EXPECT_EQ(descriptor_position(), 0);
    EXPECT_EQ(read_file(path), "0123ab6789");

    const struct {
        int64_t offset;
        int whence;
    } refused[] = {{-7, 1}, {INT64_MAX, 1}, {INT64_MIN, 0}};
    for (const auto &test : refused) {
        scoped_error error;
        EXPECT_EQ(fennic_file_seek_offset(file.file, test.offset, test.whence, &error), -1);
        EXPECT_EQ(error.get()->code, 3);
        EXPECT_EQ(error_message(error.get(), 0),
                  "fennic_file_seek_offset: unable to seek offset in file with error: Invalid "
                  "argument");
        EXPECT_EQ(file.file->current_offset, 6) << "a failed seek leaves the offset";
    }
    EXPECT_EQ(fennic_file_seek_offset(file.file, -1, 2, nullptr), 9) << "from the end";
    EXPECT_EQ(fennic_file_read_buffer(file.file, buffer, 4, nullptr), 1);
    EXPECT_EQ(buffer[0], '9');
}

TEST(FennicFile, ShortAndInterruptedTransfersGoOnUntilTheRequestIsMet) {
    // A read that the system delivers in pieces, interrupted between them,
    // still delivers the whole request, or what is left before the end.
    temporary_directory directory;
    const auto path = directory.write("data.bin", "0123456789");
    open_file file;
    ASSERT_EQ(file.open(path, FENNIC_ACCESS_FLAG_READ | FENNIC_ACCESS_FLAG_WRITE), 1);
    uint8_t buffer[16] = {};
    {
        const split_transfers split(3);
        EXPECT_EQ(fennic_file_read_buffer(file.file, buffer, 8, nullptr), 8);
        EXPECT_EQ(std::string(reinterpret_cast<char *>(buffer), 8), "01234567");
        EXPECT_EQ(fennic_file_read_buffer(file.file, buffer, 8, nullptr), 2) << "the end";
        EXPECT_EQ(std::string(reinterpret_cast<char *>(buffer), 2), "89");
        EXPECT_EQ(fennic_file_seek_offset(file.file, 1, 0, nullptr), 1);
        const uint8_t bytes[] = {'a', 'b', 'c', 'd', 'e', 'f', 'g'};
        EXPECT_EQ(fennic_file_write_buffer(file.file, bytes, sizeof(bytes), nullptr), 7);
        EXPECT_EQ(file.file->current_offset, 8);
    }
    EXPECT_EQ(read_file(path), "0abcdefg89");

    // A failure after part of a transfer is reported with its cause.
    const struct {
        bool write;
        const char *message;
    } failures[] = {
        {false, "fennic_internal_file_read_buffer_at_offset_with_error_code: unable to read "
                "from file with error: Input/output error"},
        {true, "fennic_file_write_buffer_with_error_code: unable to write to file with error: "
               "Input/output error"},
    };
    for (const auto &test : failures) {
        ASSERT_EQ(fennic_file_seek_offset(file.file, 0, 0, nullptr), 0);
        const split_transfers split(2, 4);
        scoped_error error;
        const ssize_t result = test.write ? fennic_file_write_buffer(file.file, buffer, 6, &error)
                                          : fennic_file_read_buffer(file.file, buffer, 6, &error);
        EXPECT_EQ(result, -1);
        EXPECT_EQ(error_message(error.get(), 0), test.message);
        EXPECT_EQ(file.file->current_offset, 0) << "a failed transfer leaves the offset";
    }
}

} // namespace
