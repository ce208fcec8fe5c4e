// SPDX-License-Identifier: MIT
// The file IO handle on real files: names (narrow through the codepage, wide,
// resolved to full paths), open and close, the operations without a name,
// clone, and the IO handle made over it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "glent/glent_codepage.h"
#include "helpers/error_text.h"
#include "helpers/fault_injection.h"
#include "helpers/temporary_directory.h"
#include "trevan/trevan_path.h"
#include "vorrel/vorrel_file_io_handle.h"
#include "vorrel/vorrel_handle.h"

namespace {

namespace fs = std::filesystem;

// Owns one file IO handle for the length of a test, so each test frees it however it ends. The
// tests reach into record directly to read name, name_size and access_flags.
struct file_record {
    vorrel_file_io_handle *record = nullptr;

    // EXPECT is used because the ASSERT macros return from the function they stand in, which a
    // constructor does not allow.
    file_record() { EXPECT_EQ(vorrel_file_io_handle_initialize(&record, nullptr), 1); }
    ~file_record() { vorrel_file_io_handle_free(&record, nullptr); }
    // Passes the length without the terminator and hands back the raw result, so that a test can
    // also use it where the call may fail. Its error is dropped; a test that checks the message
    // calls the library directly.
    int name(const fs::path &path) {
        const wide_string wide = to_utf16(path);
        return vorrel_file_io_handle_set_name_wide(record, wide.c_str(), wide.size(), nullptr);
    }
    // A record without a name holds a null pointer, and a wide_string cannot be built from null,
    // so that case is shown as an empty string.
    wide_string stored_name() const {
        return record->name == nullptr ? WIDE("") : wide_string(record->name);
    }
};

// Sets the library-wide codepage for one scope.
struct scoped_codepage {
    int32_t previous = 0;
    // Reads the old codepage before setting the new one. The setting is global to the library, so
    // scopes that overlap have to end in reverse order, which local variables do by themselves.
    explicit scoped_codepage(int32_t codepage) {
        glent_codepage_get(&previous, nullptr);
        glent_codepage_set(codepage, nullptr);
    }
    // Runs on an early return from a failed ASSERT too, so one test's codepage does not reach the
    // next.
    ~scoped_codepage() { glent_codepage_set(previous, nullptr); }
};

// Walks through one open and close: the name is set while closed, refused while open, and accepted
// again after the close.
TEST(VorrelFileIoHandle, NameCanChangeOnlyWhileClosed) {
    temporary_directory directory;
    const auto first = directory.write("first.bin", "1");
    const auto second = directory.write("second.bin", "2");
    file_record file;
    ASSERT_EQ(file.name(first), 1);
    ASSERT_EQ(vorrel_file_open(file.record, 1, nullptr), 1);
    // The record keeps the flags it was opened with, and they go back to 0 on close, as checked
    // further down.
    EXPECT_EQ(file.record->access_flags, 1);

    const wide_string wide = to_utf16(second);
    scoped_error error;
    // Calls the library itself and not file.name(), because the error is needed here.
    EXPECT_EQ(vorrel_file_io_handle_set_name_wide(file.record, wide.c_str(), wide.size(), &error),
              -1);
    EXPECT_EQ(error_backtrace(error.get()),
              "vorrel_file_io_handle_set_name_wide: unable to set name when file is open.");
    EXPECT_EQ(error.get()->code, 2);
    EXPECT_EQ(file.stored_name(), to_utf16(first)) << "the old name stays";

    // Close reports success with 0, unlike the set and open calls, which report it with 1.
    EXPECT_EQ(vorrel_file_close(file.record, nullptr), 0);
    EXPECT_EQ(file.record->access_flags, 0);
    EXPECT_EQ(file.name(second), 1);
    // The stored size counts the terminator: a path of 20 characters gives a name_size of 21.
    EXPECT_EQ(file.record->name_size, wide.size() + 1);
    EXPECT_EQ(vorrel_file_close(file.record, nullptr), 0) << "close of a closed file";
}

// Takes the narrow and wide setters through a zero length, a plain name, bytes that do not
// convert, and two codepages. The same record is renamed throughout, so each step starts from the
// name the step before it left.
TEST(VorrelFileIoHandle, NameChecksAndConversions) {
    file_record file;
    scoped_error zero;
    // The pointer is valid and only the length is 0, so it is the length check that refuses the
    // call.
    EXPECT_EQ(vorrel_file_io_handle_set_name(file.record, "x", 0, &zero), -1);
    EXPECT_EQ(error_backtrace(zero.get()),
              "vorrel_file_io_handle_set_name: invalid name length is zero.");
    EXPECT_EQ(zero.get()->code, 3);

    ASSERT_EQ(vorrel_file_io_handle_set_name_wide(file.record, WIDE("x"), 1, nullptr), 1);
    EXPECT_EQ(file.record->name_size, 2u) << "one character and its terminator";
    EXPECT_EQ(file.stored_name(), WIDE("x"));

    {
        scoped_codepage utf8(0);
        scoped_error invalid;
        // The byte 0xff cannot occur in UTF-8, so the conversion fails at the second byte. Unlike
        // the refusal on an open file, which keeps the old name, this failure leaves the record
        // with no name: the "x" set above is gone.
        EXPECT_EQ(vorrel_file_io_handle_set_name(file.record, "a\xff", 2, &invalid), -1);
        ASSERT_NE(invalid.get(), nullptr);
        EXPECT_EQ(invalid.get()->domain, 'a') << "the conversion's own failure comes first";
        // Messages are stored from the innermost cause outwards, so the last one belongs to the
        // function the test called.
        const int last = invalid.get()->number_of_messages - 1;
        EXPECT_EQ(error_message(invalid.get(), last),
                  "vorrel_file_io_handle_set_name: unable to determine name size.");
        EXPECT_EQ(file.record->name, nullptr) << "no name afterwards";
        EXPECT_EQ(file.record->name_size, 0u);

        // The two bytes c3 a9 are one character in UTF-8. The setter also works again straight
        // after the failed call.
        ASSERT_EQ(vorrel_file_io_handle_set_name(file.record, "\xc3\xa9", 2, nullptr), 1);
        EXPECT_EQ(file.stored_name(), WIDE("\u00e9"));
    }
    scoped_codepage windows_1252(1252);
    // The bytes e9 80 are an unfinished sequence in UTF-8 but two whole characters in codepage
    // 1252, so the right result shows that the selected codepage was used. Two characters and the
    // terminator make the name_size of 3.
    ASSERT_EQ(vorrel_file_io_handle_set_name(file.record, "\xe9\x80", 2, nullptr), 1);
    EXPECT_EQ(file.stored_name(), WIDE("\u00e9\u20ac"));
    EXPECT_EQ(file.record->name_size, 3u);
}

// Runs each operation on a record that was initialized but never named. Each one has to fail with
// its own message and code 1.
TEST(VorrelFileIoHandle, OperationsWithoutAName) {
    file_record file;
    uint8_t buffer[1];
    uint64_t size = 0;
    const struct {
        std::string message;
        int domain;
        // One signature serves the whole table: each lambda takes the buffer and size even if its
        // operation has no use for them. The lambdas capture nothing, which lets them convert to a
        // plain function pointer, and the results are widened to int64_t, the type the seek
        // returns.
        int64_t (*call)(vorrel_file_io_handle *, uint8_t *, uint64_t *, tesk_error **);
    } cases[] = {
        {"vorrel_file_open: invalid file IO handle - missing name.", 'r',
         [](vorrel_file_io_handle *f, uint8_t *, uint64_t *, tesk_error **e) {
             return int64_t{vorrel_file_open(f, 1, e)};
         }},
        {"vorrel_file_close: invalid file IO handle - missing name.", 'r',
         [](vorrel_file_io_handle *f, uint8_t *, uint64_t *, tesk_error **e) {
             return int64_t{vorrel_file_close(f, e)};
         }},
        {"vorrel_file_read: invalid file IO handle - missing name.", 'r',
         [](vorrel_file_io_handle *f, uint8_t *b, uint64_t *, tesk_error **e) {
             return int64_t{vorrel_file_read(f, b, 1, e)};
         }},
        {"vorrel_file_write: invalid file IO handle - missing name.", 'r',
         [](vorrel_file_io_handle *f, uint8_t *b, uint64_t *, tesk_error **e) {
             return int64_t{vorrel_file_write(f, b, 1, e)};
         }},
        {"vorrel_file_seek_offset: invalid file IO handle - missing name.", 'r',
         [](vorrel_file_io_handle *f, uint8_t *, uint64_t *, tesk_error **e) {
             return vorrel_file_seek_offset(f, 0, 0, e);
         }},
        {"vorrel_file_exists: invalid file IO handle - missing name.", 'a',
         [](vorrel_file_io_handle *f, uint8_t *, uint64_t *, tesk_error **e) {
             // Exists and get size report domain 'a', where the five operations above report 'r';
             // a caller that tells errors apart by domain sees the difference.
             return int64_t{vorrel_file_exists(f, e)};
         }},
        {"vorrel_file_get_size: invalid file IO handle - missing name.", 'a',
         [](vorrel_file_io_handle *f, uint8_t *, uint64_t *s, tesk_error **e) {
             return int64_t{vorrel_file_get_size(f, s, e)};
         }},
    };
    // The same unnamed record goes through all the cases, so a refused call must not leave
    // anything behind that changes the next one.
    for (const auto &test : cases) {
        scoped_error error;
        EXPECT_EQ(test.call(file.record, buffer, &size, &error), -1) << test.message;
        EXPECT_EQ(error_backtrace(error.get()), test.message);
        EXPECT_EQ(error.get()->domain, test.domain) << test.message;
        EXPECT_EQ(error.get()->code, 1) << test.message;
    }
    // Asking whether it is open is no error without a name; the answer is simply 0.
    EXPECT_EQ(vorrel_file_is_open(file.record, nullptr), 0);
}

// The backtrace is compared as a whole, so it fixes the order of the three layers, from the lowest
// open function up to the one called, and the path in both places where it appears.
TEST(VorrelFileIoHandle, MissingFileReportsEveryLayer) {
    temporary_directory directory;
    const auto missing = directory.path / "missing.bin";
    file_record file;
    ASSERT_EQ(file.name(missing), 1);
    scoped_error error;
    EXPECT_EQ(vorrel_file_open(file.record, 1, &error), -1);
    EXPECT_EQ(error.get()->domain, 'I');
    EXPECT_EQ(error.get()->code, 7);
    EXPECT_EQ(error_backtrace(error.get()),
              "fennic_file_open_wide_with_error_code: no such file: " + missing.string() +
                  ".\nfennic_file_open_wide: unable to open file.\n"
                  "vorrel_file_open: unable to open file: " +
                  missing.string() + ".");
    // A failed open must not record the flags it was asked for, or the record would look open.
    EXPECT_EQ(file.record->access_flags, 0);
    // A file that is not there gives 0, kept apart from the -1 that exists returns for a record
    // without a name.
    EXPECT_EQ(vorrel_file_exists(file.record, nullptr), 0);
}

// Clones an open record on purpose: the name carries over, while the open state and the access
// flags do not.
TEST(VorrelFileIoHandle, CloneHoldsTheNameAndAClosedFile) {
    temporary_directory directory;
    const auto path = directory.write("data.bin", "abc");
    file_record file;
    ASSERT_EQ(file.name(path), 1);
    ASSERT_EQ(vorrel_file_open(file.record, 1, nullptr), 1);

    vorrel_file_io_handle *clone = nullptr;
    ASSERT_EQ(vorrel_file_io_handle_clone(&clone, file.record, nullptr), 1);
    EXPECT_EQ(wide_string(clone->name), file.stored_name());
    EXPECT_EQ(clone->name_size, file.record->name_size);
    EXPECT_EQ(vorrel_file_is_open(clone, nullptr), 0);
    EXPECT_EQ(clone->access_flags, 0);
    scoped_error twice;
    // The destination must be null on entry. Here it still holds the first clone, which the
    // refused call leaves in place to be freed below.
    EXPECT_EQ(vorrel_file_io_handle_clone(&clone, file.record, &twice), -1);
    EXPECT_EQ(error_backtrace(twice.get()),
              "vorrel_file_io_handle_clone: destination file IO handle already set.");
    vorrel_file_io_handle_free(&clone, nullptr);

    // The destination has been freed above and is expected to be null again after this call, which
    // succeeds without making a record.
    EXPECT_EQ(vorrel_file_io_handle_clone(&clone, nullptr, nullptr), 1);
    EXPECT_EQ(clone, nullptr) << "a null source gives none";
}

// Names a file relative to one directory, then opens it from another, which works only if the full
// path was fixed when the name was set.
TEST(VorrelFile, RelativeNamesAreStoredAsFullPaths) {
    temporary_directory directory;
    directory.write("data.bin", "0123456789");
    fs::create_directory(directory.path / "elsewhere");
    // A decoy under the same relative name. It is also 10 bytes long, so the size alone could not
    // tell the two files apart; the bytes read below do.
    directory.write("elsewhere/data.bin", "wrong file");
    // The current directory belongs to the whole process, so it is kept here and put back before
    // the temporary directory goes away.
    const auto previous = fs::current_path();
    fs::current_path(directory.path);

    vorrel_handle *handle = nullptr;
    ASSERT_EQ(vorrel_file_initialize(&handle, nullptr), 1);
    // The directory x is never created, so the name must be resolved without visiting x on disk.
    std::string name = "./x/../data.bin";
    std::replace(name.begin(), name.end(), '/', TREVAN_PATH_SEPARATOR);
    ASSERT_EQ(vorrel_file_set_name(handle, name.c_str(), name.size(), nullptr), 1);
    // The IO handle stores its source as an untyped pointer; the cast holds because
    // vorrel_file_initialize puts a file IO handle there.
    auto *record = static_cast<vorrel_file_io_handle *>(handle->io_handle);
    EXPECT_EQ(wide_string(record->name), full_path_of(directory.path / "data.bin"));

    // The move comes between naming and opening. A name still relative at this point would now
    // lead to the decoy.
    fs::current_path(directory.path / "elsewhere");
    ASSERT_EQ(vorrel_handle_open(handle, 1, nullptr), 1);
    uint8_t buffer[16] = {};
    // The buffer holds 16 bytes and the file 10, so this also covers a short read at the end of
    // the file.
    EXPECT_EQ(vorrel_handle_read_buffer(handle, buffer, sizeof(buffer), nullptr), 10);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buffer), 10), "0123456789");
    uint64_t size = 0;
    EXPECT_EQ(vorrel_handle_get_size(handle, &size, nullptr), 1);
    EXPECT_EQ(size, 10u);
    EXPECT_EQ(vorrel_handle_seek_offset(handle, 4, 0, nullptr), 4);

    // Renaming an open file is refused through the IO handle as well.
    scoped_error error;
    EXPECT_EQ(vorrel_file_set_name_wide(handle, WIDE("other.bin"), 9, &error), -1);
    // Message 0 is the cause from the lower layer and message 1 the one this call adds.
    EXPECT_EQ(error_message(error.get(), 1), "vorrel_file_set_name_wide: unable to set name.");
    EXPECT_EQ(vorrel_handle_free(&handle, nullptr), 1) << "closes and frees the file IO handle";
    fs::current_path(previous);

    scoped_error unresolved;
    ASSERT_EQ(vorrel_file_initialize(&handle, nullptr), 1);
    // The zero length already fails while the full path is worked out, so message 1 names that
    // step and not the later setting of the name.
    EXPECT_EQ(vorrel_file_set_name(handle, "x", 0, &unresolved), -1);
    EXPECT_EQ(error_message(unresolved.get(), 1),
              "vorrel_file_set_name: unable to determine full path.");
    vorrel_handle_free(&handle, nullptr);
}

TEST(VorrelFile, AllocationFailuresOfTheWholeSetUp) {
    temporary_directory directory;
    const std::string path = directory.write("data.bin", "abc").string();
    // The callback makes its handle afresh in each run and returns whether the whole sequence
    // worked, so it can be repeated with another allocation failing.
    for_each_allocation_failure([&path] {
        vorrel_handle *handle = nullptr;
        uint8_t buffer[4] = {};
        // The chain stops at the first failing step, so no later call gets a handle that is only
        // partly set up. The read asks for 4 bytes and gets the 3 that the file has.
        const bool succeeded =
            vorrel_file_initialize(&handle, nullptr) == 1 &&
            vorrel_file_set_name(handle, path.c_str(), path.size(), nullptr) == 1 &&
            vorrel_handle_open(handle, 1, nullptr) == 1 &&
            vorrel_handle_read_buffer(handle, buffer, 4, nullptr) == 3;
        // Free has to succeed after any of the failures, including the one where initialize never
        // set the handle.
        EXPECT_EQ(vorrel_handle_free(&handle, nullptr), 1);
        return succeeded;
    });
}

} // namespace

namespace {

TEST(VorrelFileIoHandle, NarrowNamesAreResolvedInANonAsciiDirectory) {
    // The current directory comes from the system in the system's own form
    // (UTF-8 on POSIX hosts, UTF-16 on Windows), whatever the library-wide
    // codepage says of the caller's names.
    temporary_directory directory;
    const fs::path accented = directory.path / fs::path(u8"caf\u00e9");
    fs::create_directories(accented);
    // In UTF-8 the accented letter is the two bytes c3 a9, which codepage 1252 would read as two
    // characters. Decoding the current directory with the caller's codepage would therefore give a
    // wrong path.
    scoped_codepage windows_1252(1252);
    const auto previous = fs::current_path();
    fs::current_path(accented);
    vorrel_handle *handle = nullptr;
    ASSERT_EQ(vorrel_file_initialize(&handle, nullptr), 1);
    const int result = vorrel_file_set_name(handle, "x.bin", 5, nullptr);
    // The directory is restored before the result is asserted, because a failed ASSERT leaves the
    // test at once.
    fs::current_path(previous);
    ASSERT_EQ(result, 1);
    auto *record = static_cast<vorrel_file_io_handle *>(handle->io_handle);
    EXPECT_EQ(wide_string(record->name), full_path_of(accented / "x.bin"));
    EXPECT_EQ(vorrel_handle_free(&handle, nullptr), 1);
}

// The X after the given length shows whether the setter runs on to the terminator: only "abc" may
// be stored, with a name_size of 3 + 1 = 4.
TEST(VorrelFileIoHandle, NarrowNameTakesOnlyItsLength) {
    // Runs once with UTF-8 and once with codepage 1252, so that the length is respected in both
    // conversions.
    for (const int32_t codepage : {0, 1252}) {
        scoped_codepage selected(codepage);
        file_record file;
        ASSERT_EQ(vorrel_file_io_handle_set_name(file.record, "abcX", 3, nullptr), 1);
        EXPECT_EQ(file.stored_name(), WIDE("abc")) << codepage;
        EXPECT_EQ(file.record->name_size, 4u) << codepage;
    }
}

} // namespace
