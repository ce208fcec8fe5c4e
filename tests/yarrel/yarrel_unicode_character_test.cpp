// SPDX-License-Identifier: MIT
// Unicode characters in UTF-8 and UTF-16: decoding, encoding, sizes, and the
// argument and room checks.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "helpers/error_text.h"
#include "helpers/wide_text.h"
#include "yarrel/yarrel_unicode_character.h"

namespace {

// Carries what one decode call left behind out of the helpers, so a test can check the return
// value, the character, the index and the error text together. The helpers start the three numbers
// at zero and hand the index in as the start position, so after a success it equals the count of
// bytes or units consumed.
struct decoded {
    int result;
    uint32_t character;
    size_t index;
    std::string error;
};

// Decodes from the start of the bytes with a fresh error object. The backtrace is stored as a
// string in the result because the error object is gone once the helper returns.
decoded decode_utf8(const std::vector<uint8_t> &bytes) {
    scoped_error error;
    decoded out{0, 0, 0, {}};
    out.result = yarrel_unicode_character_copy_from_utf8(&out.character, bytes.data(), bytes.size(),
                                                         &out.index, &error);
    out.error = error_backtrace(error.get());
    return out;
}

// The UTF-16 twin of decode_utf8; size and index count 16-bit units here, so a surrogate pair
// moves the index by 2.
decoded decode_utf16(const wide_string &units) {
    scoped_error error;
    decoded out{0, 0, 0, {}};
    out.result = yarrel_unicode_character_copy_from_utf16(&out.character, units.data(),
                                                          units.size(), &out.index, &error);
    out.error = error_backtrace(error.get());
    return out;
}

// Encodes one character and checks on the way that the size function agrees with how far the copy
// function moved the index, for example 3 for 0x20AC. Every test that encodes through this helper
// therefore covers both functions. Four bytes are enough, as no UTF-8 sequence for a character up
// to 0x10FFFF is longer.
std::vector<uint8_t> encode_utf8(uint32_t character) {
    uint8_t bytes[4] = {};
    size_t index = 0;
    EXPECT_EQ(
        yarrel_unicode_character_copy_to_utf8(character, bytes, sizeof(bytes), &index, nullptr), 1);
    size_t size = 0;
    EXPECT_EQ(yarrel_unicode_character_size_to_utf8(character, &size, nullptr), 1);
    EXPECT_EQ(size, index) << std::hex << character;
    // Two pointers cannot form a list of bytes, so the braces pick the range constructor and only
    // the bytes written are returned.
    return {bytes, bytes + index};
}

// Does the same cross-check for UTF-16, where two units hold the longest encoding.
wide_string encode_utf16(uint32_t character) {
    kovra_wide_char_t units[2] = {};
    size_t index = 0;
    EXPECT_EQ(yarrel_unicode_character_copy_to_utf16(character, units, 2, &index, nullptr), 1);
    size_t size = 0;
    EXPECT_EQ(yarrel_unicode_character_size_to_utf16(character, &size, nullptr), 1);
    EXPECT_EQ(size, index) << std::hex << character;
    return {units, units + index};
}

// The cases sit on the edges where the sequence length changes and on both sides of the surrogate
// gap, 0xD7FF and 0xE000. As a worked case, E2 82 AC gives 2 << 12, 2 << 6 and 0x2C, which add up
// to 0x20AC.
TEST(YarrelUtf8, DecodesValidAndOverlongTwoByteSequences) {
    const struct {
        std::vector<uint8_t> bytes;
        uint32_t character;
    } cases[] = {
        {{0x41}, 0x41},
        {{0xC0, 0x80}, 0x0000}, // lead bytes 0xC0 and 0xC1 give their payload bits
        {{0xC1, 0xBF}, 0x007F},
        {{0xC2, 0x80}, 0x0080},
        {{0xDF, 0xBF}, 0x07FF},
        {{0xE0, 0xA0, 0x80}, 0x0800},
        {{0xE2, 0x82, 0xAC}, 0x20AC},
        {{0xED, 0x9F, 0xBF}, 0xD7FF},
        {{0xEE, 0x80, 0x80}, 0xE000},
        {{0xF0, 0x90, 0x80, 0x80}, 0x10000},
        {{0xF0, 0x9F, 0x98, 0x80}, 0x1F600},
        {{0xF4, 0x8F, 0xBF, 0xBF}, 0x10FFFF},
    };
    for (const auto &test : cases) {
        const decoded out = decode_utf8(test.bytes);
        EXPECT_EQ(out.result, 1) << out.error;
        EXPECT_EQ(out.character, test.character);
        EXPECT_EQ(out.index, test.bytes.size());
    }
}

// After some lead bytes the second byte has a narrower range than 0x80 to 0xBF. E0 80 80 and F0 8F
// BF BF would be overlong forms of 0 and 0xFFFF, ED A0 80 would be the surrogate 0xD800, and F4 90
// 80 80 would be 0x110000. The message names the position and value of the first byte that cannot
// stand.
TEST(YarrelUtf8, RefusesInvalidSequencesAtTheFaultyByte) {
    const std::string prefix = "yarrel_unicode_character_copy_from_utf8: ";
    const struct {
        std::vector<uint8_t> bytes;
        // In this table 8 goes with a byte that is not allowed and 5 with input that ends too
        // early.
        int32_t code;
        std::string message;
    } cases[] = {
        {{0xE0, 0x80, 0x80}, 8, "invalid 2nd UTF-8 character byte: 0x80."},
        {{0xED, 0xA0, 0x80}, 8, "invalid 2nd UTF-8 character byte: 0xa0."},
        {{0xF0, 0x8F, 0xBF, 0xBF}, 8, "invalid 2nd UTF-8 character byte: 0x8f."},
        {{0xF4, 0x90, 0x80, 0x80}, 8, "invalid 2nd UTF-8 character byte: 0x90."},
        {{0xC2, 0x41}, 8, "invalid 2nd UTF-8 character byte: 0x41."},
        {{0xE2, 0x82, 0x00}, 8, "invalid 3rd UTF-8 character byte: 0x00."},
        {{0xF0, 0x9F, 0x98, 0xC0}, 8, "invalid 4th UTF-8 character byte: 0xc0."},
        {{0xF5, 0x80, 0x80, 0x80}, 8, "invalid 1st UTF-8 character byte: 0xf5."},
        {{0xF8, 0x80, 0x80, 0x80, 0x80}, 8, "invalid 1st UTF-8 character byte: 0xf8."},
        {{0x80}, 8, "invalid 1st UTF-8 character byte: 0x80."},
        {{0xBF}, 8, "invalid 1st UTF-8 character byte: 0xbf."},
        {{0xE2, 0x82}, 5, "missing UTF-8 character bytes."},
        // The sequence length is checked before the lead byte is refused.
        {{0xF8, 0x80, 0x80, 0x80}, 5, "missing UTF-8 character bytes."},
        {{0xFC, 0x80}, 5, "missing UTF-8 character bytes."},
        {{}, 5, "UTF-8 string too small."},
    };
    for (const auto &test : cases) {
        scoped_error error;
        // A value no case would produce, so a write to the output on failure shows up in the last
        // check of the loop.
        uint32_t character = 0x1234;
        size_t index = 0;
        // data() of an empty vector may be null, which would meet the null string check instead of
        // the size check. The address of a real byte with size 0 makes sure the empty case tests
        // the size.
        const uint8_t storage = 0;
        const uint8_t *bytes = test.bytes.empty() ? &storage : test.bytes.data();
        EXPECT_EQ(yarrel_unicode_character_copy_from_utf8(&character, bytes, test.bytes.size(),
                                                          &index, &error),
                  -1);
        // This must be an ASSERT, since the lines below dereference the error.
        ASSERT_NE(error.get(), nullptr);
        EXPECT_EQ(error.get()->domain, 'a');
        EXPECT_EQ(error.get()->code, test.code);
        EXPECT_EQ(error_backtrace(error.get()), prefix + test.message);
        // A refused sequence moves neither the index nor the character, so a caller still knows
        // where the bad sequence starts.
        EXPECT_EQ(index, 0u);
        EXPECT_EQ(character, 0x1234u);
    }
}

// Encoding does not refuse a number: values above 0x10FFFF come out as EF BF BD, the bytes of
// U+FFFD. Surrogates are written as plain three-byte sequences, although the decoder refuses those
// same bytes.
TEST(YarrelUtf8, EncodesEveryLengthAndReplacesBeyondUnicode) {
    const struct {
        uint32_t character;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {0x0000, {0x00}},
        {0x007F, {0x7F}},
        {0x0080, {0xC2, 0x80}},
        {0x07FF, {0xDF, 0xBF}},
        {0x0800, {0xE0, 0xA0, 0x80}},
        {0xD800, {0xED, 0xA0, 0x80}}, // surrogate code points as they are
        {0xFFFF, {0xEF, 0xBF, 0xBF}},
        {0x10000, {0xF0, 0x90, 0x80, 0x80}},
        {0x10FFFF, {0xF4, 0x8F, 0xBF, 0xBF}},
        {0x110000, {0xEF, 0xBF, 0xBD}},
        {0xFFFFFFFF, {0xEF, 0xBF, 0xBD}},
    };
    for (const auto &test : cases) {
        EXPECT_EQ(encode_utf8(test.character), test.bytes) << std::hex << test.character;
    }
}

// Runs through all 1,112,064 scalar values, and encode_utf8 checks the size function for each one
// as well.
TEST(YarrelUtf8, EveryScalarValueRoundTrips) {
    for (uint32_t character = 0; character <= 0x10FFFF; character++) {
        // Surrogates encode to bytes such as ED A0 80, which decoding refuses, so they cannot make
        // the round trip.
        if (character >= 0xD800 && character <= 0xDFFF) continue;
        const decoded out = decode_utf8(encode_utf8(character));
        // ASSERT ends the test at the first mismatch instead of printing a failure for every later
        // character.
        ASSERT_EQ(out.result, 1) << std::hex << character << " " << out.error;
        ASSERT_EQ(out.character, character);
    }
}

// What counts is the room from the index on, not the whole buffer: 0x1F600 needs four bytes, and a
// size of 4 with index 1 leaves three. The last two cases have the index already at the end.
TEST(YarrelUtf8, EncodingNeedsRoomForTheWholeSequence) {
    const struct {
        uint32_t character;
        size_t size;
        size_t index;
    } cases[] = {
        {0x20AC, 2, 0},
        {0x1F600, 4, 1},
        {0x41, 3, 3},
        {0x41, 0, 0},
    };
    for (const auto &test : cases) {
        // The fill makes a partial write visible. For 0x20AC in two bytes, bytes[0] would hold the
        // lead byte 0xE2 if encoding began before the room check.
        uint8_t bytes[4] = {0xAA, 0xAA, 0xAA, 0xAA};
        size_t index = test.index;
        scoped_error error;
        EXPECT_EQ(
            yarrel_unicode_character_copy_to_utf8(test.character, bytes, test.size, &index, &error),
            -1);
        EXPECT_EQ(error_backtrace(error.get()),
                  "yarrel_unicode_character_copy_to_utf8: UTF-8 string too small.");
        EXPECT_EQ(error.get()->code, 5);
        EXPECT_EQ(index, test.index);
        EXPECT_EQ(bytes[0], 0xAA);
    }
}

// Unlike the UTF-8 decoder, this one turns most bad input into U+FFFD and reports success. A valid
// pair joins as 0x10000 + ((0xD83D - 0xD800) << 10) + (0xDE00 - 0xDC00) = 0x1F600.
TEST(YarrelUtf16, DecodesPairsAndReplacesLoneSurrogates) {
    const struct {
        // The terminator case passes an explicit length of 2, because building the string from the
        // literal alone would stop at the zero unit and drop it.
        wide_string units;
        uint32_t character;
        // A high surrogate takes the unit after it along even when that unit is no low surrogate,
        // so D800 0041 consumes 2 and the letter is lost. A lone low surrogate consumes 1.
        size_t consumed;
    } cases[] = {
        {WIDE("\xD83D\xDE00"), 0x1F600, 2},
        {WIDE("\xDBFF\xDFFF"), 0x10FFFF, 2},
        {WIDE("\xDC00"), 0xFFFD, 1},
        {WIDE("\xDC00\xDC00"), 0xFFFD, 1},
        {WIDE("\xD800\x0041"), 0xFFFD, 2},
        {WIDE("\xD800\xD800"), 0xFFFD, 2},
        // A terminator ends the string: it is never the second unit of a pair.
        {wide_string(WIDE("\xD800\0"), 2), 0xFFFD, 1},
        {WIDE("A"), 0x41, 1},
        {WIDE("\xFFFF"), 0xFFFF, 1},
    };
    for (const auto &test : cases) {
        const decoded out = decode_utf16(test.units);
        EXPECT_EQ(out.result, 1) << out.error;
        EXPECT_EQ(out.character, test.character);
        EXPECT_EQ(out.index, test.consumed);
    }
}

// A high surrogate with nothing after it is an error, not a replacement, and the index stays at 0.
// The previous test shows that a terminator behind the same unit is enough to get U+FFFD instead.
TEST(YarrelUtf16, RefusesAHighSurrogateAsTheLastUnitAndAnIndexAtTheEnd) {
    decoded out = decode_utf16(WIDE("\xD800"));
    EXPECT_EQ(out.result, -1);
    EXPECT_EQ(
        out.error,
        "yarrel_unicode_character_copy_from_utf16: missing surrogate UTF-16 character bytes.");
    EXPECT_EQ(out.index, 0u);

    // With size 0 the starting index 0 is already at the end, so there is no unit to read.
    out = decode_utf16(WIDE(""));
    EXPECT_EQ(out.result, -1);
    EXPECT_EQ(out.error, "yarrel_unicode_character_copy_from_utf16: UTF-16 string too small.");
}

// Here surrogates are replaced with U+FFFD, while the UTF-8 encoder writes them as they are. Pairs
// split the value minus 0x10000 into two ten-bit halves: 0x10FFFF leaves 0xFFFFF, so both halves
// are 0x3FF and the result is DBFF DFFF.
TEST(YarrelUtf16, EncodesPairsAndReplacesSurrogatesAndBeyondUnicode) {
    const struct {
        uint32_t character;
        wide_string units;
    } cases[] = {
        {0x1F600, WIDE("\xD83D\xDE00")},
        {0x10000, WIDE("\xD800\xDC00")},
        {0x10FFFF, WIDE("\xDBFF\xDFFF")},
        {0xD800, WIDE("\xFFFD")},
        {0xDFFF, WIDE("\xFFFD")},
        {0x110000, WIDE("\xFFFD")},
        {0x41, WIDE("A")},
        {0xFFFF, WIDE("\xFFFF")},
    };
    for (const auto &test : cases) {
        EXPECT_EQ(encode_utf16(test.character), test.units) << std::hex << test.character;
    }
    for (uint32_t character = 0; character <= 0x10FFFF; character++) {
        // A surrogate would encode as U+FFFD and come back as that, so it is left out of the round
        // trip.
        if (character >= 0xD800 && character <= 0xDFFF) continue;
        const decoded out = decode_utf16(encode_utf16(character));
        ASSERT_EQ(out.result, 1) << std::hex << character;
        ASSERT_EQ(out.character, character);
    }
}

// The steps share one index. Starting at 1 of 2 units, the pair is refused without touching the
// index or the free unit.
TEST(YarrelUtf16, EncodingAPairNeedsTwoUnits) {
    kovra_wide_char_t units[2] = {0xAAAA, 0xAAAA};
    size_t index = 1;
    scoped_error error;
    EXPECT_EQ(yarrel_unicode_character_copy_to_utf16(0x1F600, units, 2, &index, &error), -1);
    EXPECT_EQ(error_backtrace(error.get()),
              "yarrel_unicode_character_copy_to_utf16: UTF-16 string too small.");
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(units[1], 0xAAAA);
    // This relies on the index still being 1 after the refusal: a single unit fits there and moves
    // it to 2, so the call after it finds no room even for one unit.
    EXPECT_EQ(yarrel_unicode_character_copy_to_utf16(0x41, units, 2, &index, nullptr), 1);
    EXPECT_EQ(index, 2u);
    EXPECT_EQ(yarrel_unicode_character_copy_to_utf16(0x41, units, 2, &index, nullptr), -1);
}

// Each function's cases start with as many bad arguments as possible and repair them one at a time
// from the left. The message then proves which check ran first, since a later check would have
// given another text.
TEST(YarrelUnicodeCharacter, ArgumentChecksComeFirstInParameterOrder) {
    uint32_t character = 0;
    uint8_t bytes[4] = {0x41};
    kovra_wide_char_t units[2] = {WIDE('A')};
    // One above the limit is the smallest size that must be refused; the buffers passed with it
    // are far smaller, so these calls have to fail on the size alone.
    const size_t too_large = YARREL_MAXIMUM_SIZE + 1;
    const std::string utf8_from = "yarrel_unicode_character_copy_from_utf8: ";
    const std::string utf8_to = "yarrel_unicode_character_copy_to_utf8: ";
    const std::string utf16_from = "yarrel_unicode_character_copy_from_utf16: ";
    const std::string utf16_to = "yarrel_unicode_character_copy_to_utf16: ";
    const struct {
        // Wrapping each call in a function of the error slot lets six functions with different
        // parameters share one table and one loop. The lambdas capture locals by reference, which
        // holds because they run inside this test.
        std::function<int(tesk_error **)> call;
        // In this table 1 goes with a null pointer and 4 with a size above the maximum.
        int32_t code;
        std::string message;
    } cases[] = {
        {[](tesk_error **e) { return yarrel_unicode_character_size_to_utf8(0x41, nullptr, e); }, 1,
         "yarrel_unicode_character_size_to_utf8: invalid UTF-8 string size."},
        {[](tesk_error **e) { return yarrel_unicode_character_size_to_utf16(0x41, nullptr, e); }, 1,
         "yarrel_unicode_character_size_to_utf16: invalid UTF-16 string size."},
        {[&](tesk_error **e) {
             return yarrel_unicode_character_copy_from_utf8(nullptr, nullptr, too_large, nullptr,
                                                            e);
         },
         1, utf8_from + "invalid Unicode character."},
        {[&](tesk_error **e) {
             return yarrel_unicode_character_copy_from_utf8(&character, nullptr, too_large, nullptr,
                                                            e);
         },
         1, utf8_from + "invalid UTF-8 string."},
        {[&](tesk_error **e) {
             return yarrel_unicode_character_copy_from_utf8(&character, bytes, too_large, nullptr,
                                                            e);
         },
         4, utf8_from + "invalid UTF-8 string size value exceeds maximum."},
        {[&](tesk_error **e) {
             // One readable byte, 0x41, and a valid size leave the null index as the only thing to
             // refuse.
             return yarrel_unicode_character_copy_from_utf8(&character, bytes, 1, nullptr, e);
         },
         1, utf8_from + "invalid UTF-8 string index."},
        {[&](tesk_error **e) {
             // The character is passed by value when encoding, so the null string is the first
             // argument that can fail.
             return yarrel_unicode_character_copy_to_utf8(0x41, nullptr, too_large, nullptr, e);
         },
         1, utf8_to + "invalid UTF-8 string."},
        {[&](tesk_error **e) {
             return yarrel_unicode_character_copy_to_utf8(0x41, bytes, too_large, nullptr, e);
         },
         4, utf8_to + "invalid UTF-8 string size value exceeds maximum."},
        {[&](tesk_error **e) {
             return yarrel_unicode_character_copy_to_utf8(0x41, bytes, 4, nullptr, e);
         },
         1, utf8_to + "invalid UTF-8 string index."},
        {[&](tesk_error **e) {
             return yarrel_unicode_character_copy_from_utf16(nullptr, nullptr, too_large, nullptr,
                                                             e);
         },
         1, utf16_from + "invalid Unicode character."},
        {[&](tesk_error **e) {
             return yarrel_unicode_character_copy_from_utf16(&character, nullptr, too_large,
                                                             nullptr, e);
         },
         1, utf16_from + "invalid UTF-16 string."},
        {[&](tesk_error **e) {
             return yarrel_unicode_character_copy_from_utf16(&character, units, too_large, nullptr,
                                                             e);
         },
         4, utf16_from + "invalid UTF-16 string size value exceeds maximum."},
        {[&](tesk_error **e) {
             return yarrel_unicode_character_copy_from_utf16(&character, units, 1, nullptr, e);
         },
         1, utf16_from + "invalid UTF-16 string index."},
        {[&](tesk_error **e) {
             return yarrel_unicode_character_copy_to_utf16(0x41, nullptr, too_large, nullptr, e);
         },
         1, utf16_to + "invalid UTF-16 string."},
        {[&](tesk_error **e) {
             return yarrel_unicode_character_copy_to_utf16(0x41, units, too_large, nullptr, e);
         },
         4, utf16_to + "invalid UTF-16 string size value exceeds maximum."},
        {[&](tesk_error **e) {
             return yarrel_unicode_character_copy_to_utf16(0x41, units, 2, nullptr, e);
         },
         1, utf16_to + "invalid UTF-16 string index."},
    };
    for (const auto &test : cases) {
        scoped_error error;
        EXPECT_EQ(test.call(&error), -1) << test.message;
        ASSERT_NE(error.get(), nullptr) << test.message;
        EXPECT_EQ(error.get()->domain, 'a');
        EXPECT_EQ(error.get()->code, test.code) << test.message;
        EXPECT_EQ(error_backtrace(error.get()), test.message);
    }
}

} // namespace
