// The platform file on real files: open, read, seek, size, close, write, the
// access flag mapping, exists, and the failures of each; FIFOs, sockets and
// character devices refused without blocking.
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "fennic/fennic_file.h"
#include "support/error_text.h"
#include "support/fault_injection.h"
#include "support/fifo_guard.h"
#include "support/temporary_directory.h"

namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path &path) {
    std::ifstream stream(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

struct open_file {
    fennic_file *file = nullptr;

    open_file() { EXPECT_EQ(fennic_file_initialize(&file, nullptr), 1); }
    ~open_file() { fennic_file_free(&file, nullptr); }
    int open(const fs::path &path, int flags, tesk_error **error = nullptr) {
        return fennic_file_open_wide(file, to_utf16(path).c_str(), flags, error);
    }
};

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
    EXPECT_EQ(fennic_file_seek_offset(file.file, -3, 2, nullptr), 7);
    EXPECT_EQ(fennic_file_read_buffer(file.file, buffer, sizeof(buffer), nullptr), 3)
        << "fewer bytes at the end of the file";
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buffer), 3), "789");
    EXPECT_EQ(fennic_file_read_buffer(file.file, buffer, sizeof(buffer), nullptr), 0);
    EXPECT_EQ(fennic_file_seek_offset(file.file, 20, 0, nullptr), 20);
    EXPECT_EQ(fennic_file_read_buffer(file.file, buffer, sizeof(buffer), nullptr), 0)
        << "past the end reads 0";
    EXPECT_EQ(fennic_file_seek_offset(file.file, -18, 1, nullptr), 2);
    EXPECT_EQ(fennic_file_read_buffer(file.file, buffer, 2, nullptr), 2);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buffer), 2), "23");

    EXPECT_EQ(fennic_file_close(file.file, nullptr), 0);
    EXPECT_EQ(fennic_file_is_open(file.file, nullptr), 0);
    EXPECT_EQ(file.file->current_offset, 0);
    EXPECT_EQ(fennic_file_close(file.file, nullptr), 0) << "closing twice";
    ASSERT_EQ(file.open(path, FENNIC_ACCESS_FLAG_READ), 1) << "reopened after close";
    EXPECT_EQ(fennic_file_read_buffer(file.file, buffer, 1, nullptr), 1);
    EXPECT_EQ(buffer[0], '0');
}

TEST(FennicFile, NonAsciiNamesReachTheSystemAsUtf8) {
    temporary_directory directory;
    const auto path = directory.write("d\xc3\xa9j\xc3\xa0.bin", "x");
    open_file file;
    EXPECT_EQ(file.open(path, FENNIC_ACCESS_FLAG_READ), 1);
    EXPECT_EQ(fennic_file_exists_wide(to_utf16(path).c_str(), nullptr), 1);
}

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

TEST(FennicFile, ReadAndSeekRefusals) {
    temporary_directory directory;
    const auto path = directory.write("data.bin", "0123456789");
    open_file file;
    uint8_t buffer[4] = {};
    scoped_error closed;
    EXPECT_EQ(fennic_file_read_buffer(file.file, buffer, 1, &closed), -1);
    EXPECT_EQ(error_backtrace(closed.get()),
              "fennic_file_read_buffer_with_error_code: invalid file - missing handle.\n"
              "fennic_file_read_buffer: unable to read from file.");
    ASSERT_EQ(file.open(path, FENNIC_ACCESS_FLAG_READ), 1);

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
             return int64_t{fennic_file_read_buffer(f, b, size_t{UINT32_MAX} + 1, e)};
         }},
        {"fennic_file_read_buffer_with_error_code: invalid buffer.", 1,
         [](fennic_file *f, uint8_t *, tesk_error **e) {
             return int64_t{fennic_file_read_buffer(f, nullptr, 1, e)};
         }},
        {"fennic_file_seek_offset: unable to seek offset in file with error: Invalid argument", 3,
         [](fennic_file *f, uint8_t *, tesk_error **e) {
             return fennic_file_seek_offset(f, -1, 0, e);
         }},
    };
    for (const auto &test : cases) {
        scoped_error error;
        EXPECT_EQ(test.call(file.file, buffer, &error), -1) << test.message;
        ASSERT_NE(error.get(), nullptr);
        EXPECT_EQ(error.get()->code, test.code) << test.message;
        EXPECT_EQ(error_message(error.get(), 0), test.message);
        EXPECT_EQ(file.file->current_offset, 0) << "a failed call leaves the offset";
    }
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
        directory.write("data.bin", "0123456789");
        open_file file;
        ASSERT_EQ(file.open(path, test.flags), 1) << test.flags;
        if ((test.flags & FENNIC_ACCESS_FLAG_WRITE) != 0) {
            const uint8_t bytes[] = {'a', 'b'};
            EXPECT_EQ(fennic_file_write_buffer(file.file, bytes, 2, nullptr), 2);
            EXPECT_EQ(file.file->current_offset, 2);
        }
        fennic_file_close(file.file, nullptr);
        EXPECT_EQ(read_file(path), test.after) << test.flags;
    }

    const auto created = directory.path / "created.bin";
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
    EXPECT_EQ(error_message(error.get(), 1), "fennic_file_write_buffer: unable to write to file.");
}

TEST(FennicFile, Exists) {
    temporary_directory directory;
    const auto path = directory.write("data.bin", "x");
    EXPECT_EQ(fennic_file_exists_wide(to_utf16(path).c_str(), nullptr), 1);
    EXPECT_EQ(fennic_file_exists_wide(to_utf16(directory.path / "missing").c_str(), nullptr), 0);
    EXPECT_EQ(fennic_file_exists_wide(to_utf16(path / "below").c_str(), nullptr), 0);
    scoped_error error;
    EXPECT_EQ(fennic_file_exists_wide(nullptr, &error), -1);
    EXPECT_EQ(error_backtrace(error.get()), "fennic_file_exists_wide: invalid filename.");
}

TEST(FennicFile, LifecycleChecksAndAllocationFailure) {
    fennic_file *file = nullptr;
    scoped_error error;
    EXPECT_EQ(fennic_file_initialize(nullptr, &error), -1);
    ASSERT_EQ(fennic_file_initialize(&file, nullptr), 1);
    EXPECT_EQ(file->handle, FENNIC_FILE_INVALID_HANDLE);
    scoped_error twice;
    EXPECT_EQ(fennic_file_initialize(&file, &twice), -1);
    EXPECT_EQ(error_backtrace(twice.get()),
              "fennic_file_initialize: invalid file value already set.");
    EXPECT_EQ(fennic_file_free(&file, nullptr), 1);
    EXPECT_EQ(file, nullptr);
    EXPECT_EQ(fennic_file_free(&file, nullptr), 1) << "a pointer holding null";

    temporary_directory directory;
    const auto name = to_utf16(directory.write("data.bin", "x"));
    for_each_allocation_failure([&name] {
        fennic_file *created = nullptr;
        const bool succeeded = fennic_file_initialize(&created, nullptr) == 1 &&
                               fennic_file_open_wide(created, name.c_str(), 1, nullptr) == 1;
        fennic_file_free(&created, nullptr);
        return succeeded;
    });
}

} // namespace
