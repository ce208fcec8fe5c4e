// SPDX-License-Identifier: MIT
// Data files: appending them to a handle, and data file objects with the
// narrow and wide forms of their names under the library-wide codepage.
#include <gtest/gtest.h>

#include <kovra.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kovra/kovra_data_file.h"
#include "kovra/kovra_data_file_descriptor.h"
#include "helpers/error_text.h"
#include "helpers/wide_text.h"

namespace {

// Appends data files to a handle and reads their names and types back through data file objects,
// in narrow and wide form. The fixture holds one handle and one object at a time, and its get()
// replaces the object. Narrow names are converted with a codepage shared by the whole library,
// which codepage_guard changes for a scope, so the same object can give different bytes at
// different moments. Expected backtraces list the innermost message first. The last tests build
// objects and descriptors directly to reach checks that the handle functions do not lead to.
kovra_error_t **wrap(scoped_error &error) {
    return reinterpret_cast<kovra_error_t **>(&error);
}

// The ASSERT leaves only this helper, so the calling test goes on after a missing error. The
// backtrace is printed with the failures to tell which case it was.
void expect_error(const scoped_error &error, char domain, int code, const std::string &backtrace) {
    ASSERT_NE(error.get(), nullptr) << backtrace;
    EXPECT_EQ(error.get()->domain, domain) << backtrace;
    EXPECT_EQ(error.get()->code, code) << backtrace;
    EXPECT_EQ(error_backtrace(error.get()), backtrace);
}

struct codepage_guard {
    // Passing 0 makes narrow names UTF-8 in these tests. The setting is global, so it also affects
    // handles and objects that already exist.
    explicit codepage_guard(int codepage) { EXPECT_EQ(kovra_set_codepage(codepage, nullptr), 1); }
    // Puts back 1252 whatever was set before. A guard inside another one would therefore end the
    // outer one's codepage early.
    ~codepage_guard() { kovra_set_codepage(1252, nullptr); }
};

// A handle with the data files appended, and one data file object.
struct fixture {
    kovra_handle_t *handle = nullptr;
    kovra_data_file_t *data_file = nullptr;
    fixture() { EXPECT_EQ(kovra_handle_initialize(&handle, nullptr), 1); }
    // The object is freed first, while the handle it came from still exists. Freeing a null
    // data_file also returns 1, so a test that never calls get() passes here too.
    ~fixture() {
        EXPECT_EQ(kovra_data_file_free(&data_file, nullptr), 1);
        EXPECT_EQ(kovra_handle_free(&handle, nullptr), 1);
    }
    int32_t count() {
        // Starts at -1 so that a failed call is not mistaken for an empty handle.
        int32_t number = -1;
        EXPECT_EQ(kovra_handle_get_number_of_data_files(handle, &number, nullptr), 1);
        return number;
    }
    kovra_data_file_t *get(int32_t index) {
        // The old object has to go first, because kovra_handle_get_data_file refuses a pointer
        // that is already set. A pointer returned by an earlier get() is invalid after this.
        kovra_data_file_free(&data_file, nullptr);
        EXPECT_EQ(kovra_handle_get_data_file(handle, index, &data_file, nullptr), 1);
        return data_file;
    }
};

// Asks for the size first and then fills a buffer of exactly that size. The size counts the end
// character, so "track01.bin" gives a string of 12 and comparisons must include the final null.
// The '?' fill makes characters that were not written visible.
wide_string wide_name(kovra_data_file_t *data_file) {
    size_t size = 0;
    EXPECT_EQ(kovra_data_file_get_filename_size_wide(data_file, &size, nullptr), 1);
    wide_string name(size, WIDE('?'));
    EXPECT_EQ(kovra_data_file_get_filename_wide(data_file, name.data(), size, nullptr), 1);
    return name;
}

// Works like wide_name, but both calls convert with the current codepage. It must not change
// between them, since the size depends on it.
std::string narrow_name(kovra_data_file_t *data_file) {
    size_t size = 0;
    EXPECT_EQ(kovra_data_file_get_filename_size(data_file, &size, nullptr), 1);
    std::string name(size, '?');
    EXPECT_EQ(kovra_data_file_get_filename(data_file, name.data(), size, nullptr), 1);
    return name;
}

TEST(DataFile, AppendedNamesAndTypesReadBack) {
    fixture f;
    EXPECT_EQ(f.count(), 0);
    // The length passed in, 11, leaves out the end character, while the size read back is 12.
    ASSERT_EQ(
        kovra_handle_append_data_file(f.handle, "track01.bin", 11, KOVRA_FILE_TYPE_BINARY, nullptr),
        1);
    ASSERT_EQ(kovra_handle_append_data_file_wide(f.handle, WIDE("track02.wav"), 11,
                                                 KOVRA_FILE_TYPE_WAVE, nullptr),
              1);
    // Only the given length counts: the bytes after it are never read.
    ASSERT_EQ(kovra_handle_append_data_file(f.handle, "cd.binXYZ", 6, KOVRA_FILE_TYPE_MP3, nullptr),
              1);
    // An empty name of length 0 is accepted and reads back as the end character alone.
    ASSERT_EQ(kovra_handle_append_data_file_wide(f.handle, WIDE(""), 0, KOVRA_FILE_TYPE_UNDEFINED,
                                                 nullptr),
              1);
    EXPECT_EQ(f.count(), 4);

    // The strings are built with explicit lengths because the end character is part of the
    // expected value. Without the 12, the string would stop after 11 characters and not match.
    const struct {
        wide_string wide;
        std::string narrow;
        uint8_t type;
    } expected[] = {
        {wide_string(WIDE("track01.bin"), 12), std::string("track01.bin", 12),
         KOVRA_FILE_TYPE_BINARY},
        {wide_string(WIDE("track02.wav"), 12), std::string("track02.wav", 12),
         KOVRA_FILE_TYPE_WAVE},
        {wide_string(WIDE("cd.bin"), 7), std::string("cd.bin", 7), KOVRA_FILE_TYPE_MP3},
        {wide_string(1, WIDE('\0')), std::string(1, '\0'), KOVRA_FILE_TYPE_UNDEFINED},
    };
    for (int32_t index = 0; index < 4; index++) {
        kovra_data_file_t *data_file = f.get(index);
        EXPECT_EQ(wide_name(data_file), expected[index].wide) << index;
        EXPECT_EQ(narrow_name(data_file), expected[index].narrow) << index;
        // Preset so that a call that returns 1 without writing a type does not match by accident.
        uint8_t type = 99;
        ASSERT_EQ(kovra_data_file_get_type(data_file, &type, nullptr), 1);
        EXPECT_EQ(type, expected[index].type);
        // Appending a name does not count as setting it; the mark changes when a set_filename
        // function succeeds.
        EXPECT_EQ(data_file->data_file_descriptor->name_set, 0);
    }
}

TEST(DataFile, RefusedAppendsLeaveTheDataFilesUnchanged) {
    fixture f;
    const struct {
        std::string function;
        // A lambda without captures converts to this pointer type, which lets the narrow and wide
        // functions share one table. Each lambda contains its own bad argument.
        int (*append)(kovra_handle_t *, kovra_error_t **);
        char domain;
        int code;
        std::string message;
    } cases[] = {
        {"kovra_handle_append_data_file",
         [](kovra_handle_t *h, kovra_error_t **e) {
             // Handle, name and length are all usable here, which leaves type 6 as the reason for
             // the refusal.
             return kovra_handle_append_data_file(h, "a.bin", 5, 6, e);
         },
         'a', 8, "unsupported type codepage."},
        {"kovra_handle_append_data_file_wide",
         [](kovra_handle_t *h, kovra_error_t **e) {
             return kovra_handle_append_data_file_wide(h, WIDE("a.bin"), 5, 255, e);
         },
         'a', 8, "unsupported type codepage."},
        {"kovra_handle_append_data_file",
         [](kovra_handle_t *h, kovra_error_t **e) {
             return kovra_handle_append_data_file(h, nullptr, 5, 1, e);
         },
         'a', 1, "invalid name."},
        {"kovra_handle_append_data_file_wide",
         [](kovra_handle_t *, kovra_error_t **e) {
             // Ignores the handle passed in and uses null. The count taken afterwards still looks
             // at the fixture's handle.
             return kovra_handle_append_data_file_wide(nullptr, WIDE("a.bin"), 5, 1, e);
         },
         'a', 1, "invalid handle."},
    };
    for (const auto &test : cases) {
        scoped_error error;
        EXPECT_EQ(test.append(f.handle, wrap(error)), -1);
        expect_error(error, test.domain, test.code, test.function + ": " + test.message);
        EXPECT_EQ(f.count(), 0);
    }

    // A name that does not convert: the descriptor made for it is released.
    codepage_guard utf8(0);
    scoped_error error;
    // The byte 0xff cannot occur in UTF-8, so the conversion fails. Under 1252 it is an ordinary
    // character and the append would succeed, which is why the guard is needed.
    EXPECT_EQ(kovra_handle_append_data_file(f.handle, "\xff.bin", 5, 1, wrap(error)), -1);
    ASSERT_NE(error.get(), nullptr);
    // Looks at the last message, the outermost one, so the check does not depend on how many
    // messages the conversion adds below it.
    EXPECT_EQ(error_message(error.get(), error.get()->number_of_messages - 1),
              "kovra_handle_append_data_file: unable to set name in data file descriptor.");
    EXPECT_EQ(f.count(), 0);
}

TEST(DataFile, NarrowNamesFollowTheLibraryWideCodepage) {
    fixture f;
    {
        codepage_guard utf8(0);
        // In UTF-8 these two bytes are the single character U+00E9, so the wide name has 2
        // characters with its end.
        ASSERT_EQ(kovra_handle_append_data_file(f.handle, "\xc3\xa9", 2, 1, nullptr), 1);
        kovra_data_file_t *data_file = f.get(0);
        EXPECT_EQ(wide_name(data_file), wide_string(WIDE("\u00e9"), 2));
        size_t size = 0;
        ASSERT_EQ(kovra_data_file_get_filename_size(data_file, &size, nullptr), 1);
        // Two bytes for the character and one for the end.
        EXPECT_EQ(size, 3u);
        EXPECT_EQ(narrow_name(data_file), std::string("\xc3\xa9", 3));
    }
    size_t size = 0;
    // The guard has ended and 1252 is back. The same object now gives the one byte E9 and the end,
    // which shows that narrow names are converted when asked for and not kept from the append.
    ASSERT_EQ(kovra_data_file_get_filename_size(f.data_file, &size, nullptr), 1);
    EXPECT_EQ(size, 2u);
    EXPECT_EQ(narrow_name(f.data_file), std::string("\xe9", 2));

    // Under 1252 the same two bytes are two characters.
    ASSERT_EQ(kovra_handle_append_data_file(f.handle, "\xc3\xa9", 2, 1, nullptr), 1);
    EXPECT_EQ(wide_name(f.get(1)), wide_string(WIDE("\u00c3\u00a9"), 3));

    scoped_error error;
    char small[1];
    // The object is now the one at index 1, whose name needs 3 bytes under 1252, so a buffer of 1
    // is too small.
    EXPECT_EQ(kovra_data_file_get_filename(f.data_file, small, 1, wrap(error)), -1);
    ASSERT_NE(error.get(), nullptr);
    EXPECT_EQ(error.get()->code, 5);
    EXPECT_EQ(error_backtrace(error.get()),
              "kovra_data_file_descriptor_get_name: name too small.\n"
              "kovra_data_file_get_filename: unable to retrieve data file descriptor name.");
}

TEST(DataFile, WideBufferMustHoldTheWholeName) {
    fixture f;
    ASSERT_EQ(kovra_handle_append_data_file(f.handle, "track01.bin", 11, 1, nullptr), 1);
    kovra_data_file_t *data_file = f.get(0);
    std::vector<kovra_wide_char_t> buffer(12, WIDE('?'));

    scoped_error error;
    // 11 characters would hold the text but not its end character, so the call refuses instead of
    // cutting the name or leaving it unterminated. With 12 the same call succeeds.
    EXPECT_EQ(kovra_data_file_get_filename_wide(data_file, buffer.data(), 11, wrap(error)), -1);
    expect_error(error, 'a', 5,
                 "kovra_data_file_descriptor_get_name_wide: name too small.\n"
                 "kovra_data_file_get_filename_wide: unable to retrieve data file descriptor "
                 "name.");
    ASSERT_EQ(kovra_data_file_get_filename_wide(data_file, buffer.data(), 12, nullptr), 1);
    EXPECT_EQ(wide_string(buffer.begin(), buffer.end()), wide_string(WIDE("track01.bin"), 12));
}

TEST(DataFile, GetDataFileChecks) {
    fixture f;
    ASSERT_EQ(kovra_handle_append_data_file(f.handle, "a.bin", 5, 1, nullptr), 1);

    scoped_error out_of_range;
    kovra_data_file_t *data_file = nullptr;
    // With one data file, 0 is the only valid index. The failed call leaves the pointer null, so
    // there is nothing to free.
    EXPECT_EQ(kovra_handle_get_data_file(f.handle, 1, &data_file, wrap(out_of_range)), -1);
    EXPECT_EQ(data_file, nullptr);
    ASSERT_NE(out_of_range.get(), nullptr);
    EXPECT_EQ(out_of_range.get()->domain, 'a');
    EXPECT_EQ(out_of_range.get()->code, 7);
    EXPECT_EQ(error_message(out_of_range.get(), 1),
              "kovra_handle_get_data_file: unable to retrieve data file descriptor: 1 from array.");

    kovra_data_file_t *held = f.get(0);
    scoped_error already_set;
    // The index is valid, but f.data_file already points to an object. Overwriting it would lose
    // that object, so the call fails and the pointer stays the same.
    EXPECT_EQ(kovra_handle_get_data_file(f.handle, 0, &f.data_file, wrap(already_set)), -1);
    EXPECT_EQ(f.data_file, held);
    expect_error(already_set, 'r', 2,
                 "kovra_data_file_initialize: invalid data file value already set.\n"
                 "kovra_handle_get_data_file: unable to create data file.");

    scoped_error no_pointer;
    // Here the address of the pointer is null, which is a different error from a pointer that is
    // already set.
    EXPECT_EQ(kovra_handle_get_data_file(f.handle, 0, nullptr, wrap(no_pointer)), -1);
    expect_error(no_pointer, 'a', 1,
                 "kovra_data_file_initialize: invalid data_file.\n"
                 "kovra_handle_get_data_file: unable to create data file.");

    scoped_error no_count;
    EXPECT_EQ(kovra_handle_get_number_of_data_files(f.handle, nullptr, wrap(no_count)), -1);
    ASSERT_NE(no_count.get(), nullptr);
    EXPECT_EQ(error_message(no_count.get(), 1),
              "kovra_handle_get_number_of_data_files: unable to retrieve number of entries in "
              "data file descriptors array.");

    kovra_data_file_t *none = nullptr;
    EXPECT_EQ(kovra_data_file_free(&none, nullptr), 1);
}

TEST(DataFile, SetFilenameMarksTheNameAndAFailedSetKeepsIt) {
    fixture f;
    ASSERT_EQ(kovra_handle_append_data_file(f.handle, "dir\\track.bin", 13, 1, nullptr), 1);
    kovra_data_file_t *data_file = f.get(0);
    // The length of 16 ends the name before "ZZ", and with the end character it reads back as 17.
    ASSERT_EQ(kovra_data_file_set_filename_wide(data_file, WIDE("/moved/track.binZZ"), 16, nullptr),
              1);
    EXPECT_EQ(wide_name(data_file), wide_string(WIDE("/moved/track.bin"), 17));
    EXPECT_EQ(data_file->data_file_descriptor->name_set, 1);

    ASSERT_EQ(kovra_handle_append_data_file(f.handle, "b.bin", 5, 1, nullptr), 1);
    // get() has freed the first object, so data_file must be assigned again before it is used.
    data_file = f.get(1);
    codepage_guard utf8(0);
    scoped_error error;
    // In UTF-8 the byte E9 starts a sequence of three bytes and '.' cannot continue it, so the
    // conversion fails.
    EXPECT_EQ(kovra_data_file_set_filename(data_file, "\xe9.bin", 5, wrap(error)), -1);
    ASSERT_NE(error.get(), nullptr);
    EXPECT_EQ(error_message(error.get(), error.get()->number_of_messages - 1),
              "kovra_data_file_set_filename: unable to set data file descriptor name.");
    // A failed set changes neither the mark nor the name that came from the append.
    EXPECT_EQ(data_file->data_file_descriptor->name_set, 0);
    EXPECT_EQ(wide_name(data_file), wide_string(WIDE("b.bin"), 6));

    // The 11 bytes are 5 for "/new/", 2 for the accented letter and 4 for ".bin". The wide name
    // also has 11, but as 10 characters and the end.
    ASSERT_EQ(kovra_data_file_set_filename(data_file, "/new/\xc3\xa9.bin", 11, nullptr), 1);
    EXPECT_EQ(wide_name(data_file), wide_string(WIDE("/new/\u00e9.bin"), 11));
    EXPECT_EQ(data_file->data_file_descriptor->name_set, 1);
}

TEST(DataFile, ObjectChecks) {
    kovra_data_file_descriptor descriptor{};
    // Built on the stack without a descriptor, a state meant to reach the check for a missing one.
    // It must not be passed to kovra_data_file_free.
    kovra_data_file orphan{nullptr, nullptr};
    size_t size = 0;
    uint8_t type = 0;
    scoped_error no_object, no_descriptor, no_type;
    EXPECT_EQ(kovra_data_file_get_filename_size(nullptr, &size, wrap(no_object)), -1);
    expect_error(no_object, 'a', 1, "kovra_data_file_get_filename_size: invalid data file.");
    EXPECT_EQ(kovra_data_file_get_type(&orphan, &type, wrap(no_descriptor)), -1);
    expect_error(no_descriptor, 'r', 1,
                 "kovra_data_file_get_type: invalid data file - missing data file descriptor.");
    // With a descriptor present the earlier check passes, and the null type pointer is the next
    // thing refused.
    kovra_data_file presented{nullptr, &descriptor};
    EXPECT_EQ(kovra_data_file_get_type(&presented, nullptr, wrap(no_type)), -1);
    expect_error(no_type, 'a', 1, "kovra_data_file_get_type: invalid type.");
}

TEST(DataFileDescriptor, NameChecks) {
    // This descriptor has no name yet, which the first two rows rely on.
    kovra_data_file_descriptor *descriptor = nullptr;
    ASSERT_EQ(kovra_data_file_descriptor_initialize(&descriptor, nullptr), 1);
    size_t size = 0;
    kovra_wide_char_t wide[4];
    char narrow[4];
    const struct {
        std::string expected;
        // The signature holds every argument that a row might need, so that one loop can call all
        // of them.
        int (*call)(kovra_data_file_descriptor *, size_t *, kovra_wide_char_t *, char *,
                    tesk_error **);
    } cases[] = {
        {"kovra_data_file_descriptor_get_name_size: invalid data file descriptor - missing name.",
         [](kovra_data_file_descriptor *d, size_t *, kovra_wide_char_t *, char *, tesk_error **e) {
             // Two things are wrong here, the missing name and the null size pointer. The message
             // shows that the name is checked first.
             return kovra_data_file_descriptor_get_name_size(d, nullptr, e);
         }},
        {"kovra_data_file_descriptor_get_name_wide: invalid data file descriptor - missing name.",
         [](kovra_data_file_descriptor *d, size_t *, kovra_wide_char_t *, char *, tesk_error **e) {
             return kovra_data_file_descriptor_get_name_wide(d, nullptr, 4, e);
         }},
        {"kovra_data_file_descriptor_set_name: invalid name.",
         [](kovra_data_file_descriptor *d, size_t *, kovra_wide_char_t *, char *, tesk_error **e) {
             return kovra_data_file_descriptor_set_name(d, nullptr, 1, e);
         }},
        {"kovra_data_file_descriptor_set_name_wide: invalid name length value exceeds maximum.",
         [](kovra_data_file_descriptor *d, size_t *, kovra_wide_char_t *w, char *, tesk_error **e) {
             // SIZE_MAX is refused for its value alone, so it does not matter that w was never
             // filled.
             return kovra_data_file_descriptor_set_name_wide(d, w, SIZE_MAX, e);
         }},
        {"kovra_data_file_descriptor_get_name: invalid data file descriptor.",
         [](kovra_data_file_descriptor *, size_t *, kovra_wide_char_t *, char *n, tesk_error **e) {
             return kovra_data_file_descriptor_get_name(nullptr, n, 4, e);
         }},
    };
    for (const auto &test : cases) {
        scoped_error error;
        EXPECT_EQ(test.call(descriptor, &size, wide, narrow, &error), -1);
        EXPECT_EQ(error_backtrace(error.get()), test.expected);
    }
    // The refused sets in the table have left no name behind.
    EXPECT_EQ(descriptor->name, nullptr);

    scoped_error already_set;
    // Initializing over an existing descriptor is refused, which keeps the pointer usable for the
    // free below.
    EXPECT_EQ(kovra_data_file_descriptor_initialize(&descriptor, &already_set), -1);
    EXPECT_EQ(error_backtrace(already_set.get()),
              "kovra_data_file_descriptor_initialize: invalid data file descriptor value already "
              "set.");
    ASSERT_EQ(kovra_data_file_descriptor_free(&descriptor, nullptr), 1);
    EXPECT_EQ(descriptor, nullptr);
    // The first free has set the pointer to null, so freeing again does nothing and returns 1.
    EXPECT_EQ(kovra_data_file_descriptor_free(&descriptor, nullptr), 1);
}

} // namespace
