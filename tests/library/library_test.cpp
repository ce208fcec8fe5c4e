// SPDX-License-Identifier: MIT
// Library-level exports: version, access flags, codepage, notify stream.
#include <gtest/gtest.h>

#include <kovra.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "helpers/error_text.h"
#include "helpers/host.h"
#include "wisket/wisket_notify.h"

namespace {

// Checks library-wide calls whose state outlives a single call: the current codepage and the
// notify stream. Tests therefore have to put that state back. This guard restores codepage 1252
// even when an ASSERT leaves the test early, and the NotifyStream fixture closes and clears the
// stream after each of its tests. The public functions take kovra_error_t pointers, so the address
// of a scoped_error is cast before the error is compared.
struct codepage_guard {
    ~codepage_guard() { kovra_set_codepage(1252, nullptr); }
};

TEST(Library, VersionAndAccessFlags) {
    // Compared as literal text, so a change of version has to be made here as well.
    EXPECT_STREQ(kovra_get_version(), "20150105");
    EXPECT_EQ(kovra_get_access_flags_read(), 1);
    EXPECT_EQ(kovra_get_access_flags_write(), 2);
    EXPECT_EQ(kovra_get_access_flags_read_write(), 3);
}

TEST(Library, CodepageList) {
    codepage_guard guard;
    int codepage = -1;
    ASSERT_EQ(kovra_get_codepage(&codepage, nullptr), 1);
    EXPECT_EQ(codepage, 1252);

    for (int accepted : {0,    874,  932,  936,   949,   950,   1250,  1251,  1252,  1253, 1254,
                         1256, 1257, 1258, 20127, 20866, 21866, 28591, 28601, 28603, 28606}) {
        EXPECT_EQ(kovra_set_codepage(accepted, nullptr), 1) << accepted;
        ASSERT_EQ(kovra_get_codepage(&codepage, nullptr), 1);
        EXPECT_EQ(codepage, accepted);
    }
    // The loop ends on 28606; going back to 1252 gives the refusals below a known value to leave
    // unchanged.
    kovra_set_codepage(1252, nullptr);
    // Many of these sit right beside accepted values: 1255 lies between 1254 and 1256, 28602
    // between 28601 and 28603, and 1249 and 1259 are just outside 1250 to 1258. A plain range
    // check would let 1255 and 28602 through.
    for (int refused : {1255, 28602, 437, 65001, 28590, 28607, -1, 1249, 1259}) {
        scoped_error error;
        EXPECT_EQ(kovra_set_codepage(refused, reinterpret_cast<kovra_error_t **>(&error)), -1)
            << refused;
        ASSERT_NE(error.get(), nullptr);
        EXPECT_EQ(error.get()->domain, 'a');
        EXPECT_EQ(error.get()->code, 8);
        // The backtrace runs from the innermost function outwards, one line for each function that
        // added a message.
        EXPECT_EQ(error_backtrace(error.get()), "glent_codepage_set: unsupported codepage.\n"
                                                "kovra_set_codepage: unable to set codepage.");
        ASSERT_EQ(kovra_get_codepage(&codepage, nullptr), 1);
        EXPECT_EQ(codepage, 1252);
    }
}

TEST(Library, GetCodepageWithoutOutParameter) {
    scoped_error error;
    EXPECT_EQ(kovra_get_codepage(nullptr, reinterpret_cast<kovra_error_t **>(&error)), -1);
    EXPECT_EQ(error_backtrace(error.get()), "glent_codepage_get: invalid codepage.\n"
                                            "kovra_get_codepage: unable to retrieve codepage.");
    EXPECT_EQ(error.get()->domain, 'a');
    EXPECT_EQ(error.get()->code, 1);
}

class NotifyStream : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id in the name keeps test processes that run at the same time out of each
        // other's files.
        directory_ =
            std::filesystem::temp_directory_path() / ("kovra-notify-" + std::to_string(::getpid()));
        std::filesystem::create_directories(directory_);
    }
    void TearDown() override {
        // Closing comes first so that a file the library opened is closed before its directory is
        // removed. It leaves a stream given by the caller in place, so the second call is needed
        // to clear that one.
        kovra_notify_stream_close(nullptr);
        kovra_notify_set_stream(nullptr, nullptr);
        std::filesystem::remove_all(directory_);
    }
    std::filesystem::path directory_;
};

TEST_F(NotifyStream, MissingDirectory) {
    const std::string name = (directory_ / "missing" / "notify.log").string();
    scoped_error error;
    EXPECT_EQ(kovra_notify_stream_open(name.c_str(), reinterpret_cast<kovra_error_t **>(&error)),
              -1);
    EXPECT_EQ(error.get()->domain, 'I');
    EXPECT_EQ(error.get()->code, 7);
    EXPECT_EQ(error_backtrace(error.get()),
              "wisket_stream_open: no such file: " + name +
                  ".\nkovra_notify_stream_open: unable to open stream.");
    EXPECT_EQ(wisket_stream_get(), nullptr);
}

TEST_F(NotifyStream, AccessDenied) {
    KOVRA_TEST_POSIX_ONLY("a directory's permission bits refuse creating a file in it");
    if (running_as_root()) GTEST_SKIP() << "root may write anywhere";
    const auto locked = directory_ / "locked";
    std::filesystem::create_directories(locked);
    // Read and execute without write lets the directory be entered and listed but not added to. It
    // stays empty, so TearDown can still remove it.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_read |
                                             std::filesystem::perms::owner_exec);
    const std::string name = (locked / "notify.log").string();
    scoped_error error;
    EXPECT_EQ(kovra_notify_stream_open(name.c_str(), reinterpret_cast<kovra_error_t **>(&error)),
              -1);
    EXPECT_EQ(error.get()->code, 6);
    EXPECT_EQ(error_message(error.get(), 0),
              "wisket_stream_open: access denied to file: " + name + ".");
}

TEST_F(NotifyStream, OtherOpenFailure) {
    KOVRA_TEST_POSIX_ONLY("opening a directory fails with an error other than access denied");
    // Opening a directory for appending fails with neither ENOENT nor EACCES.
    const std::string name = directory_.string();
    scoped_error error;
    EXPECT_EQ(kovra_notify_stream_open(name.c_str(), reinterpret_cast<kovra_error_t **>(&error)),
              -1);
    // Code 1 covers the remaining open failures, next to 7 for a missing file and 6 for denied
    // access.
    EXPECT_EQ(error.get()->code, 1);
    EXPECT_EQ(error_message(error.get(), 0),
              "wisket_stream_open: unable to open file: " + name + ".");
}

TEST_F(NotifyStream, NullFilename) {
    scoped_error error;
    EXPECT_EQ(kovra_notify_stream_open(nullptr, reinterpret_cast<kovra_error_t **>(&error)), -1);
    EXPECT_EQ(error_message(error.get(), 0), "wisket_stream_open: invalid filename.");
}

TEST_F(NotifyStream, OpenTwiceClosesTheFirstFile) {
    const std::string first = (directory_ / "first.log").string();
    const std::string second = (directory_ / "second.log").string();
    ASSERT_EQ(kovra_notify_stream_open(first.c_str(), nullptr), 1);
    FILE *first_stream = wisket_stream_get();
    // Not flushed here on purpose: the text may sit in the buffer until the stream is closed. The
    // second open closes this stream, so first_stream must not be used after it.
    std::fputs("one", first_stream);
    ASSERT_EQ(kovra_notify_stream_open(second.c_str(), nullptr), 1);
    EXPECT_NE(wisket_stream_get(), nullptr);
    // The first file was closed, so what was written to it is on disk.
    std::ifstream contents(first);
    std::string text;
    std::getline(contents, text);
    EXPECT_EQ(text, "one");
    // Success is 0 here, as with fclose, while open and set return 1.
    EXPECT_EQ(kovra_notify_stream_close(nullptr), 0);
    EXPECT_EQ(wisket_stream_get(), nullptr);
}

TEST_F(NotifyStream, FailedCloseLeavesNoStreamToCloseAgain) {
    KOVRA_TEST_POSIX_ONLY("/dev/full fails every write");
    // Writes to /dev/full fail when the buffer is flushed at close.
    ASSERT_EQ(kovra_notify_stream_open("/dev/full", nullptr), 1);
    std::fputs("lost", wisket_stream_get());
    scoped_error error;
    EXPECT_EQ(kovra_notify_stream_close(reinterpret_cast<kovra_error_t **>(&error)), -1);
    EXPECT_EQ(error_message(error.get(), 0), "wisket_stream_close: unable to close stream.");
    // The stream is forgotten even though closing failed, because fclose ends the FILE whatever it
    // returns and a second fclose on it would be undefined.
    EXPECT_EQ(wisket_stream_get(), nullptr);
    EXPECT_EQ(kovra_notify_stream_close(nullptr), 0);
    EXPECT_EQ(kovra_notify_set_stream(stderr, nullptr), 1);
}

TEST_F(NotifyStream, SetStreamClosesTheOpenedFile) {
    const std::string name = (directory_ / "opened.log").string();
    ASSERT_EQ(kovra_notify_stream_open(name.c_str(), nullptr), 1);
    std::fputs("kept", wisket_stream_get());
    ASSERT_EQ(kovra_notify_set_stream(stdout, nullptr), 1);
    std::ifstream contents(name);
    std::string text;
    std::getline(contents, text);
    EXPECT_EQ(text, "kept");
    // Nothing is left for close to do: the opened file went with the set above, and stdout belongs
    // to the caller, so it stays the current stream.
    EXPECT_EQ(kovra_notify_stream_close(nullptr), 0);
    EXPECT_EQ(wisket_stream_get(), stdout);
}

TEST_F(NotifyStream, CloseLeavesACallersStream) {
    ASSERT_EQ(kovra_notify_set_stream(stderr, nullptr), 1);
    EXPECT_EQ(kovra_notify_stream_close(nullptr), 0);
    EXPECT_EQ(wisket_stream_get(), stderr);
    kovra_notify_set_verbose(1);
}

} // namespace
