// SPDX-License-Identifier: MIT
// Error objects: backtrace order, the printers, the capacity limit, the system text.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "helpers/error_text.h"
#include "helpers/fault_injection.h"
#include "helpers/system_text.h"
#include "helpers/wide_text.h"
#include "tesk/tesk_error.h"

namespace {

// Rewinds first, since printing leaves the position at the end and a stream open for update needs
// a reposition between writing and reading.
std::string read_stream(FILE *stream) {
    std::rewind(stream);
    std::string text;
    // An int, because EOF must stay distinct from each byte value, 0xFF included.
    int character;
    while ((character = std::fgetc(stream)) != EOF)
        text += static_cast<char>(character);
    return text;
}

// The first call has nowhere to store an error, so it passes by returning at all; the second has,
// and must still create none.
TEST(TeskError, NullOutParameterOrFormatDoesNothing) {
    tesk_error_set(nullptr, TESK_ERROR_DOMAIN_RUNTIME, 1, "%s: x.", "f");
    scoped_error error;
    tesk_error_set(&error, TESK_ERROR_DOMAIN_RUNTIME, 1, nullptr);
    EXPECT_EQ(error.get(), nullptr);
}

// Messages are added from the innermost call outwards, so the first call names the cause. The
// second adds its text as slot 1 but must not replace domain 'a' and code 8.
TEST(TeskError, FirstSetDecidesDomainAndCodeAndMessagesKeepOrder) {
    scoped_error error;
    tesk_error_set(&error, TESK_ERROR_DOMAIN_ARGUMENTS, TESK_ARGUMENT_ERROR_UNSUPPORTED_VALUE,
                   "%s: unsupported codepage.", "inner");
    tesk_error_set(&error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_SET_FAILED,
                   "%s: unable to set codepage.", "outer");
    ASSERT_NE(error.get(), nullptr);
    EXPECT_EQ(error.get()->domain, 'a');
    EXPECT_EQ(error.get()->code, 8);
    EXPECT_EQ(error.get()->number_of_messages, 2);
    EXPECT_EQ(error_backtrace(error.get()),
              "inner: unsupported codepage.\nouter: unable to set codepage.");
}

TEST(TeskError, AppendMovesAHeldBackErrorIntoTheBacktrace) {
    const auto held_back = [] {
        tesk_error *error = nullptr;
        tesk_error_set(&error, TESK_ERROR_DOMAIN_INPUT, TESK_INPUT_ERROR_INVALID_DATA,
                       "%s: unsupported data.", "inner");
        tesk_error_set(&error, TESK_ERROR_DOMAIN_RUNTIME, 1, "%s: unable to convert.", "middle");
        return error;
    };
    // Into no error: the held-back error becomes the error.
    scoped_error error;
    tesk_error *source = held_back();
    tesk_error_append(&error, &source);
    EXPECT_EQ(source, nullptr);
    ASSERT_NE(error.get(), nullptr);
    EXPECT_EQ(error.get()->domain, 'i');
    EXPECT_EQ(error.get()->code, 4);
    tesk_error_set(&error, TESK_ERROR_DOMAIN_IO, 4, "%s: unable to read.", "outer");
    EXPECT_EQ(error_backtrace(error.get()),
              "inner: unsupported data.\nmiddle: unable to convert.\nouter: unable to read.");

    // Behind an error: the messages follow, the first domain and code stay.
    scoped_error earlier;
    tesk_error_set(&earlier, TESK_ERROR_DOMAIN_ARGUMENTS, 1, "%s: invalid value.", "first");
    source = held_back();
    tesk_error_append(&earlier, &source);
    EXPECT_EQ(source, nullptr);
    EXPECT_EQ(earlier.get()->domain, 'a');
    EXPECT_EQ(earlier.get()->number_of_messages, 3);
    // Each message keeps the domain and code it was set with.
    const int32_t expected_codes[][2] = {{'a', 1}, {'i', 4}, {'r', 1}};
    for (int32_t index = 0; index < 3; index++) {
        int32_t domain = 0;
        int32_t code = 0;
        ASSERT_EQ(tesk_error_get_message_code(earlier.get(), index, &domain, &code), 1);
        EXPECT_EQ(domain, expected_codes[index][0]) << index;
        EXPECT_EQ(code, expected_codes[index][1]) << index;
    }
    EXPECT_EQ(error_backtrace(earlier.get()),
              "first: invalid value.\ninner: unsupported data.\nmiddle: unable to convert.");

    // Without an error object, or with nothing held back, only the source goes.
    source = held_back();
    tesk_error_append(nullptr, &source);
    EXPECT_EQ(source, nullptr);
    tesk_error_append(&earlier, &source);
    tesk_error_append(&earlier, nullptr);
    EXPECT_EQ(earlier.get()->number_of_messages, 3);

    // A message that finds no slot goes with the source: nothing leaks.
    for (int k = 1; k <= 4; k++) {
        source = held_back();
        tesk_memory_fail_at(k);
        tesk_error_append(&earlier, &source);
        tesk_memory_fail_at(0);
        EXPECT_EQ(source, nullptr);
    }
}

// Each case formats one message and compares its UTF-8 form. %I64i prints both INT64_MIN and
// UINT64_MAX correctly, so the argument's type decides the sign. The invalid byte 0xFF comes out
// as U+FFFD, and the surrogate pair of U+1F600 as one four-byte sequence.
TEST(TeskError, ConversionsOfTheMessageFormats) {
    struct {
        std::string expected;
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        void (*set)(tesk_error **);
    } cases[] = {
        {"f: 42 -7 %s",
         [](tesk_error **e) { tesk_error_set(e, 'r', 1, "%s: %d %d %%s", "f", 42, -7); }},
        {"f: -9223372036854775808",
         [](tesk_error **e) { tesk_error_set(e, 'r', 1, "%s: %I64i", "f", INT64_MIN); }},
        {"f: 18446744073709551615",
         [](tesk_error **e) { tesk_error_set(e, 'r', 1, "%s: %I64i", "f", UINT64_MAX); }},
        {"f: -3", [](tesk_error **e) { tesk_error_set(e, 'r', 1, "%s: %Id", "f", ptrdiff_t{-3}); }},
        {"f: 0a ff",
         [](tesk_error **e) {
             // Small unsigned types must print as numbers padded to two digits: 10 gives 0a, 255
             // gives ff.
             tesk_error_set(e, 'r', 1, "%s: %02x %02x", "f", uint8_t{10}, uint8_t{255});
         }},
        {"f: wide \xc3\xa9",
         [](tesk_error **e) { tesk_error_set(e, 'r', 1, "%s: %ls", "f", WIDE("wide \u00e9")); }},
        {"f: narrow \xc3\xa9",
         [](tesk_error **e) { tesk_error_set(e, 'r', 1, "%s: %s", "f", "narrow \xc3\xa9"); }},
        {"f: \xef\xbf\xbd!",
         [](tesk_error **e) { tesk_error_set(e, 'r', 1, "%s: %s!", "f", "\xff"); }},
        {"f: (null)",
         [](tesk_error **e) {
             // The cast gives the null the type of a string argument; a bare nullptr would have a
             // type of its own.
             tesk_error_set(e, 'r', 1, "%s: %s", "f", static_cast<const char *>(nullptr));
         }},
        {"f: \xf0\x9f\x98\x80",
         [](tesk_error **e) { tesk_error_set(e, 'r', 1, "%s: %ls", "f", WIDE("\U0001F600")); }},
    };
    for (const auto &test : cases) {
        scoped_error error;
        test.set(&error);
        EXPECT_EQ(error_message(error.get(), 0), test.expected);
    }
}

TEST(TeskError, CapacityStepsAndLimit) {
    // A message of 4032 characters is stored; one of 4033 leaves an empty slot.
    for (size_t length : {size_t{63}, size_t{64}, size_t{65}, size_t{4031}, size_t{4032}}) {
        // The prefix "f: " takes three characters, so the whole message is exactly length
        // characters long.
        const std::string text(length - 3, 'x');
        scoped_error error;
        tesk_error_set(&error, 'r', 1, "%s: %s", "f", text.c_str());
        ASSERT_EQ(error.get()->number_of_messages, 1);
        // The stored size counts the terminator: 63 characters give 64, and the longest message,
        // 4032, gives 4033.
        EXPECT_EQ(error.get()->sizes[0], length + 1) << length;
    }
    for (size_t length : {size_t{4033}, size_t{5000}}) {
        const std::string text(length - 3, 'x');
        scoped_error error;
        tesk_error_set(&error, 'r', 1, "%s: %s", "f", text.c_str());
        // The message that is too long still uses up a slot, so the record exists and its count is
        // 1.
        ASSERT_EQ(error.get()->number_of_messages, 1);
        EXPECT_EQ(error.get()->messages[0], nullptr);
        EXPECT_EQ(error.get()->sizes[0], 0u);
        // An empty slot is not an error for the printers: they return 0 characters, where a null
        // error gives -1.
        EXPECT_EQ(tesk_error_fprint(error.get(), stdout), 0);
        char buffer[16];
        EXPECT_EQ(tesk_error_sprint(error.get(), buffer, sizeof(buffer)), 0);
    }
    // A format of 4096 characters or more is ignored altogether.
    const std::string format(4096, 'y');
    scoped_error error;
    tesk_error_set(&error, 'r', 1, format.c_str());
    // Unlike a message that grows too long when formatted, a format this long does not even create
    // the record.
    EXPECT_EQ(error.get(), nullptr);
}

TEST(TeskError, FprintNewestAndBacktrace) {
    scoped_error error;
    tesk_error_set(&error, 'a', 1, "%s: first.", "one");
    tesk_error_set(&error, 'r', 6, "%s: second.", "two");
    FILE *stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    // Only the newest message is printed, and the result counts the newline: 12 characters plus 1.
    EXPECT_EQ(tesk_error_fprint(error.get(), stream), 13);
    EXPECT_EQ(read_stream(stream), "two: second.\n");
    std::fclose(stream);

    stream = std::tmpfile();
    // The backtrace runs from the oldest message to the newest, each with its newline: 11 + 1 and
    // 12 + 1.
    EXPECT_EQ(tesk_error_backtrace_fprint(error.get(), stream), 12 + 13);
    EXPECT_EQ(read_stream(stream), "one: first.\ntwo: second.\n");
    std::fclose(stream);

    EXPECT_EQ(tesk_error_fprint(nullptr, stdout), -1);
    EXPECT_EQ(tesk_error_fprint(error.get(), nullptr), -1);
    EXPECT_EQ(tesk_error_backtrace_fprint(error.get(), nullptr), -1);
}

TEST(TeskError, SprintResultsAndRefusals) {
    scoped_error error;
    tesk_error_set(&error, 'a', 1, "%s: first.", "one");
    tesk_error_set(&error, 'r', 6, "%s: second.", "two");
    char buffer[64];

    // The result leaves out the terminator, but the buffer must hold it: the 12 characters need a
    // size of 13.
    EXPECT_EQ(tesk_error_sprint(error.get(), buffer, sizeof(buffer)), 12);
    EXPECT_STREQ(buffer, "two: second.");
    EXPECT_EQ(tesk_error_sprint(error.get(), buffer, 12), -1) << "no room for the terminator";
    EXPECT_EQ(tesk_error_sprint(error.get(), buffer, 13), 12);
    // This size is one above the largest 32-bit int. It is refused although the text would fit,
    // and must be refused before anything relies on it, as the buffer really has 64 bytes.
    EXPECT_EQ(tesk_error_sprint(error.get(), buffer, size_t{2147483648u}), -1);
    EXPECT_EQ(tesk_error_sprint(error.get(), nullptr, 10), -1);

    // No newlines here, and unlike the single print the result includes the terminator: 11 + 12 +
    // 1 = 24. A size of 24 is therefore just enough and 23 is refused.
    EXPECT_EQ(tesk_error_backtrace_sprint(error.get(), buffer, sizeof(buffer)), 24);
    EXPECT_STREQ(buffer, "one: first.two: second.");
    EXPECT_EQ(tesk_error_backtrace_sprint(error.get(), buffer, 23), -1);
    EXPECT_EQ(tesk_error_backtrace_sprint(error.get(), buffer, 24), 24);
    EXPECT_EQ(tesk_error_backtrace_sprint(error.get(), buffer, size_t{2147483648u}), -1);
    EXPECT_EQ(tesk_error_backtrace_sprint(nullptr, buffer, sizeof(buffer)), -1);
}

TEST(TeskError, SystemTextReplacesTheFullStop) {
    scoped_error error;
    tesk_error_set_system(&error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_GENERIC, ENOENT,
                          "%s: unable to change directory.", "trevan");
    // The full stop that ends the format is gone: " with error: " and the host's text stand in its
    // place.
    const std::string expected =
        std::string("trevan: unable to change directory with error: ") + system_text(ENOENT);
    EXPECT_EQ(error_message(error.get(), 0), expected);
    EXPECT_EQ(error.get()->sizes[0], expected.size() + 1);
}

TEST(TeskError, SystemTextOnAnOverLongMessageLeavesAnEmptySlot) {
    // With "f: " in front the message has 4033 characters, one over the limit before any system
    // text is added.
    const std::string text(4030, 'x');
    scoped_error error;
    tesk_error_set_system(&error, 'I', 0, ENOENT, "%s: %s", "f", text.c_str());
    ASSERT_EQ(error.get()->number_of_messages, 1);
    EXPECT_EQ(error.get()->messages[0], nullptr);
}

// Fails each allocation in turn. A run counts as successful only when both messages are stored, so
// whichever allocation fails must cost at least one of them.
TEST(TeskError, AllocationFailuresLeaveAUsableRecord) {
    for_each_allocation_failure([] {
        scoped_error error;
        tesk_error_set(&error, 'r', 1, "%s: first.", "f");
        tesk_error_set_system(&error, 'r', 1, EACCES, "%s: second.", "g");
        char buffer[128];
        // The result is ignored: the call only has to cope with a null error or with empty slots.
        tesk_error_backtrace_sprint(error.get(), buffer, sizeof(buffer));
        // The order matters: the null check guards the record, and the count guards the access to
        // slot 1.
        return error.get() != nullptr && error.get()->number_of_messages == 2 &&
               error.get()->messages[0] != nullptr && error.get()->messages[1] != nullptr;
    });
}

} // namespace
