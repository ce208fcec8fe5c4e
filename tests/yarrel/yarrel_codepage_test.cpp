// SPDX-License-Identifier: MIT
// Codepage byte streams: the rules of each kind of codepage, the refusals, a
// round trip over every code of every codepage, and the tables against entries
// taken straight from the codecs that they were generated from.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "helpers/error_text.h"
#include "yarrel/yarrel_codepage_windows_932.h"
#include "yarrel/yarrel_codepage_windows_936.h"
#include "yarrel/yarrel_codepage_windows_949.h"
#include "yarrel/yarrel_codepage_windows_950.h"
#include "yarrel/yarrel_unicode_character.h"

namespace {

// One expectation for decoding: the first length entries of bytes must decode to character and be
// consumed in full. The included sample tables are built from this struct and the two below it, so
// the include has to stay after all three definitions.
struct codepage_decode_sample {
    int32_t codepage;
    size_t length;
    uint8_t bytes[2];
    uint32_t character;
};

// One expectation for encoding. It is kept apart from the decode samples because the mapping is
// not one to one: where several sequences decode to the same character, a row here pins the one
// that the encoder must choose.
struct codepage_encode_sample {
    int32_t codepage;
    uint32_t character;
    size_t length;
    uint8_t bytes[2];
};

// The number of sequences that must decode in full to something other than U+FFFD. The round trip
// test counts one-byte and two-byte sequences together and compares the sum with this value.
struct codepage_count {
    int32_t codepage;
    size_t number_of_sequences;
};

#include "codepage_samples.inc"

// The round trip test walks this list and codepage_counts by the same index, so a codepage added
// here needs its count at the same position. The list skips 28602, which the refusal test expects
// to be rejected.
constexpr int32_t supported_codepages[] = {
    874,   932,   936,   949,   950,   1250,  1251,  1252,  1253,  1254,  1255,
    1256,  1257,  1258,  20127, 20866, 21866, 28591, 28592, 28593, 28594, 28595,
    28596, 28597, 28598, 28599, 28600, 28601, 28603, 28604, 28605, 28606,
};

// Tells the round trip test whether to try pairs of bytes as well as single ones. A two-byte
// codepage left out here would have its pairs skipped and fail on the count of defined sequences.
bool is_double_byte(int32_t codepage) {
    return codepage == 932 || codepage == 936 || codepage == 949 || codepage == 950;
}

// Gathers what one decoding call reports. The index starts at zero, so after the call it equals
// the number of bytes consumed.
struct decoded {
    int result;
    uint32_t character;
    size_t index;
};

// Decodes one character from the start of bytes and leaves the judgement of the result to the
// caller. The vector must not be empty, since its data pointer may then be null, which the library
// refuses as an invalid byte stream.
decoded decode(int32_t codepage, const std::vector<uint8_t> &bytes) {
    decoded out{0, 0, 0};
    out.result = yarrel_unicode_character_copy_from_byte_stream(
        &out.character, bytes.data(), bytes.size(), &out.index, codepage, nullptr);
    return out;
}

// Encodes one character and checks on the way that the size function and the copy function agree.
// Two bytes are room enough, because no supported codepage uses longer sequences.
std::vector<uint8_t> encode(int32_t codepage, uint32_t character) {
    uint8_t bytes[2] = {};
    size_t index = 0;
    EXPECT_EQ(yarrel_unicode_character_copy_to_byte_stream(character, bytes, 2, &index, codepage,
                                                           nullptr),
              1);
    size_t size = 0;
    EXPECT_EQ(yarrel_unicode_character_size_to_byte_stream(character, codepage, &size, nullptr), 1);
    // Both values started at zero, so they must match: U+3000 in 932 gives 2 for each, and a
    // substituted character gives 1 for each.
    EXPECT_EQ(size, index) << codepage << " " << std::hex << character;
    return {bytes, bytes + index};
}

// A code without a character is not an error: the call still returns 1 and yields U+FFFD. The rows
// therefore differ in how much is consumed. In 1252 the bytes E9 80 use up one byte and leave 80
// for the next call, while in 932 the invalid lead 80 takes the following 40 with it.
TEST(YarrelCodepage, DecodesByTheRulesOfEachCodepage) {
    const struct {
        int32_t codepage;
        std::vector<uint8_t> bytes;
        uint32_t character;
        // How far the index must move. A caller that loops over a stream depends on it, because
        // too small a step would decode a trail byte as a character of its own and too large a
        // step would swallow a terminator.
        size_t consumed;
    } cases[] = {
        {1252, {0x41}, 0x41, 1},
        {1252, {0x80}, 0x20AC, 1},
        {1252, {0x81}, 0xFFFD, 1},
        {1252, {0xE9, 0x80}, 0xE9, 1},
        {20127, {0x7F}, 0x7F, 1},
        {20127, {0xE9}, 0xFFFD, 1},
        {28591, {0x80}, 0x80, 1},
        {28591, {0xFF}, 0xFF, 1},
        {28592, {0x85}, 0x85, 1},
        {28592, {0xA1}, 0x0104, 1},
        {28601, {0xA0}, 0xA0, 1},
        {28601, {0xA1}, 0x0E01, 1},
        {28601, {0xDA}, 0x0E3A, 1},
        {28601, {0xDB}, 0xFFFD, 1},
        {28601, {0xDF}, 0x0E3F, 1},
        {28601, {0xFB}, 0x0E5B, 1},
        {28601, {0xFC}, 0xFFFD, 1},
        {20866, {0xC1}, 0x0430, 1},
        {932, {0x81, 0x40}, 0x3000, 2},
        {932, {0xB1}, 0xFF71, 1},
        {932, {0xA1}, 0xFF61, 1},
        {932, {0xDF}, 0xFF9F, 1},
        {932, {0x41, 0x81}, 0x41, 1},
        {932, {0x81}, 0xFFFD, 1}, // a lead byte at the end of the stream
        {932, {0x80, 0x40}, 0xFFFD, 2},
        {932, {0xA0, 0x40}, 0xFFFD, 2},
        {932, {0xFD, 0x40}, 0xFFFD, 2},
        {932, {0x81, 0x20}, 0xFFFD, 2}, // a trail byte outside the range is consumed
        {932, {0x81, 0x00}, 0xFFFD, 1}, // but a terminator never is
        {936, {0x80}, 0x20AC, 1},
        {936, {0x81, 0x40}, 0x4E02, 2},
        {936, {0xFF, 0x40}, 0xFFFD, 2},
        {936, {0xFE}, 0xFFFD, 1},
        {949, {0xB0, 0xA1}, 0xAC00, 2},
        {949, {0x80, 0x41}, 0xFFFD, 2},
        {950, {0xA4, 0x40}, 0x4E00, 2},
        {950, {0xA1, 0x7F}, 0xFFFD, 2},
        {950, {0xC6, 0xA1}, 0xFFFD, 2}, // reserved for user-defined characters
        {950, {0xC8, 0xFE}, 0xFFFD, 2},
    };
    for (const auto &test : cases) {
        const decoded out = decode(test.codepage, test.bytes);
        EXPECT_EQ(out.result, 1);
        // The codepage is streamed before std::hex so that it prints in decimal, and the byte is
        // widened to int because a uint8_t would print as a character.
        EXPECT_EQ(out.character, test.character)
            << test.codepage << " " << std::hex << int{test.bytes[0]};
        EXPECT_EQ(out.index, test.consumed)
            << test.codepage << " " << std::hex << int{test.bytes[0]};
    }
}

// A character that the codepage lacks is written as the single byte 0x1A and still counts as
// success. U+FFFD is such a character in 1252, so the undefined byte 0x81 decodes to U+FFFD and
// would come back as 0x1A, not as 0x81. In 28601, U+0E3B falls into the gap between U+0E3A and
// U+0E3F and is substituted too.
TEST(YarrelCodepage, EncodesOrSubstitutes) {
    const struct {
        int32_t codepage;
        uint32_t character;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {1252, 0x41, {0x41}},        {1252, 0x20AC, {0x80}},      {1252, 0x0100, {0x1A}},
        {1252, 0xFFFD, {0x1A}},      {1252, 0x1F600, {0x1A}},     {20127, 0x00E9, {0x1A}},
        {28591, 0x00FF, {0xFF}},     {28591, 0x0100, {0x1A}},     {28601, 0x00A0, {0xA0}},
        {28601, 0x0E01, {0xA1}},     {28601, 0x0E3B, {0x1A}},     {28601, 0x00A1, {0x1A}},
        {28601, 0x0E5B, {0xFB}},     {932, 0x3000, {0x81, 0x40}}, {932, 0xFF71, {0xB1}},
        {932, 0x0080, {0x1A}}, // 0x80 is a lead byte, not a character
        {932, 0x1F600, {0x1A}},      {936, 0x20AC, {0x80}},       {936, 0x4E02, {0x81, 0x40}},
        {949, 0xAC00, {0xB0, 0xA1}}, {950, 0x4E00, {0xA4, 0x40}}, {950, 0x00E9, {0x1A}},
        {950, 0x3041, {0x1A}}, // hiragana have no code in 950
    };
    for (const auto &test : cases) {
        // Comparing whole vectors checks the length along with the bytes, so a two-byte answer
        // where one byte is expected fails as well.
        EXPECT_EQ(encode(test.codepage, test.character), test.bytes)
            << test.codepage << " " << std::hex << test.character;
    }
}

TEST(YarrelCodepage, RefusesUnsupportedCodepages) {
    // The values include the gap at 28602, the number just past the end of the supported range,
    // zero and a negative number. 65001, the UTF-8 codepage, is refused too: UTF-8 has conversion
    // functions of its own.
    for (const int32_t codepage : {28602, 0, 1, 437, 65001, 28607, -1}) {
        const std::string number = std::to_string(codepage);
        uint32_t character = 0;
        size_t index = 0;
        size_t size = 0;
        // The input is valid in itself, with a plain 0x41 and room for it, so that the codepage is
        // the one thing the call can object to.
        uint8_t bytes[2] = {0x41, 0};
        scoped_error error;
        EXPECT_EQ(yarrel_unicode_character_copy_from_byte_stream(&character, bytes, 2, &index,
                                                                 codepage, &error),
                  -1);
        EXPECT_EQ(error.get()->domain, 'a');
        // Code 8 marks an unsupported codepage here. The other tests in this file expect 1 for a
        // null pointer, 4 for an excessive size and 5 for a stream that is too small.
        EXPECT_EQ(error.get()->code, 8);
        EXPECT_EQ(error_backtrace(error.get()),
                  "yarrel_unicode_character_copy_from_byte_stream: unsupported codepage: " +
                      number + ".");
        // The error is freed between calls so that the next backtrace holds the messages of its
        // own call alone and can be compared as a whole string.
        tesk_error_free(&error.error);
        EXPECT_EQ(
            yarrel_unicode_character_copy_to_byte_stream(0x41, bytes, 2, &index, codepage, &error),
            -1);
        EXPECT_EQ(error_backtrace(error.get()),
                  "yarrel_unicode_character_copy_to_byte_stream: unsupported codepage: " + number +
                      ".");
        tesk_error_free(&error.error);
        EXPECT_EQ(yarrel_unicode_character_size_to_byte_stream(0x41, codepage, &size, &error), -1);
        EXPECT_EQ(error_backtrace(error.get()),
                  "yarrel_unicode_character_size_to_byte_stream: unsupported codepage: " + number +
                      ".");
        // The three refusals must not have moved the index or added to the size.
        EXPECT_EQ(index, 0u);
        EXPECT_EQ(size, 0u);
    }
}

TEST(YarrelCodepage, NeedsRoomAndReportsThroughTheCodepageFunction) {
    uint8_t bytes[2] = {0xAA, 0xAA};
    // Starting at index 1 of 2 leaves one free byte, one short of the two that U+3000 needs in 932
    // (81 40).
    size_t index = 1;
    scoped_error error;
    EXPECT_EQ(yarrel_unicode_character_copy_to_byte_stream(0x3000, bytes, 2, &index, 932, &error),
              -1);
    EXPECT_EQ(error.get()->domain, 'a');
    EXPECT_EQ(error.get()->code, 5);
    // Backtraces list the innermost message first. In a two-byte codepage the codepage's own
    // function notices the lack of room, and the general function adds a second line.
    EXPECT_EQ(error_backtrace(error.get()),
              "yarrel_codepage_windows_932_copy_to_byte_stream: byte stream too small.\n"
              "yarrel_unicode_character_copy_to_byte_stream: unable to copy Unicode character to "
              "byte stream.");
    // The filler 0xAA must survive: the lead byte may not be written when the trail byte has no
    // room, and the index may not move either.
    EXPECT_EQ(bytes[1], 0xAA);
    EXPECT_EQ(index, 1u);
    tesk_error_free(&error.error);

    // A single byte still fits.
    EXPECT_EQ(yarrel_unicode_character_copy_to_byte_stream(0xFF71, bytes, 2, &index, 932, nullptr),
              1);
    // The half-width character took the last byte, which moves the index to 2. The remaining calls
    // of this test rely on that: with index equal to size, there is nothing left to read and no
    // room to write.
    EXPECT_EQ(bytes[1], 0xB1);

    uint32_t character = 0;
    EXPECT_EQ(
        yarrel_unicode_character_copy_from_byte_stream(&character, bytes, 2, &index, 936, &error),
        -1);
    EXPECT_EQ(error_backtrace(error.get()),
              "yarrel_codepage_windows_936_copy_from_byte_stream: byte stream too small.\n"
              "yarrel_unicode_character_copy_from_byte_stream: unable to copy Unicode character "
              "from byte stream.");
    EXPECT_EQ(error.get()->code, 5);
    tesk_error_free(&error.error);

    // For these single-byte codepages the general function does the bounds check itself, so the
    // backtrace has one line instead of two. The index stays at 2 throughout the loop because each
    // call fails.
    for (const int32_t codepage : {1252, 20127, 28591, 28601}) {
        EXPECT_EQ(
            yarrel_unicode_character_copy_to_byte_stream(0x41, bytes, 2, &index, codepage, &error),
            -1);
        EXPECT_EQ(error_backtrace(error.get()),
                  "yarrel_unicode_character_copy_to_byte_stream: byte stream too small.");
        tesk_error_free(&error.error);
        EXPECT_EQ(yarrel_unicode_character_copy_from_byte_stream(&character, bytes, 2, &index,
                                                                 codepage, &error),
                  -1);
        EXPECT_EQ(error_backtrace(error.get()),
                  "yarrel_unicode_character_copy_from_byte_stream: byte stream too small.");
        tesk_error_free(&error.error);
    }
}

// Several arguments are wrong at once, and the message shows which check comes first. Each
// following call puts one argument right and so reaches the next check.
TEST(YarrelCodepage, ArgumentChecks) {
    uint32_t character = 0;
    uint8_t bytes[2] = {};
    // The smallest size that is over the limit, so the check is tested right at its border.
    const size_t too_large = YARREL_MAXIMUM_SIZE + 1;
    // One single-byte and one two-byte codepage. The messages name the general function for both,
    // which shows that the arguments are checked before 932 is handed to its own functions.
    for (const int32_t codepage : {1252, 932}) {
        // The call is a generic parameter because each lambda passed in has its own type. A new
        // scoped error for each check keeps the messages of one call out of the next.
        const auto check = [](const std::string &expected, int32_t code, auto call) {
            scoped_error error;
            EXPECT_EQ(call(&error), -1) << expected;
            // A fatal assertion leaves this lambda and not the test. It keeps the lines below from
            // reading through a null error, and the remaining checks still run.
            ASSERT_NE(error.get(), nullptr) << expected;
            EXPECT_EQ(error.get()->code, code) << expected;
            EXPECT_EQ(error_backtrace(error.get()), expected);
        };
        const std::string from = "yarrel_unicode_character_copy_from_byte_stream: ";
        const std::string to = "yarrel_unicode_character_copy_to_byte_stream: ";
        check(from + "invalid Unicode character.", 1, [&](tesk_error **e) {
            return yarrel_unicode_character_copy_from_byte_stream(nullptr, nullptr, too_large,
                                                                  nullptr, codepage, e);
        });
        check(from + "invalid byte stream.", 1, [&](tesk_error **e) {
            return yarrel_unicode_character_copy_from_byte_stream(&character, nullptr, too_large,
                                                                  nullptr, codepage, e);
        });
        check(from + "invalid byte stream size value exceeds maximum.", 4, [&](tesk_error **e) {
            return yarrel_unicode_character_copy_from_byte_stream(&character, bytes, too_large,
                                                                  nullptr, codepage, e);
        });
        // The size must now be valid, since the excessive one would be reported before the missing
        // index is looked at.
        check(from + "invalid byte stream index.", 1, [&](tesk_error **e) {
            return yarrel_unicode_character_copy_from_byte_stream(&character, bytes, 2, nullptr,
                                                                  codepage, e);
        });
        check(to + "invalid byte stream.", 1, [&](tesk_error **e) {
            return yarrel_unicode_character_copy_to_byte_stream(0x41, nullptr, too_large, nullptr,
                                                                codepage, e);
        });
        check(to + "invalid byte stream size value exceeds maximum.", 4, [&](tesk_error **e) {
            return yarrel_unicode_character_copy_to_byte_stream(0x41, bytes, too_large, nullptr,
                                                                codepage, e);
        });
        check(to + "invalid byte stream index.", 1, [&](tesk_error **e) {
            return yarrel_unicode_character_copy_to_byte_stream(0x41, bytes, 2, nullptr, codepage,
                                                                e);
        });
        check("yarrel_unicode_character_size_to_byte_stream: invalid byte stream character size.",
              1, [&](tesk_error **e) {
                  return yarrel_unicode_character_size_to_byte_stream(0x41, codepage, nullptr, e);
              });
    }
}

// Calls the functions of the four codepages directly, without the general function in between. 936
// and 949 both write U+3000 as A1 A1, so the bytes alone could not tell these two apart; the
// function names in the error messages do.
TEST(YarrelCodepage, EachTwoByteCodepageHasItsOwnFunctions) {
    const struct {
        int (*size_to)(uint32_t, size_t *, tesk_error **);
        int (*copy_from)(uint32_t *, const uint8_t *, size_t, size_t *, tesk_error **);
        int (*copy_to)(uint32_t, uint8_t *, size_t, size_t *, tesk_error **);
        std::string name;
        uint32_t character;
        std::vector<uint8_t> bytes;
    } codepages[] = {
        {yarrel_codepage_windows_932_unicode_character_size_to_byte_stream,
         yarrel_codepage_windows_932_copy_from_byte_stream,
         yarrel_codepage_windows_932_copy_to_byte_stream,
         "932",
         0x3000,
         {0x81, 0x40}},
        {yarrel_codepage_windows_936_unicode_character_size_to_byte_stream,
         yarrel_codepage_windows_936_copy_from_byte_stream,
         yarrel_codepage_windows_936_copy_to_byte_stream,
         "936",
         0x3000,
         {0xA1, 0xA1}},
        {yarrel_codepage_windows_949_unicode_character_size_to_byte_stream,
         yarrel_codepage_windows_949_copy_from_byte_stream,
         yarrel_codepage_windows_949_copy_to_byte_stream,
         "949",
         0x3000,
         {0xA1, 0xA1}},
        {yarrel_codepage_windows_950_unicode_character_size_to_byte_stream,
         yarrel_codepage_windows_950_copy_from_byte_stream,
         yarrel_codepage_windows_950_copy_to_byte_stream,
         "950",
         0x3000,
         {0xA1, 0x40}},
    };
    for (const auto &codepage : codepages) {
        const std::string prefix = "yarrel_codepage_windows_" + codepage.name + "_";
        uint32_t character = 0;
        size_t index = 0;
        EXPECT_EQ(codepage.copy_from(&character, codepage.bytes.data(), 2, &index, nullptr), 1);
        EXPECT_EQ(character, codepage.character);
        EXPECT_EQ(index, 2u);
        uint8_t bytes[2] = {};
        // Reading left the index at 2, so it has to go back to the start before the same two bytes
        // are written.
        index = 0;
        EXPECT_EQ(codepage.copy_to(codepage.character, bytes, 2, &index, nullptr), 1);
        EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 2), codepage.bytes);
        // The size function adds to the value it is given instead of replacing it, which lets
        // callers sum up a string. From 1, the two bytes of U+3000 give 3, and the single byte of
        // 0x41 then gives 4.
        size_t size = 1;
        EXPECT_EQ(codepage.size_to(codepage.character, &size, nullptr), 1);
        EXPECT_EQ(size, 3u);
        EXPECT_EQ(codepage.size_to(0x41, &size, nullptr), 1);
        EXPECT_EQ(size, 4u);

        scoped_error error;
        EXPECT_EQ(codepage.size_to(0x41, nullptr, &error), -1);
        EXPECT_EQ(error_backtrace(error.get()),
                  prefix + "unicode_character_size_to_byte_stream: invalid byte stream character "
                           "size.");
        tesk_error_free(&error.error);
        // The index is still 2 from the copy above, so the stream counts as exhausted. With no
        // general function around it, the backtrace is a single line.
        EXPECT_EQ(codepage.copy_from(&character, bytes, 2, &index, &error), -1);
        EXPECT_EQ(error_backtrace(error.get()),
                  prefix + "copy_from_byte_stream: byte stream too small.");
        tesk_error_free(&error.error);
        // The index is at the end here too, yet the null stream is what gets reported: arguments
        // are checked before the room is.
        EXPECT_EQ(codepage.copy_to(0x41, nullptr, 2, &index, &error), -1);
        EXPECT_EQ(error_backtrace(error.get()),
                  prefix + "copy_to_byte_stream: invalid byte stream.");
    }
}

// Every byte sequence that a codepage defines decodes to a character that
// encodes to a sequence decoding back to it (several sequences may share one
// character), and each codepage defines as many sequences as its source.
TEST(YarrelCodepage, EveryDefinedSequenceRoundTrips) {
    // Both lists are read with one index, so their lengths must match before the loop starts, or
    // it could read past the end of the shorter one.
    ASSERT_EQ(std::size(codepage_counts), std::size(supported_codepages));
    for (size_t codepage_index = 0; codepage_index < std::size(supported_codepages);
         codepage_index++) {
        const int32_t codepage = supported_codepages[codepage_index];
        ASSERT_EQ(codepage_counts[codepage_index].codepage, codepage);
        std::vector<std::vector<uint8_t>> sequences;
        for (unsigned byte = 0; byte < 0x100; byte++) {
            sequences.push_back({static_cast<uint8_t>(byte)});
            // A single-byte codepage is covered by 256 sequences. The two-byte ones get 256 single
            // bytes plus 256 times 255 pairs, 65536 in all.
            if (!is_double_byte(codepage)) continue;
            // Trail bytes start at 1 because a zero is never consumed as a trail byte, so such a
            // pair could not count as a sequence.
            for (unsigned trail = 1; trail < 0x100; trail++) {
                sequences.push_back({static_cast<uint8_t>(byte), static_cast<uint8_t>(trail)});
            }
        }
        size_t defined = 0;
        for (const auto &sequence : sequences) {
            const decoded out = decode(codepage, sequence);
            ASSERT_EQ(out.result, 1);
            // Keeps sequences that are used up entirely and have a character. In 932 the pair 41
            // 81 stops after one byte and was already counted as 41 alone, and the lone lead byte
            // 81 yields U+FFFD.
            if (out.index != sequence.size() || out.character == 0xFFFD) continue;
            defined++;
            const std::vector<uint8_t> encoded = encode(codepage, out.character);
            const decoded back = decode(codepage, encoded);
            // The character is compared and not the bytes, since the encoder may answer with
            // another sequence for the same character.
            ASSERT_EQ(back.character, out.character)
                << codepage << " " << std::hex << out.character;
            ASSERT_EQ(back.index, encoded.size()) << codepage << " " << std::hex << out.character;
        }
        // The round trip alone would pass if a mapping were missing from the tables, because an
        // undefined sequence is skipped. The count catches that.
        EXPECT_EQ(defined, codepage_counts[codepage_index].number_of_sequences) << codepage;
    }
}

// The round trip shows that the tables are consistent with themselves, but two swapped characters
// would still pass it. These samples compare single entries with values that come from outside the
// library.
TEST(YarrelCodepage, TablesAgreeWithTheirSource) {
    for (const auto &sample : codepage_decode_samples) {
        const decoded out = decode(
            sample.codepage, std::vector<uint8_t>(sample.bytes, sample.bytes + sample.length));
        EXPECT_EQ(out.result, 1);
        // The message prints both bytes even for a one-byte sample, so read it together with the
        // length.
        EXPECT_EQ(out.character, sample.character)
            << sample.codepage << " " << std::hex << int{sample.bytes[0]} << " "
            << int{sample.bytes[1]};
        EXPECT_EQ(out.index, sample.length);
    }
    for (const auto &sample : codepage_encode_samples) {
        // Going through encode also checks the size function for each sample.
        EXPECT_EQ(encode(sample.codepage, sample.character),
                  std::vector<uint8_t>(sample.bytes, sample.bytes + sample.length))
            << sample.codepage << " " << std::hex << sample.character;
    }
}

} // namespace
