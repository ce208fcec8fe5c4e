// SPDX-License-Identifier: MIT
// The cue sheet scanner: token streams, values in place, the running offset,
// the end marker, buffer set up and its failures.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "kovra/cue/cue_grammar.h"
#include "kovra/cue/cue_scanner.h"
#include "helpers/fault_injection.h"

namespace {

// Runs cue sheet text through a reentrant scanner and compares what comes out with tables of
// expected tokens. Most cases go through scan(), which copies the text into a scan_buffer, hands
// that to a scanner and joins the names below, with any values, into one string. The later tests
// call the scanner directly, to look at its text, offset, result codes and buffer. The bytes are
// declared before the scanner that reads them, so they outlive it, and a buffer state is deleted
// while its scanner still exists.
const std::map<int, std::string> token_names = {
    {CUE_END_OF_LINE, "EOL"},
    {CUE_NUMBER, "NUMBER"},
    {CUE_CATALOG_NUMBER, "CATALOG_NUMBER"},
    {CUE_ISRC_CODE, "ISRC_CODE"},
    {CUE_KEYWORD, "KEYWORD"},
    {CUE_MSF, "MSF"},
    {CUE_STRING, "STRING"},
    {CUE_CATALOG, "CATALOG"},
    {CUE_CDTEXTFILE, "CDTEXTFILE"},
    {CUE_FLAGS, "FLAGS"},
    {CUE_FILE, "FILE"},
    {CUE_INDEX, "INDEX"},
    {CUE_ISRC, "ISRC"},
    {CUE_POSTGAP, "POSTGAP"},
    {CUE_PREGAP, "PREGAP"},
    {CUE_REMARK, "REMARK"},
    {CUE_TRACK, "TRACK"},
    {CUE_CDTEXT_ARRANGER, "ARRANGER"},
    {CUE_CDTEXT_COMPOSER, "COMPOSER"},
    {CUE_CDTEXT_DISC_ID, "DISC_ID"},
    {CUE_CDTEXT_GENRE, "GENRE"},
    {CUE_CDTEXT_MESSAGE, "MESSAGE"},
    {CUE_CDTEXT_PERFORMER, "PERFORMER"},
    {CUE_CDTEXT_SIZE_INFO, "SIZE_INFO"},
    {CUE_CDTEXT_SONGWRITER, "SONGWRITER"},
    {CUE_CDTEXT_TITLE, "TITLE"},
    {CUE_CDTEXT_TOC_INFO1, "TOC_INFO1"},
    {CUE_CDTEXT_TOC_INFO2, "TOC_INFO2"},
    {CUE_CDTEXT_UPC_EAN, "UPC_EAN"},
    {CUE_LEAD_OUT, "LEAD_OUT"},
    {CUE_ORIGINAL_MEDIA_TYPE, "ORIGINAL_MEDIA_TYPE"},
    {CUE_RUN_OUT, "RUN_OUT"},
    {CUE_SESSION, "SESSION"},
};

// Tells scan() when the value may be read. A token outside this list can leave the value of an
// earlier token in place, so printing it would show stale data.
bool carries_value(int token) {
    switch (token) {
    case CUE_NUMBER:
    case CUE_CATALOG_NUMBER:
    case CUE_ISRC_CODE:
    case CUE_KEYWORD:
    case CUE_MSF:
    case CUE_STRING:
        return true;
    default:
        return false;
    }
}

std::string printable(std::string_view bytes) {
    std::string text;
    for (const char byte : bytes) {
        // Without the cast, a byte such as 0xe9 could be negative and print as ffffffe9. As an
        // unsigned value it gives \xe9, four characters and a zero, which fits the array.
        const auto value = static_cast<unsigned char>(byte);
        if (value >= 0x20 && value < 0x7f) {
            text += byte;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\x%02x", value);
            text += escaped;
        }
    }
    return text;
}

// The text in an exactly sized heap buffer with its two zero bytes, so that
// the address sanitizer sees any read past them.
struct scan_buffer {
    // make_unique zeroes the array, so copying the text leaves the two end bytes at zero. Empty
    // text gives a buffer of just those two.
    explicit scan_buffer(std::string_view text)
        : size(text.size() + 2), bytes(std::make_unique<char[]>(size)) {
        std::memcpy(bytes.get(), text.data(), text.size());
    }
    // Counts the two zero bytes too. It must stay declared before bytes, whose initializer uses
    // it.
    size_t size;
    std::unique_ptr<char[]> bytes;
};

struct scanner {
    explicit scanner(size_t offset = 0) : extra{offset, nullptr, nullptr} {
        EXPECT_EQ(cue_scanner_lex_init_extra(&extra, &object), 0);
    }
    ~scanner() { cue_scanner_lex_destroy(object); }
    cue_scanner_extra extra;
    yyscan_t object = nullptr;
};

// The token stream of text: names, and each value in parentheses (<none> for
// a value without data).
std::string scan(std::string_view text) {
    scan_buffer buffer(text);
    scanner scanner;
    yy_buffer_state *state = nullptr;
    EXPECT_EQ(cue_scanner_set_buffer(scanner.object, buffer.bytes.get(), buffer.size, &state), 1);

    std::string stream;
    cue_token_value value = {nullptr, 0};
    // Token 0 is the end marker and is not added to the stream.
    for (int token; (token = cue_scanner_lex(&value, scanner.object)) != 0;) {
        if (!stream.empty()) stream += ' ';
        // at() throws for a token that has no name here, so an unknown token fails the test
        // instead of printing as nothing.
        stream += token_names.at(token);
        if (!carries_value(token)) continue;
        stream += '(';
        // A null pointer, not a length of zero, marks a value without data, as for the empty
        // quotes in the table below.
        stream += value.data == nullptr ? std::string("<none>")
                                        : printable(std::string_view(value.data, value.length));
        stream += ')';
    }
    cue_scanner__delete_buffer(state, scanner.object);
    return stream;
}

TEST(CueScanner, TokenStreams) {
    using namespace std::string_literals;
    // Rows pair near misses. Two digits make a NUMBER, but 1 and 001 are KEYWORDs. Twelve digits
    // match ISRC_CODE, thirteen CATALOG_NUMBER, fourteen only KEYWORD. CR and LF each give an EOL,
    // and so does a bar standing alone, while a|b and |c are strings. A semicolon followed by a
    // space starts a comment, but ;x is a string. The s suffix keeps the zero byte inside ab\0xy,
    // which a plain literal would cut off.
    const struct {
        std::string text;
        std::string tokens;
    } cases[] = {
        {"TRACK 01 MODE1/2352\r\n", "TRACK NUMBER(01) KEYWORD(MODE1/2352) EOL EOL"},
        {"INDEX 01 00:00:00", "INDEX NUMBER(01) MSF(00:00:00)"},
        {"FILE \"image one.bin\" BINARY", "FILE STRING(image one.bin) KEYWORD(BINARY)"},
        {"FILE image.bin BINARY", "FILE STRING(image.bin) KEYWORD(BINARY)"},
        {"\"\" ''", "STRING(<none>) STRING(<none>)"},
        {"'a \"b' \"a \\\"b\\\" c\"", "STRING(a \"b) STRING(a \\\"b\\\" c)"},
        {"REM\tSESSION 02", "SESSION NUMBER(02)"},
        {"REM  ORIGINAL \tMEDIA-TYPE: CD", "ORIGINAL_MEDIA_TYPE KEYWORD(CD)"},
        {"REM LEAD-OUT 10:00:00 REM \tRUN-OUT", "LEAD_OUT MSF(10:00:00) RUN_OUT"},
        {"REM GENRE Jazz", "REMARK GENRE STRING(Jazz)"},
        {"REM LEADER", "REMARK KEYWORD(LEADER)"},
        {"REM\nREM\vX REM: REMARK",
         "KEYWORD(REM) EOL KEYWORD(REM) KEYWORD(X) STRING(REM:) KEYWORD(REMARK)"},
        {"TITLE ; a comment | not a line end\r\n;x ;", "TITLE EOL EOL STRING(;x) STRING(;)"},
        {"ab\0xy"s, "STRING(ab\\x00xy)"},
        {"", ""},
        {"FILES FILE1 FILE. file FILE",
         "KEYWORD(FILES) KEYWORD(FILE1) STRING(FILE.) STRING(file) FILE"},
        {"01 1 001", "NUMBER(01) KEYWORD(1) KEYWORD(001)"},
        {"00:02:00 0:02:00 100:00:00", "MSF(00:02:00) STRING(0:02:00) STRING(100:00:00)"},
        {"123456789012 1234567890123 12345678901234 USABC1234567",
         "ISRC_CODE(123456789012) CATALOG_NUMBER(1234567890123) KEYWORD(12345678901234) "
         "ISRC_CODE(USABC1234567)"},
        {"BINARY Binary DCP,4CH \xc3\xa9t\xe9",
         "KEYWORD(BINARY) STRING(Binary) STRING(DCP,4CH) STRING(\\xc3\\xa9t\\xe9)"},
        {"\"ab cd", "STRING(\"ab) STRING(cd)"},
        {"\"ab\"xy", "STRING(\"ab\"xy)"},
        {"\"ab\ncd\" x", "STRING(ab\\x0acd) STRING(x)"},
        {"| a|b |c |", "EOL STRING(a|b) STRING(|c) EOL"},
        {"\a\b\t\v\f CATALOG", "CATALOG"},
    };
    for (const auto &each : cases) {
        EXPECT_EQ(scan(each.text), each.tokens) << "text: " << printable(each.text);
    }
}

TEST(CueScanner, KeywordsAreWholeUpperCaseTokens) {
    // None of these tokens carries a value and their names equal their spelling, so with single
    // spaces the expected stream is the input itself.
    const std::string keywords =
        "CATALOG CDTEXTFILE FILE FLAGS INDEX ISRC POSTGAP PREGAP TRACK ARRANGER COMPOSER DISC_ID "
        "GENRE MESSAGE PERFORMER SIZE_INFO SONGWRITER TITLE TOC_INFO1 TOC_INFO2 UPC_EAN";
    EXPECT_EQ(scan(keywords), keywords);
    EXPECT_EQ(scan("Track catalog"), "STRING(Track) STRING(catalog)");
}

TEST(CueScanner, TokensAreTerminatedInPlaceAndTheOffsetCountsEveryByte) {
    const std::string text = "TRACK  01 ; note\n";
    scan_buffer buffer(text);
    // Starting at 3 instead of 0 shows that the scanner adds to the offset it is given and does
    // not reset it.
    scanner scanner(3);
    yy_buffer_state *state = nullptr;
    ASSERT_EQ(cue_scanner_set_buffer(scanner.object, buffer.bytes.get(), buffer.size, &state), 1);

    cue_token_value value = {nullptr, 0};
    // The offset includes the bytes skipped before a token: 3 + 5 for TRACK is 8, two spaces and
    // 01 make 12, and the seven bytes of " ; note" plus the newline make 20.
    const struct {
        int token;
        std::string text;
        size_t offset_after;
    } expected[] = {{CUE_TRACK, "TRACK", 8}, {CUE_NUMBER, "01", 12}, {CUE_END_OF_LINE, "\n", 20}};
    for (const auto &each : expected) {
        ASSERT_EQ(cue_scanner_lex(&value, scanner.object), each.token);
        // The text compares as a C string because the scanner puts a zero byte after the current
        // token, inside the buffer.
        EXPECT_STREQ(cue_scanner_get_text(scanner.object), each.text.c_str());
        EXPECT_EQ(cue_scanner_get_leng(scanner.object), static_cast<int>(each.text.size()));
        EXPECT_EQ(scanner.extra.buffer_offset, each.offset_after);
    }
    // The end of line token left the value alone, so it still describes 01, which follows five
    // letters and two spaces.
    EXPECT_EQ(value.data, buffer.bytes.get() + 7) << "the value points into the buffer";

    // The end marker: empty text of length 1, not counted.
    EXPECT_EQ(cue_scanner_lex(&value, scanner.object), 0);
    EXPECT_STREQ(cue_scanner_get_text(scanner.object), "");
    EXPECT_EQ(cue_scanner_get_leng(scanner.object), 1);
    EXPECT_EQ(scanner.extra.buffer_offset, text.size() + 3);
    // The zero that ended TRACK, for one, has given way to the space at index 5 again.
    EXPECT_EQ(std::string(buffer.bytes.get(), text.size()), text) << "every byte put back";
    cue_scanner__delete_buffer(state, scanner.object);
}

TEST(CueScanner, BufferWithoutTwoTrailingZeroBytesIsRefused) {
    // The lengths are explicit because the literals contain zero bytes. The first two rows are too
    // short for two zeros, the others have them missing or not both at the end.
    const struct {
        std::string bytes;
    } cases[] = {{std::string("", 0)},
                 {std::string("\0", 1)},
                 {std::string("a\0b", 3)},
                 {std::string("ab\0", 3)},
                 {std::string("a\0\0b", 4)}};
    for (const auto &each : cases) {
        // The spare byte is zero but lies past the size passed on, so "ab\0" must be refused
        // although a second zero follows it in memory.
        auto bytes = std::make_unique<char[]>(each.bytes.size() + 1);
        std::memcpy(bytes.get(), each.bytes.data(), each.bytes.size());
        scanner scanner;
        yy_buffer_state *state = nullptr;
        EXPECT_EQ(cue_scanner_set_buffer(scanner.object, bytes.get(), each.bytes.size(), &state), 0)
            << printable(each.bytes);
        EXPECT_EQ(state, nullptr);
    }
}

TEST(CueScanner, FailedAllocationsAreReportedNotFatal) {
    scan_buffer buffer("FILE a BINARY\n");
    for_each_allocation_failure([&] {
        cue_scanner_extra extra = {0, nullptr, nullptr};
        yyscan_t object = nullptr;
        if (cue_scanner_lex_init_extra(&extra, &object) != 0) return false;
        yy_buffer_state *state = nullptr;
        const int result = cue_scanner_set_buffer(object, buffer.bytes.get(), buffer.size, &state);
        cue_scanner_lex_destroy(object);
        EXPECT_NE(result, 0);
        return result == 1;
    });
}

} // namespace
