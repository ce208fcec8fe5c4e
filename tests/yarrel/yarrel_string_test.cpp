// SPDX-License-Identifier: MIT
// String conversions between UTF-16, UTF-8 and codepage byte streams: sizes,
// copies, the terminator rules, and the backtraces of failed steps.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "helpers/error_text.h"
#include "helpers/fault_injection.h"
#include "helpers/wide_text.h"
#include "yarrel/yarrel_byte_stream.h"
#include "yarrel/yarrel_unicode_character.h"
#include "yarrel/yarrel_utf16_string.h"
#include "yarrel/yarrel_utf8_string.h"

namespace {

using bytes = std::vector<uint8_t>;

// A UTF-16 string with its terminator counted in its size.
wide_string terminated(const wide_string &text) {
    // A wide string built from a bare literal ends before the literal's terminator, so the
    // terminator is appended here as a counted character.
    return text + WIDE('\0');
}

// The UTF-16 string of a byte stream in a codepage (0 for UTF-8), sized and
// copied as callers do.
wide_string to_utf16(const bytes &source, int32_t codepage) {
    // An empty source is still a valid pointer.
    static const uint8_t empty = 0;
    // The data pointer of an empty vector may be null, and the library refuses a null source. The
    // static byte gives it a valid address that is never read, because the size passed is zero.
    const uint8_t *data = source.empty() ? &empty : source.data();
    size_t size = 0;
    const int result = codepage == 0
                           ? yarrel_utf16_string_size_from_utf8(data, source.size(), &size, nullptr)
                           : yarrel_utf16_string_size_from_byte_stream(data, source.size(),
                                                                       codepage, &size, nullptr);
    EXPECT_EQ(result, 1);
    // The buffer has exactly the reported size and is filled with 0xAAAA. If the size function
    // reports too little, the copy fails for lack of room; if it reports too much, the filler
    // stays at the end and the comparison in the test fails.
    wide_string out(size, WIDE('\xAAAA'));
    // With a size of zero there is nothing to copy, so the copy function is left out.
    if (size == 0) return out;
    EXPECT_EQ(codepage == 0 ? yarrel_utf16_string_copy_from_utf8(out.data(), size, data,
                                                                 source.size(), nullptr)
                            : yarrel_utf16_string_copy_from_byte_stream(
                                  out.data(), size, data, source.size(), codepage, nullptr),
              1);
    return out;
}

// The narrow form of a UTF-16 string in a codepage (0 for UTF-8).
bytes from_utf16(const wide_string &source, int32_t codepage) {
    // No substitute for an empty source is needed here, since the data pointer of a string is
    // valid even when the string is empty.
    size_t size = 0;
    const int result =
        codepage == 0
            ? yarrel_utf8_string_size_from_utf16(source.data(), source.size(), &size, nullptr)
            : yarrel_byte_stream_size_from_utf16(source.data(), source.size(), codepage, &size,
                                                 nullptr);
    EXPECT_EQ(result, 1);
    // The same filler check as in the other direction, with 0xAA for bytes.
    bytes out(size, 0xAA);
    if (size == 0) return out;
    // Mind the argument order: here the codepage comes before the source, while the copy from a
    // byte stream to UTF-16 takes it after the source.
    EXPECT_EQ(codepage == 0
                  ? yarrel_utf8_string_copy_from_utf16(out.data(), size, source.data(),
                                                       source.size(), nullptr)
                  : yarrel_byte_stream_copy_from_utf16(out.data(), size, codepage, source.data(),
                                                       source.size(), nullptr),
              1);
    return out;
}

// The conversion from a codepage adds a terminator when the source has none and does not double
// one that is there, so three bytes without a terminator and four bytes with one both give four
// characters.
TEST(YarrelString, ByteStreamsAlwaysBecomeTerminatedUtf16) {
    // The length is passed explicitly, because construction from the pointer alone would stop at
    // the terminator and leave it out.
    const wide_string abc(WIDE("abc\0"), 4);
    EXPECT_EQ(to_utf16({0x61, 0x62, 0x63}, 1252), abc);
    EXPECT_EQ(to_utf16({0x61, 0x62, 0x63, 0x00}, 1252), abc);
    EXPECT_EQ(to_utf16({0x80, 0xE9, 0x00}, 1252), terminated(WIDE("\u20AC\u00E9")));
    // Four bytes become three characters and the added terminator: 81 40 is a pair, while B1 and
    // 41 each stand alone.
    EXPECT_EQ(to_utf16({0x81, 0x40, 0xB1, 0x41}, 932), terminated(WIDE("\u3000\uFF71A")));
    // A lead byte at the end, or before the terminator, stands alone.
    EXPECT_EQ(to_utf16({0x61, 0x81}, 932), terminated(WIDE("a\uFFFD")));
    // The zero is not taken as the trail byte of 81. It is left to end the string, so the result
    // equals that of the stream without it.
    EXPECT_EQ(to_utf16({0x61, 0x81, 0x00}, 932), terminated(WIDE("a\uFFFD")));
    // An empty stream is the exception to the added terminator: its size is zero and the result is
    // empty.
    EXPECT_EQ(to_utf16({}, 1252), WIDE(""));
}

// UTF-8 is treated differently from codepage streams: a terminator appears in the result if the
// source size counted one, and otherwise the result has none.
TEST(YarrelString, Utf8ConvertsWhatTheSizeIncludesAndAddsNothing) {
    EXPECT_EQ(to_utf16({0x61, 0x62, 0x63, 0x00}, 0), wide_string(WIDE("abc\0"), 4));
    EXPECT_EQ(to_utf16({0x61, 0x62, 0x63}, 0), WIDE("abc"));
    EXPECT_EQ(to_utf16({0xC3, 0xA9, 0x00}, 0), terminated(WIDE("\u00E9")));
    // Four UTF-8 bytes become a surrogate pair, so the size must count two UTF-16 units for this
    // one character, plus one for the terminator.
    EXPECT_EQ(to_utf16({0xF0, 0x9F, 0x98, 0x80, 0x00}, 0), terminated(WIDE("\U0001F600")));
    EXPECT_EQ(to_utf16({}, 0), WIDE(""));

    // One character of each UTF-8 length: 1, 2, 3 and 4 bytes and the terminator make 11 bytes out
    // of 6 UTF-16 units.
    EXPECT_EQ(from_utf16(terminated(WIDE("a\u00E9\u20AC\U0001F600")), 0),
              (bytes{0x61, 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80, 0x00}));
    EXPECT_EQ(from_utf16(WIDE("ab"), 0), (bytes{0x61, 0x62}));
    EXPECT_EQ(from_utf16(WIDE(""), 0), bytes{});
    // A lone high surrogate before the terminator leaves the terminator in place.
    EXPECT_EQ(from_utf16(terminated(WIDE("\xD800")), 0), (bytes{0xEF, 0xBF, 0xBD, 0x00}));
}

TEST(YarrelString, ByteStreamsFromUtf16SubstituteWhatTheCodepageLacks) {
    // The euro sign has the code 0x80 in 1252. U+0100 has none and becomes 0x1A, and the
    // conversion as a whole still succeeds.
    EXPECT_EQ(from_utf16(terminated(WIDE("\u20AC\u0100")), 1252), (bytes{0x80, 0x1A, 0x00}));
    // The surrogate pair is read as one character and so leaves a single 0x1A, not two. Six UTF-16
    // units become 2 + 1 + 1 + 1 + 1 = 6 bytes.
    EXPECT_EQ(from_utf16(terminated(WIDE("\u3000A\uFF71\U0001F600")), 932),
              (bytes{0x81, 0x40, 0x41, 0xB1, 0x1A, 0x00}));
    EXPECT_EQ(from_utf16(terminated(WIDE("\u0E01")), 28601), (bytes{0xA1, 0x00}));
    // In this direction no terminator is added for codepages either: two characters in, two bytes
    // out.
    EXPECT_EQ(from_utf16(WIDE("ab"), 20127), (bytes{0x61, 0x62}));
    EXPECT_EQ(from_utf16(WIDE(""), 20127), bytes{});
}

TEST(YarrelString, WithIndexCopiesContinueAtTheIndex) {
    kovra_wide_char_t wide[6] = {WIDE('x'), WIDE('x'), 0, 0, 0, 0};
    // The two characters already in the buffer must be kept, and writing starts behind them.
    size_t index = 2;
    const uint8_t stream[] = {0x61, 0x62};
    EXPECT_EQ(yarrel_utf16_string_with_index_copy_from_byte_stream(wide, 6, &index, stream, 2, 1252,
                                                                   nullptr),
              1);
    // The index moves from 2 to 5: two characters and the terminator that the source did not have.
    // The terminator counts as written.
    EXPECT_EQ(index, 5u);
    EXPECT_EQ(wide_string(wide, 5), wide_string(WIDE("xxab\0"), 5));

    const uint8_t utf8[] = {0xC3, 0xA9};
    // The index is carried over, so one free place is left. It is enough because the UTF-8 copy
    // adds no terminator: C3 A9 becomes one unit and the buffer is full at 6.
    EXPECT_EQ(yarrel_utf16_string_with_index_copy_from_utf8(wide, 6, &index, utf8, 2, nullptr), 1);
    EXPECT_EQ(index, 6u);
    EXPECT_EQ(wide[5], WIDE('\u00E9'));

    uint8_t narrow[4] = {0x7A, 0, 0, 0};
    index = 1;
    EXPECT_EQ(yarrel_utf8_string_with_index_copy_from_utf16(narrow, 4, &index, WIDE("\u00E9"), 1,
                                                            nullptr),
              1);
    // One UTF-16 unit takes two UTF-8 bytes, which moves the index from 1 to 3.
    EXPECT_EQ(index, 3u);
    EXPECT_EQ(bytes(narrow, narrow + 3), (bytes{0x7A, 0xC3, 0xA9}));
}

// Each layer that sees a failure below it adds its own line, so the expected text shows the path
// of the call: the character function first, then the string function that works at an index, then
// the plain copy. Size functions have no middle layer and give two lines.
TEST(YarrelString, FailedStepsAddTheirMessages) {
    // E2 announces a sequence of three bytes, but the stream ends after the second. The leading
    // 0x61 makes sure that the failure comes after a successful step.
    const uint8_t broken_utf8[] = {0x61, 0xE2, 0x82};
    const uint8_t abc[] = {0x61, 0x62, 0x63};
    // In 932, 81 is a lead byte. Unlike the cut-off UTF-8 sequence it is not an error but decodes
    // to U+FFFD, so this stream can fail only for lack of room.
    const uint8_t lead_at_end[] = {0x61, 0x81};
    kovra_wide_char_t wide[8] = {};
    uint8_t narrow[8] = {};
    size_t size = 0;
    const struct {
        std::function<int(tesk_error **)> call;
        int32_t domain;
        int32_t code;
        std::string backtrace;
    } cases[] = {
        {[&](tesk_error **e) {
             return yarrel_utf16_string_size_from_utf8(broken_utf8, 3, &size, e);
         },
         'a', 5,
         "yarrel_unicode_character_copy_from_utf8: missing UTF-8 character bytes.\n"
         "yarrel_utf16_string_size_from_utf8: unable to copy Unicode character from UTF-8."},
        {[&](tesk_error **e) {
             return yarrel_utf16_string_copy_from_utf8(wide, 8, broken_utf8, 3, e);
         },
         'a', 5,
         "yarrel_unicode_character_copy_from_utf8: missing UTF-8 character bytes.\n"
         "yarrel_utf16_string_with_index_copy_from_utf8: unable to copy Unicode character from "
         "UTF-8.\n"
         "yarrel_utf16_string_copy_from_utf8: unable to copy UTF-8 string to UTF-16 string."},
        {[&](tesk_error **e) { return yarrel_utf16_string_copy_from_utf8(wide, 2, abc, 3, e); },
         'a', 5,
         "yarrel_unicode_character_copy_to_utf16: UTF-16 string too small.\n"
         "yarrel_utf16_string_with_index_copy_from_utf8: unable to copy Unicode character to "
         "UTF-16.\n"
         "yarrel_utf16_string_copy_from_utf8: unable to copy UTF-8 string to UTF-16 string."},
        {[&](tesk_error **e) {
             // The size of 2 ends the string right after the high surrogate, which is an error.
             // With one more unit behind it, even a terminator, the surrogate would become U+FFFD
             // instead.
             return yarrel_utf8_string_size_from_utf16(WIDE("a\xD800"), 2, &size, e);
         },
         'a', 8,
         "yarrel_unicode_character_copy_from_utf16: missing surrogate UTF-16 character bytes.\n"
         "yarrel_utf8_string_size_from_utf16: unable to copy Unicode character from UTF-16."},
        {[&](tesk_error **e) {
             // The first character takes one of the two bytes, and U+00E9 needs two, so one is
             // missing.
             return yarrel_utf8_string_copy_from_utf16(narrow, 2, WIDE("a\u00E9"), 2, e);
         },
         'a', 5,
         "yarrel_unicode_character_copy_to_utf8: UTF-8 string too small.\n"
         "yarrel_utf8_string_with_index_copy_from_utf16: unable to copy Unicode character to "
         "UTF-8.\n"
         "yarrel_utf8_string_copy_from_utf16: unable to copy UTF-16 string to UTF-8 string."},
        {[&](tesk_error **e) {
             // The unsupported codepage is noticed at the first character, when its size is asked
             // for, so the string function's line comes second.
             return yarrel_byte_stream_size_from_utf16(WIDE("a"), 1, 28602, &size, e);
         },
         'a', 8,
         "yarrel_unicode_character_size_to_byte_stream: unsupported codepage: 28602.\n"
         "yarrel_byte_stream_size_from_utf16: unable to unable to determine size of Unicode "
         "character in byte stream."},
        {[&](tesk_error **e) {
             // The copy to a byte stream reads characters itself, with no function at an index in
             // between, so this backtrace has two lines where the UTF-8 copy would have three.
             return yarrel_byte_stream_copy_from_utf16(narrow, 8, 1252, WIDE("a\xD800"), 2, e);
         },
         'a', 8,
         "yarrel_unicode_character_copy_from_utf16: missing surrogate UTF-16 character bytes.\n"
         "yarrel_byte_stream_copy_from_utf16: unable to copy Unicode character from UTF-16 "
         "string."},
        {[&](tesk_error **e) {
             // U+3000 needs two bytes in 932 and there is room for one. The third line comes from
             // the codepage's own function below the general one.
             return yarrel_byte_stream_copy_from_utf16(narrow, 1, 932, WIDE("\u3000"), 1, e);
         },
         'a', 5,
         "yarrel_codepage_windows_932_copy_to_byte_stream: byte stream too small.\n"
         "yarrel_unicode_character_copy_to_byte_stream: unable to copy Unicode character to "
         "byte stream.\n"
         "yarrel_byte_stream_copy_from_utf16: unable to copy Unicode character to byte stream."},
        {[&](tesk_error **e) {
             return yarrel_utf16_string_size_from_byte_stream(abc, 3, 28602, &size, e);
         },
         'a', 8,
         "yarrel_unicode_character_copy_from_byte_stream: unsupported codepage: 28602.\n"
         "yarrel_utf16_string_size_from_byte_stream: unable to copy Unicode character from byte "
         "stream."},
        {[&](tesk_error **e) {
             // Two of the three letters fit, and the third fails in the character function before
             // the terminator is considered.
             return yarrel_utf16_string_copy_from_byte_stream(wide, 2, abc, 3, 1252, e);
         },
         'a', 5,
         "yarrel_unicode_character_copy_to_utf16: UTF-16 string too small.\n"
         "yarrel_utf16_string_with_index_copy_from_byte_stream: unable to copy Unicode character "
         "to UTF-16.\n"
         "yarrel_utf16_string_copy_from_byte_stream: unable to copy byte stream to UTF-16 "
         "string."},
        // Room for the characters but not for the terminator that the copy adds.
        {[&](tesk_error **e) {
             // The letter and the U+FFFD for the lone lead byte fill both places, so the
             // terminator would be the third. It is written by the string function itself, which
             // is why no line of a character function comes first.
             return yarrel_utf16_string_copy_from_byte_stream(wide, 2, lead_at_end, 2, 932, e);
         },
         'a', 5,
         "yarrel_utf16_string_with_index_copy_from_byte_stream: UTF-16 string too small.\n"
         "yarrel_utf16_string_copy_from_byte_stream: unable to copy byte stream to UTF-16 "
         "string."},
    };
    for (const auto &test : cases) {
        scoped_error error;
        // Set anew for each case, to a value that no conversion here would produce, so that a
        // write to it shows.
        size = 99;
        EXPECT_EQ(test.call(&error), -1) << test.backtrace;
        // Stops the test before the checks below read through a null error.
        ASSERT_NE(error.get(), nullptr) << test.backtrace;
        EXPECT_EQ(error.get()->domain, test.domain) << test.backtrace;
        EXPECT_EQ(error.get()->code, test.code) << test.backtrace;
        EXPECT_EQ(error_backtrace(error.get()), test.backtrace);
        // This says something about the cases that call a size function: they must add up in a
        // local value and store it on success. The copy cases never receive the variable.
        EXPECT_EQ(size, 99u) << "a failed size function leaves its out-parameter alone";
    }
}

// The calls pass several bad arguments together and expect a complaint about the first in
// parameter order. Reordering the checks in the library would change a message and fail here.
TEST(YarrelString, ArgumentChecksComeFirstInParameterOrder) {
    const uint8_t narrow_source[] = {0x61};
    uint8_t narrow[2] = {};
    kovra_wide_char_t wide[2] = {};
    size_t size = 0;
    size_t index = 0;
    // One above the limit. The sources hold one character or none, so the size has to be refused
    // before anything is read.
    const size_t too_large = YARREL_MAXIMUM_SIZE + 1;
    const struct {
        std::function<int(tesk_error **)> call;
        int32_t code;
        std::string message;
    } cases[] = {
        {[&](tesk_error **e) {
             // All three arguments are bad and the null string wins. The next two cases repair the
             // string and then its size, until the missing output is what remains.
             return yarrel_utf8_string_size_from_utf16(nullptr, too_large, nullptr, e);
         },
         1, "yarrel_utf8_string_size_from_utf16: invalid UTF-16 string."},
        {[&](tesk_error **e) {
             return yarrel_utf8_string_size_from_utf16(WIDE("a"), too_large, nullptr, e);
         },
         4,
         "yarrel_utf8_string_size_from_utf16: invalid UTF-16 string size value exceeds maximum."},
        {[&](tesk_error **e) {
             return yarrel_utf8_string_size_from_utf16(WIDE("a"), 1, nullptr, e);
         },
         1, "yarrel_utf8_string_size_from_utf16: invalid UTF-8 string size."},
        {[&](tesk_error **e) {
             // This function has five arguments to check, so the same ladder takes five cases:
             // target, target size, index, source and source size.
             return yarrel_utf8_string_with_index_copy_from_utf16(nullptr, too_large, nullptr,
                                                                  nullptr, too_large, e);
         },
         1, "yarrel_utf8_string_with_index_copy_from_utf16: invalid UTF-8 string."},
        {[&](tesk_error **e) {
             return yarrel_utf8_string_with_index_copy_from_utf16(narrow, too_large, nullptr,
                                                                  nullptr, too_large, e);
         },
         4,
         "yarrel_utf8_string_with_index_copy_from_utf16: invalid UTF-8 string size value exceeds "
         "maximum."},
        {[&](tesk_error **e) {
             // The source is still null and its size still too large, so this also shows that the
             // index is checked before either of them.
             return yarrel_utf8_string_with_index_copy_from_utf16(narrow, 2, nullptr, nullptr,
                                                                  too_large, e);
         },
         1, "yarrel_utf8_string_with_index_copy_from_utf16: invalid UTF-8 string index."},
        {[&](tesk_error **e) {
             return yarrel_utf8_string_with_index_copy_from_utf16(narrow, 2, &index, nullptr,
                                                                  too_large, e);
         },
         1, "yarrel_utf8_string_with_index_copy_from_utf16: invalid UTF-16 string."},
        {[&](tesk_error **e) {
             return yarrel_utf8_string_with_index_copy_from_utf16(narrow, 2, &index, WIDE("a"),
                                                                  too_large, e);
         },
         4,
         "yarrel_utf8_string_with_index_copy_from_utf16: invalid UTF-16 string size value "
         "exceeds maximum."},
        {[&](tesk_error **e) { return yarrel_utf16_string_size_from_utf8(nullptr, 1, &size, e); },
         1, "yarrel_utf16_string_size_from_utf8: invalid UTF-8 string."},
        {[&](tesk_error **e) {
             return yarrel_utf16_string_size_from_utf8(narrow_source, 1, nullptr, e);
         },
         1, "yarrel_utf16_string_size_from_utf8: invalid UTF-16 string size."},
        {[&](tesk_error **e) {
             return yarrel_utf16_string_with_index_copy_from_utf8(wide, 2, nullptr, narrow_source,
                                                                  1, e);
         },
         1, "yarrel_utf16_string_with_index_copy_from_utf8: invalid UTF-16 string index."},
        {[&](tesk_error **e) {
             // The codepage 1252 is a supported one in these cases, so it cannot be the cause of a
             // refusal.
             return yarrel_utf16_string_size_from_byte_stream(nullptr, 1, 1252, &size, e);
         },
         1, "yarrel_utf16_string_size_from_byte_stream: invalid byte stream."},
        {[&](tesk_error **e) {
             return yarrel_utf16_string_size_from_byte_stream(narrow_source, too_large, 1252, &size,
                                                              e);
         },
         4,
         "yarrel_utf16_string_size_from_byte_stream: invalid byte stream size value exceeds "
         "maximum."},
        {[&](tesk_error **e) {
             return yarrel_utf16_string_size_from_byte_stream(narrow_source, 1, 1252, nullptr, e);
         },
         1, "yarrel_utf16_string_size_from_byte_stream: invalid UTF-16 string size."},
        {[&](tesk_error **e) {
             // Target and index are valid, so the check gets as far as the source.
             return yarrel_utf16_string_with_index_copy_from_byte_stream(wide, 2, &index, nullptr,
                                                                         1, 1252, e);
         },
         1, "yarrel_utf16_string_with_index_copy_from_byte_stream: invalid byte stream."},
        {[&](tesk_error **e) {
             return yarrel_byte_stream_size_from_utf16(WIDE("a"), 1, 1252, nullptr, e);
         },
         1, "yarrel_byte_stream_size_from_utf16: invalid byte stream size."},
        {[&](tesk_error **e) {
             return yarrel_byte_stream_copy_from_utf16(nullptr, 1, 1252, WIDE("a"), 1, e);
         },
         1, "yarrel_byte_stream_copy_from_utf16: invalid byte stream."},
        {[&](tesk_error **e) {
             return yarrel_byte_stream_copy_from_utf16(narrow, too_large, 1252, WIDE("a"), 1, e);
         },
         4, "yarrel_byte_stream_copy_from_utf16: invalid byte stream size value exceeds maximum."},
        {[&](tesk_error **e) {
             // The target is checked before the source: the two cases above fail on the target
             // although their source is valid, and this one needs a valid target to get here.
             return yarrel_byte_stream_copy_from_utf16(narrow, 2, 1252, nullptr, 1, e);
         },
         1, "yarrel_byte_stream_copy_from_utf16: invalid UTF-16 string."},
    };
    for (const auto &test : cases) {
        scoped_error error;
        EXPECT_EQ(test.call(&error), -1) << test.message;
        ASSERT_NE(error.get(), nullptr) << test.message;
        EXPECT_EQ(error.get()->domain, 'a');
        EXPECT_EQ(error.get()->code, test.code) << test.message;
        // An argument check fails before any inner call is made, so its message is the first one
        // in the error.
        EXPECT_EQ(error_message(error.get(), 0), test.message);
    }
}

// Failed conversions build backtraces of three messages; an allocation that
// fails on the way leaves an incomplete but clean error.
TEST(YarrelString, AllocationFailuresWhileReportingLeaveNoLeak) {
    // The callback returns true if the conversion failed and its backtrace holds the three
    // messages in full. A run in which a message was lost to a failed allocation returns false.
    // The error belongs to the callback, so each run starts with a fresh one.
    const int allocations = for_each_allocation_failure([] {
        const uint8_t broken_utf8[] = {0x61, 0xE2, 0x82};
        // Four units are more than the one letter before the broken sequence needs, so the failure
        // comes from the source and not from a lack of room.
        kovra_wide_char_t wide[4] = {};
        scoped_error error;
        const int result = yarrel_utf16_string_copy_from_utf8(wide, 4, broken_utf8, 3, &error);
        return result == -1 && error_backtrace(error.get()) ==
                                   "yarrel_unicode_character_copy_from_utf8: missing UTF-8 "
                                   "character bytes.\n"
                                   "yarrel_utf16_string_with_index_copy_from_utf8: unable to copy "
                                   "Unicode character from UTF-8.\n"
                                   "yarrel_utf16_string_copy_from_utf8: unable to copy UTF-8 "
                                   "string to UTF-16 string.";
    });
    // Guards against an empty test: reporting the error must have allocated something, or no
    // failure was tried.
    EXPECT_GT(allocations, 0);
}

} // namespace
