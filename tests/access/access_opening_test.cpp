// SPDX-License-Identifier: MIT
// What an open tells its caller beside the layout: the domain, code and
// system error number of a failure, where each data file is looked for, and
// where a cue sheet stops parsing.
#include <gtest/gtest.h>

#include <kovra.h>

#include <cerrno>
#include <string>

#include "helpers/disc_image.h"
#include "helpers/error_text.h"
#include "helpers/handle_owner.h"
#include "helpers/wide_text.h"
#include "trevan/trevan_path.h"

namespace {

struct code {
    int32_t domain = 0;
    int32_t value = 0;
    bool operator==(const code &) const = default;
};

code code_of(kovra_error_t *error) {
    code result;
    EXPECT_EQ(kovra_error_get_code(error, &result.domain, &result.value), 1);
    return result;
}

kovra_error_t *exported(const scoped_error &error) {
    return reinterpret_cast<kovra_error_t *>(error.get());
}

std::string separator() {
    return std::string(1, static_cast<char>(TREVAN_PATH_SEPARATOR));
}

TEST(AccessOpening, FailuresCarryTheirDomainCodeAndSystemErrorNumber) {
    temporary_directory directory;
    const std::string good = "FILE \"disc.bin\" BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\n";
    const auto sheet = directory.write("disc.cue", good);
    handle_owner owner;
    uint32_t system_error_code = 0;

    // A missing cue sheet, then a missing data file: the innermost failure's
    // code, which the callers' messages on the way up do not change.
    scoped_error error;
    const std::string missing = (directory.path() / "missing.cue").string();
    ASSERT_EQ(kovra_handle_open(owner.handle, missing.c_str(), 1, out(error)), -1);
    EXPECT_EQ(code_of(exported(error)), (code{KOVRA_ERROR_DOMAIN_IO, KOVRA_IO_ERROR_NO_SUCH_FILE}));
    EXPECT_EQ(
        kovra_error_matches(exported(error), KOVRA_ERROR_DOMAIN_IO, KOVRA_IO_ERROR_NO_SUCH_FILE),
        1);
    EXPECT_EQ(
        kovra_error_matches(exported(error), KOVRA_ERROR_DOMAIN_IO, KOVRA_IO_ERROR_OPEN_FAILED), 0);
    EXPECT_EQ(kovra_error_get_system_error_code(exported(error), &system_error_code), 0);
    // Each message keeps the domain and code it was set with: the innermost
    // the failure's, the outermost what the open could not do.
    int32_t messages = 0;
    ASSERT_EQ(kovra_error_get_number_of_messages(exported(error), &messages), 1);
    ASSERT_GT(messages, 2);
    code message;
    ASSERT_EQ(kovra_error_get_message_code(exported(error), 0, &message.domain, &message.value), 1);
    EXPECT_EQ(message, (code{KOVRA_ERROR_DOMAIN_IO, KOVRA_IO_ERROR_NO_SUCH_FILE}));
    ASSERT_EQ(kovra_error_get_message_code(exported(error), messages - 1, &message.domain,
                                           &message.value),
              1);
    EXPECT_EQ(message, (code{KOVRA_ERROR_DOMAIN_IO, KOVRA_IO_ERROR_OPEN_FAILED}));
    EXPECT_EQ(
        kovra_error_get_message_code(exported(error), messages, &message.domain, &message.value),
        -1);
    EXPECT_EQ(kovra_error_get_message_code(exported(error), -1, &message.domain, &message.value),
              -1);

    scoped_error data_file_error;
    ASSERT_EQ(kovra_handle_open(owner.handle, sheet.string().c_str(), 1, nullptr), 1);
    ASSERT_EQ(kovra_handle_open_data_files(owner.handle, out(data_file_error)), -1);
    EXPECT_EQ(code_of(exported(data_file_error)),
              (code{KOVRA_ERROR_DOMAIN_IO, KOVRA_IO_ERROR_NO_SUCH_FILE}));

#if !defined(_WIN32)
    // A directory opens but cannot be read: the system's number stays with the error.
    ASSERT_EQ(kovra_handle_close(owner.handle, nullptr), 0);
    scoped_error read_error;
    ASSERT_EQ(
        kovra_handle_open(owner.handle, directory.path().string().c_str(), 1, out(read_error)), -1);
    ASSERT_EQ(kovra_error_get_system_error_code(exported(read_error), &system_error_code), 1)
        << error_backtrace(read_error.get());
    EXPECT_EQ(system_error_code, static_cast<uint32_t>(EISDIR));
#endif

    // Null arguments.
    int32_t domain = 0;
    int32_t value = 0;
    EXPECT_EQ(kovra_error_get_code(nullptr, &domain, &value), -1);
    EXPECT_EQ(kovra_error_get_code(exported(error), nullptr, &value), -1);
    EXPECT_EQ(kovra_error_get_code(exported(error), &domain, nullptr), -1);
    EXPECT_EQ(kovra_error_matches(nullptr, KOVRA_ERROR_DOMAIN_IO, KOVRA_IO_ERROR_NO_SUCH_FILE), 0);
    EXPECT_EQ(kovra_error_get_system_error_code(nullptr, &system_error_code), -1);
    EXPECT_EQ(kovra_error_get_number_of_messages(nullptr, &domain), -1);
    EXPECT_EQ(kovra_error_get_message_code(nullptr, 0, &domain, &value), -1);
    EXPECT_EQ(kovra_error_get_system_error_code(exported(error), nullptr), -1);
}

// The narrow and wide paths of data file index of handle.
std::string narrow_path(kovra_handle_t *handle, int index) {
    kovra_data_file_t *data_file = nullptr;
    EXPECT_EQ(kovra_handle_get_data_file(handle, index, &data_file, nullptr), 1);
    size_t size = 0;
    EXPECT_EQ(kovra_data_file_get_path_size(data_file, &size, nullptr), 1);
    std::string path(size, '\0');
    EXPECT_EQ(kovra_data_file_get_path(data_file, path.data(), size, nullptr), 1);
    // One byte short of the terminator is refused.
    scoped_error error;
    EXPECT_EQ(kovra_data_file_get_path(data_file, path.data(), size - 1, out(error)), -1);
    EXPECT_EQ(code_of(exported(error)),
              (code{KOVRA_ERROR_DOMAIN_ARGUMENTS, KOVRA_ARGUMENT_ERROR_VALUE_TOO_SMALL}));
    kovra_data_file_free(&data_file, nullptr);
    path.pop_back();
    return path;
}

wide_string wide_path(kovra_handle_t *handle, int index) {
    kovra_data_file_t *data_file = nullptr;
    EXPECT_EQ(kovra_handle_get_data_file(handle, index, &data_file, nullptr), 1);
    size_t size = 0;
    EXPECT_EQ(kovra_data_file_get_path_size_wide(data_file, &size, nullptr), 1);
    wide_string path(size, 0);
    EXPECT_EQ(kovra_data_file_get_path_wide(data_file, path.data(), size, nullptr), 1);
    EXPECT_EQ(kovra_data_file_get_path_wide(data_file, path.data(), size - 1, nullptr), -1);
    kovra_data_file_free(&data_file, nullptr);
    path.pop_back();
    return path;
}

TEST(AccessOpening, DataFilePathsAreWhereTheLibraryOpensThem) {
    temporary_directory directory;
    ASSERT_EQ(kovra_set_codepage(0, nullptr), 1);
    directory.write("sub/disc.bin", stored_sectors(sector_kind::mode1_2048, 0, 2));
    directory.write("sub/two.bin", stored_sectors(sector_kind::mode1_2048, 0, 2));
    // Written on Windows: the name's directory part is dropped on every host.
    const auto sheet = directory.write(
        "sub/disc.cue", "FILE \"C:\\images\\disc.bin\" BINARY\nTRACK 01 MODE1/2048\n"
                        "INDEX 01 00:00:00\nFILE \"two.bin\" BINARY\nTRACK 02 MODE1/2048\n"
                        "INDEX 01 00:00:00\n");
    const std::string sub = directory.path().string() + separator() + "sub" + separator();
    handle_owner owner;
    ASSERT_EQ(kovra_handle_open(owner.handle, (sub + "disc.cue").c_str(), 1, nullptr), 1);
    // Known before the data files are opened, and the same after.
    EXPECT_EQ(narrow_path(owner.handle, 0), sub + "disc.bin");
    EXPECT_EQ(wide_path(owner.handle, 1), to_utf16(sub + "two.bin"));
    ASSERT_EQ(kovra_handle_open_data_files(owner.handle, nullptr), 1);
    EXPECT_EQ(narrow_path(owner.handle, 0), sub + "disc.bin");

    // A name the caller sets is the path as it stands.
    ASSERT_EQ(kovra_handle_close(owner.handle, nullptr), 0);
    ASSERT_EQ(kovra_handle_open(owner.handle, (sub + "disc.cue").c_str(), 1, nullptr), 1);
    kovra_data_file_t *data_file = nullptr;
    ASSERT_EQ(kovra_handle_get_data_file(owner.handle, 1, &data_file, nullptr), 1);
    const std::string elsewhere = sub + "disc.bin";
    ASSERT_EQ(kovra_data_file_set_filename(data_file, elsewhere.c_str(), elsewhere.size(), nullptr),
              1);
    kovra_data_file_free(&data_file, nullptr);
    EXPECT_EQ(narrow_path(owner.handle, 1), elsewhere);

    scoped_error error;
    size_t size = 0;
    EXPECT_EQ(kovra_data_file_get_path_size(nullptr, &size, out(error)), -1);
    EXPECT_EQ(code_of(exported(error)),
              (code{KOVRA_ERROR_DOMAIN_ARGUMENTS, KOVRA_ARGUMENT_ERROR_INVALID_VALUE}));
    ASSERT_EQ(kovra_set_codepage(1252, nullptr), 1);
}

TEST(AccessOpening, DataFilePathIsWhereTheLookupFoundIt) {
    // Found only by the name's folders kept below the cue sheet's directory.
    temporary_directory directory;
    ASSERT_EQ(kovra_set_codepage(0, nullptr), 1);
    directory.write("deeper/disc.bin", stored_sectors(sector_kind::mode1_2048, 0, 2));
    const auto sheet = directory.write(
        "disc.cue", "FILE \"deeper\\disc.bin\" BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\n");
    const std::string base = directory.path().string() + separator();
    handle_owner owner;
    ASSERT_EQ(kovra_handle_open(owner.handle, sheet.string().c_str(), 1, nullptr), 1);
    EXPECT_EQ(narrow_path(owner.handle, 0), base + "disc.bin");
    ASSERT_EQ(kovra_handle_open_data_files(owner.handle, nullptr), 1);
    EXPECT_EQ(narrow_path(owner.handle, 0), base + "deeper" + separator() + "disc.bin");
    ASSERT_EQ(kovra_set_codepage(1252, nullptr), 1);
}

struct place {
    uint64_t line = 0;
    uint64_t column = 0;
    uint64_t offset = 0;
    uint64_t length = 0;
    bool operator==(const place &) const = default;
};

TEST(AccessOpening, SyntaxErrorsGiveTheirLineColumnAndToken) {
    const struct {
        const char *text;
        place expected;
    } cases[] = {
        {"TRACK 01 AUDIO\n", {1, 1, 0, 5}},
        {"REM a\r\nFILE disc bin.bin BINARY\r\n", {2, 11, 17, 7}},
        // After a byte order mark, which the column does not count; a
        // character of two bytes counts once.
        {"\xef\xbb\xbf"
         "FILE \"\xc3\xa4.bin\" BINARY X\n",
         {1, 21, 24, 1}},
        {"FILE \"a.bin\" BINARY\rTRACK 01 AUDIO\nTRACK\n", {3, 6, 40, 1}},
        {"", {1, 1, 0, 0}},
    };
    temporary_directory directory;
    handle_owner owner;
    for (const auto &each : cases) {
        SCOPED_TRACE(each.text);
        const auto sheet = directory.write("bad.cue", each.text);
        ASSERT_EQ(kovra_handle_open(owner.handle, sheet.string().c_str(), 1, nullptr), -1);
        place found;
        ASSERT_EQ(kovra_handle_get_syntax_error(owner.handle, &found.line, &found.column,
                                                &found.offset, &found.length, nullptr),
                  1);
        EXPECT_EQ(found, each.expected);
    }
    // The values go with the next open and with a close.
    const auto good = directory.write(
        "good.cue", "FILE \"disc.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
    ASSERT_EQ(kovra_handle_open(owner.handle, good.string().c_str(), 1, nullptr), 1);
    EXPECT_EQ(
        kovra_handle_get_syntax_error(owner.handle, nullptr, nullptr, nullptr, nullptr, nullptr),
        0);
    EXPECT_EQ(kovra_handle_get_syntax_error(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              -1);
}

} // namespace
