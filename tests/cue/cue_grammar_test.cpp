// SPDX-License-Identifier: MIT
// The cue sheet grammar: accepted and refused statement orders, the syntax
// error line on standard error, skipped remarks and long sheets.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include <kovra.h>

#include "kovra/cue/cue_grammar.h"
#include "kovra/cue/cue_parser_state.h"
#include "kovra/cue/cue_scanner.h"

namespace {

struct parse_outcome {
    int result;         // of cue_parser_parse: 0 accepted, 1 aborted, 2 stack exhausted
    std::string errors; // what went to standard error
};

// Runs the grammar alone over text, into a new handle.
parse_outcome parse(std::string_view text, size_t start_offset = 0) {
    const size_t size = text.size() + 2;
    auto buffer = std::make_unique<char[]>(size);
    std::memcpy(buffer.get(), text.data(), text.size());

    kovra_handle_t *handle = nullptr;
    EXPECT_EQ(kovra_handle_initialize(&handle, nullptr), 1);
    cue_scanner_extra extra = {start_offset, nullptr, nullptr};
    yyscan_t scanner = nullptr;
    EXPECT_EQ(cue_scanner_lex_init_extra(&extra, &scanner), 0);
    yy_buffer_state *buffer_state = nullptr;
    EXPECT_EQ(cue_scanner_set_buffer(scanner, buffer.get(), size, &buffer_state), 1);

    cue_parser_state state;
    cue_parser_state_initialize(&state, handle, scanner, nullptr);
    testing::internal::CaptureStderr();
    const int result = cue_parser_parse(&state);
    const std::string errors = testing::internal::GetCapturedStderr();

    cue_scanner__delete_buffer(buffer_state, scanner);
    cue_scanner_lex_destroy(scanner);
    EXPECT_EQ(kovra_handle_free(&handle, nullptr), 1);
    return {result, errors};
}

TEST(CueGrammar, AcceptedSheets) {
    const char *const cases[] = {
        "FILE a BINARY\n",
        // Every statement in the parts that allow it.
        "CATALOG 1234567890123\n"
        "CDTEXTFILE \"disc.cdt\"\n"
        "PERFORMER \"The Band\"\n"
        "REM ORIGINAL MEDIA-TYPE: CD\n"
        "REM SESSION 01\n"
        "\n"
        "FILE \"disc one.bin\" BINARY\n"
        "TITLE Abc\n"
        "REM COMMENT \"anything\" 01 00:00:00\n"
        "FILE \"disc two.bin\" BINARY\n"
        "  TRACK 01 AUDIO\n"
        "    TITLE \"ABC\"\n"
        "    FLAGS DCP 4CH PRE\n"
        "    FLAGS\n"
        "    ISRC USABC1234567\n"
        "    PREGAP 00:02:00\n"
        "    INDEX 00 00:00:00\n"
        "    REM LEAD-OUT 00:01:00\n"
        "    INDEX 01 00:02:00\n"
        "    SONGWRITER Someone\n"
        "    POSTGAP 00:02:00\n"
        "    REM RUN-OUT 00:03:00\n"
        "  TRACK 02 MODE1/2352\n"
        "    INDEX 01 00:04:00\n",
        // Remark lines between FILE and TRACK belong to the second header.
        "FILE a BINARY\n\nREM X\nFILE b BINARY\nTRACK 01 AUDIO\n",
        // Line ends of every form; a remark may end at a vertical bar.
        "FILE a BINARY\r\nTRACK 01 AUDIO | INDEX 01 00:00:00\rREM x |\n",
        // A remark gap alone: the remark is empty.
        "FILE a BINARY\nREM \n",
        // The last statement without its line end, also a skipped remark.
        "FILE a BINARY",
        "FILE a BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00",
        "FILE a BINARY\nREM COMMENT",
        "FILE a BINARY\nTRACK 01 AUDIO ; comment",
    };
    for (const char *text : cases) {
        const parse_outcome outcome = parse(text);
        EXPECT_EQ(outcome.result, 0) << text;
        EXPECT_EQ(outcome.errors, "") << text;
    }
}

TEST(CueGrammar, RefusedSheetsPrintOneSyntaxErrorLine) {
    const struct {
        std::string text;
        std::string line;
    } cases[] = {
        {"", "syntax error at token:  (offset: -1 size: 1)\n"},
        {"TRACK 01 AUDIO\n", "syntax error at token: TRACK (offset: 0 size: 5)\n"},
        // A statement that the text ends inside is refused as though its
        // line end followed.
        {"FILE a BINARY\nTRACK 01", "syntax error at token:  (offset: 21 size: 1)\n"},
        {"FILE a", "syntax error at token:  (offset: 5 size: 1)\n"},
        {"CATALOG 123\n", "syntax error at token: 123 (offset: 8 size: 3)\n"},
        {"FILE a BINARY\nTRACK 01 AUDIO\nINDEX 1 00:00:00\n",
         "syntax error at token: 1 (offset: 35 size: 1)\n"},
        {"FILE a BINARY\nTRACK 01 AUDIO\nINDEX 01 0:00:00\n",
         "syntax error at token: 0:00:00 (offset: 38 size: 7)\n"},
        {"FILE a BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nFLAGS DCP\n",
         "syntax error at token: FLAGS (offset: 47 size: 5)\n"},
        {"FILE a BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nPREGAP 00:02:00\n",
         "syntax error at token: PREGAP (offset: 47 size: 6)\n"},
        {"FILE a BINARY\nTRACK 01 AUDIO\nPOSTGAP 00:02:00\nINDEX 01 00:00:00\n",
         "syntax error at token: INDEX (offset: 46 size: 5)\n"},
        {"FILE a BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTITLE x\nINDEX 02 00:01:00\n",
         "syntax error at token: INDEX (offset: 55 size: 5)\n"},
        {"FILE a BINARY\nTRACK 01 AUDIO\nCATALOG 1234567890123\n",
         "syntax error at token: CATALOG (offset: 29 size: 7)\n"},
        {"FILE a BINARY\nTRACK 01 AUDIO\nFILE b BINARY\nINDEX 01 00:00:00\n",
         "syntax error at token: INDEX (offset: 43 size: 5)\n"},
        {"FILE a BINARY\nTITLE ABC\n", "syntax error at token: ABC (offset: 20 size: 3)\n"},
        {"FILE a BINARY\nREM ORIGINAL MEDIA-TYPE: CD-ROM\n",
         "syntax error at token: CD-ROM (offset: 39 size: 6)\n"},
        {"REM\nFILE a BINARY\n", "syntax error at token: REM (offset: 0 size: 3)\n"},
        {"FILE a BINARY\nREM SESSION 1\n", "syntax error at token: 1 (offset: 26 size: 1)\n"},
        {"FILE a BINARY\nTRACK 01 AUDIO extra\n",
         "syntax error at token: extra (offset: 29 size: 5)\n"},
        // A skipped remark ends the recovery at its line end: an error in any
        // token after it is reported.
        {"FILE a BINARY\nREM X\nTITLE ABC\n", "syntax error at token: ABC (offset: 26 size: 3)\n"},
        {"FILE a BINARY\nREM X\nTITLE Abc ABC\n",
         "syntax error at token: ABC (offset: 30 size: 3)\n"},
        {"FILE a BINARY\nREM X\nBOGUS 1\n", "syntax error at token: BOGUS (offset: 20 size: 5)\n"},
        {"REM X\nREM Y\nCATALOG 1\nFILE a BINARY\n",
         "syntax error at token: 1 (offset: 20 size: 1)\n"},
    };
    for (const auto &each : cases) {
        const parse_outcome outcome = parse(each.text);
        EXPECT_EQ(outcome.result, 1) << each.text;
        EXPECT_EQ(outcome.errors, each.line) << each.text;
    }
}

TEST(CueGrammar, SyntaxErrorLineEscapesControlBytesAndBytesThatAreNotUtf8) {
    // "FILE a BINARY\n" takes offsets 0-13; the token follows at 14.
    const struct {
        std::string token;
        std::string shown;
    } cases[] = {
        {"\x1b[2J", "\\x1b[2J"},          // C0: an escape sequence
        {"\x7f\x7f", "\\x7f\\x7f"},       // DEL
        {"\x9b[0m", "\\x9b[0m"},          // a lone C1 byte, not UTF-8
        {"\xc2\x9b[0m", "\\xc2\\x9b[0m"}, // C1 encoded in UTF-8
        {"a\xe2\x80\xae"
         "b\xe2\x81\xa6",
         "a\\xe2\\x80\\xaeb\\xe2\\x81\\xa6"},                       // bidirectional controls
        {"\xe2\x80\xa9\xe2\x81\xaa", "\xe2\x80\xa9\xe2\x81\xaa"},   // their neighbours as they are
        {"\xc2\xa0\xc3\xa9t\xc3\xa9", "\xc2\xa0\xc3\xa9t\xc3\xa9"}, // printable UTF-8 as it is
        {"\xe2\x82\xac\xf0\x9f\x8e\xb5", "\xe2\x82\xac\xf0\x9f\x8e\xb5"},
        {"\xc0\xaf", "\\xc0\\xaf"},                   // overlong
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},          // a surrogate
        {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"}, // above U+10FFFF
        {"a\xe2\x82", "a\\xe2\\x82"},                 // cut short at the end
        {"\xe2\x82z", "\\xe2\\x82z"},                 // cut short before an ASCII byte
        {"back\\slash", "back\\slash"},               // printable ASCII as it is
        {"\"quoted\ttab\x07\"", "\"quoted\\x09tab\\x07\""},
    };
    for (const auto &each : cases) {
        const parse_outcome outcome = parse("FILE a BINARY\n" + each.token + "\n");
        EXPECT_EQ(outcome.result, 1) << each.shown;
        EXPECT_EQ(outcome.errors, "syntax error at token: " + each.shown + " (offset: 14 size: " +
                                      std::to_string(each.token.size()) + ")\n");
    }
}

TEST(CueGrammar, OffsetsCountFromTheStartOfTheFile) {
    // After a byte order mark the scan starts at offset 3.
    EXPECT_EQ(parse("", 3).errors, "syntax error at token:  (offset: 2 size: 1)\n");
    EXPECT_EQ(parse("TRACK 01 AUDIO\n", 3).errors,
              "syntax error at token: TRACK (offset: 3 size: 5)\n");
}

TEST(CueGrammar, UnknownRemarksAreSkippedSilently) {
    const struct {
        std::string text;
        int result;
    } cases[] = {
        {"REM COMMENT \"x\" TRACK 01 INDEX FILE\nFILE a BINARY\n", 0},
        {"REM GENRE Jazz\nREM DATE 1999\nFILE a BINARY\nREM\tDISCID 0A0B0C0D\n", 0},
    };
    for (const auto &each : cases) {
        const parse_outcome outcome = parse(each.text);
        EXPECT_EQ(outcome.result, each.result) << each.text;
        EXPECT_EQ(outcome.errors, "") << each.text;
    }
}

TEST(CueGrammar, ParseEndingSilentlyLeavesTheNextParseReporting) {
    EXPECT_EQ(parse("FILE a BINARY\nREM COMMENT").errors, "");
    EXPECT_EQ(parse("TRACK 01 AUDIO\n").errors,
              "syntax error at token: TRACK (offset: 0 size: 5)\n");
}

TEST(CueGrammar, LongPartsParseInABoundedStack) {
    // Each part of the sheet long: the lists are reduced as they grow.
    const std::string blank(50000, '\n');
    std::string remarks;
    for (int line = 0; line < 100000; line++)
        remarks += "REM COMMENT x\n";
    const std::string sheets[] = {
        blank + "FILE a BINARY\n",
        remarks + "FILE a BINARY\n",
        blank + "FILE a BINARY\n" + blank + "TRACK 01 AUDIO\n" + blank + "INDEX 01 00:00:00\n" +
            blank + "POSTGAP 00:02:00\n" + blank + "FILE b BINARY\n" + remarks +
            "TRACK 02 AUDIO\n" + remarks,
    };
    for (const std::string &sheet : sheets) {
        const parse_outcome outcome = parse(sheet);
        EXPECT_EQ(outcome.result, 0);
        EXPECT_EQ(outcome.errors, "");
    }
}

} // namespace
