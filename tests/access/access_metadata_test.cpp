// SPDX-License-Identifier: MIT
// What a cue sheet says beyond its layout, through <kovra/metadata.h>: the
// CD-TEXT values, CATALOG, CDTEXTFILE, FLAGS, ISRC, PREGAP, POSTGAP, every
// INDEX and the remarks of sheets written by the tests in UTF-8, Windows-1252
// and Windows-932, with the codepage set for the open.
#include <gtest/gtest.h>

#include <kovra.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "helpers/disc_image.h"
#include "helpers/error_text.h"
#include "helpers/fault_injection.h"
#include "helpers/handle_owner.h"
#include "helpers/wide_text.h"

namespace {

constexpr std::array<const char *, KOVRA_NUMBER_OF_TEXT_TYPES> text_keywords = {
    "TITLE",   "PERFORMER", "SONGWRITER", "COMPOSER",  "ARRANGER",  "MESSAGE",
    "DISC_ID", "GENRE",     "TOC_INFO1",  "TOC_INFO2", "SIZE_INFO", "UPC_EAN"};

// The library-wide codepage for one scope, set back to UTF-8 at its end.
struct codepage_scope {
    explicit codepage_scope(int codepage) { EXPECT_EQ(kovra_set_codepage(codepage, nullptr), 1); }
    ~codepage_scope() { EXPECT_EQ(kovra_set_codepage(0, nullptr), 1); }
    codepage_scope(const codepage_scope &) = delete;
    codepage_scope &operator=(const codepage_scope &) = delete;
};

// A UTF-16 text of code points below U+10000 as UTF-8.
std::string to_utf8(const wide_string &text) {
    std::string result;
    for (const kovra_wide_char_t unit : text) {
        const auto code = static_cast<uint32_t>(unit);
        if (code < 0x80) {
            result += static_cast<char>(code);
        } else if (code < 0x800) {
            result += static_cast<char>(0xC0 | (code >> 6));
            result += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            result += static_cast<char>(0xE0 | (code >> 12));
            result += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            result += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return result;
}

// A sector as the mm:ss:ff of a cue sheet.
std::string msf(uint64_t sector) {
    char text[16] = {};
    std::snprintf(text, sizeof(text), "%02u:%02u:%02u", static_cast<unsigned>(sector / 75 / 60),
                  static_cast<unsigned>(sector / 75 % 60), static_cast<unsigned>(sector % 75));
    return text;
}

// A sheet with every statement at disc and track level; word is a text in
// the sheet's encoding that every text value holds. Track 3 runs INDEX 01 to
// INDEX 99.
std::string metadata_sheet(const std::string &word) {
    std::string sheet = "REM GENRE Rock\n"
                        "REM DATE 1994\n"
                        "REM DISCID 860B640B\n"
                        "REM COMMENT \"ripped " +
                        word +
                        "\"\n"
                        "CATALOG 0123456789012\n"
                        "CDTEXTFILE \"disc " +
                        word + ".cdt\"\n";
    for (const char *keyword : text_keywords)
        sheet += std::string(keyword) + " \"disc " + keyword + " " + word + "\"\n";
    sheet += "FILE \"disc.bin\" BINARY\n"
             "REM free text after FILE\n"
             "  TRACK 01 AUDIO\n";
    for (const char *keyword : text_keywords)
        sheet += std::string("    ") + keyword + " \"track " + keyword + " " + word + "\"\n";
    sheet += "    FLAGS DCP 4CH PRE SCMS\n"
             "    ISRC USRC17607839\n"
             "    PREGAP 00:02:00\n"
             "    INDEX 00 00:00:00\n"
             "    INDEX 01 00:02:00\n"
             "    INDEX 02 00:03:10\n"
             "    REM REPLAYGAIN_TRACK_GAIN -7.89 dB\n"
             "    POSTGAP 00:01:00\n"
             "  TRACK 02 AUDIO\n"
             "    TITLE \"" +
             word +
             "\"\n"
             "    FLAGS PRE XYZ COPY\n"
             "    INDEX 01 00:05:00\n"
             "    REM " +
             word +
             " spoke\n"
             "    REM NOTE \"a|b\" ; a comment\n"
             "    REM QUOTE 'single'   \n"
             "  TRACK 03 MODE1/2352\n";
    for (int number = 1; number <= 99; number++) {
        sheet += "    INDEX " + std::string(number < 10 ? "0" : "") + std::to_string(number) + " " +
                 msf(750 + static_cast<uint64_t>(number)) + "\n";
    }
    // A last remark without its line end.
    sheet += "REM LAST";
    return sheet;
}

wide_string wide_text_of(kovra_handle_t *handle, int32_t track_index, int type) {
    size_t size = 0;
    const int found =
        track_index < 0
            ? kovra_handle_get_disc_text_size_wide(handle, type, &size, nullptr)
            : kovra_handle_get_track_text_size_wide(handle, track_index, type, &size, nullptr);
    if (found != 1) return WIDE("(none)");
    wide_string text(size, 0);
    EXPECT_EQ(track_index < 0
                  ? kovra_handle_get_disc_text_wide(handle, type, text.data(), size, nullptr)
                  : kovra_handle_get_track_text_wide(handle, track_index, type, text.data(), size,
                                                     nullptr),
              1);
    text.resize(size - 1);
    return text;
}

std::string narrow_text_of(kovra_handle_t *handle, int32_t track_index, int type) {
    size_t size = 0;
    const int found =
        track_index < 0
            ? kovra_handle_get_disc_text_size(handle, type, &size, nullptr)
            : kovra_handle_get_track_text_size(handle, track_index, type, &size, nullptr);
    if (found != 1) return "(none)";
    std::string text(size, '\x7f');
    EXPECT_EQ(track_index < 0 ? kovra_handle_get_disc_text(handle, type, text.data(), size, nullptr)
                              : kovra_handle_get_track_text(handle, track_index, type, text.data(),
                                                            size, nullptr),
              1);
    EXPECT_EQ(text.back(), '\0');
    text.resize(size - 1);
    return text;
}

struct remark {
    std::string name;
    std::string value;
    bool operator==(const remark &) const = default;
};

std::ostream &operator<<(std::ostream &stream, const remark &value) {
    return stream << "(" << value.name << ", " << value.value << ")";
}

// The remarks in UTF-8 through the wide getters, checked against the narrow
// ones in the current codepage.
std::vector<remark> remarks_of(kovra_handle_t *handle, int32_t track_index) {
    std::vector<remark> remarks;
    int32_t count = 0;
    EXPECT_EQ(kovra_handle_get_number_of_remarks(handle, track_index, &count, nullptr), 1);
    for (int32_t index = 0; index < count; index++) {
        size_t name_size = 0;
        size_t value_size = 0;
        EXPECT_EQ(kovra_handle_get_remark_size_wide(handle, track_index, index, &name_size,
                                                    &value_size, nullptr),
                  1);
        wide_string name(name_size, 0);
        wide_string value(value_size, 0);
        EXPECT_EQ(kovra_handle_get_remark_wide(handle, track_index, index, name.data(), name_size,
                                               value.data(), value_size, nullptr),
                  1);
        name.resize(name_size - 1);
        value.resize(value_size - 1);
        remarks.push_back({to_utf8(name), to_utf8(value)});
    }
    return remarks;
}

// The ISRC, catalog and other flags: ASCII values of the narrow getters.
template <typename GetSize, typename Get>
std::string ascii_value(GetSize get_size, Get get) {
    size_t size = 0;
    if (get_size(&size) != 1) return "(none)";
    std::string text(size, 0);
    EXPECT_EQ(get(text.data(), size), 1);
    text.resize(size - 1);
    return text;
}

struct index_entry {
    int32_t number;
    uint64_t sector;
    bool operator==(const index_entry &) const = default;
};

std::vector<index_entry> indexes_of(kovra_handle_t *handle, int32_t track_index) {
    std::vector<index_entry> indexes;
    int32_t count = 0;
    EXPECT_EQ(kovra_handle_get_number_of_indexes(handle, track_index, &count, nullptr), 1);
    for (int32_t position = 0; position < count; position++) {
        index_entry entry{};
        EXPECT_EQ(kovra_handle_get_index(handle, track_index, position, &entry.number,
                                         &entry.sector, nullptr),
                  1);
        indexes.push_back(entry);
    }
    return indexes;
}

TEST(AccessMetadata, EveryStatementOfDiscAndTracksInEachEncoding) {
    const struct {
        const char *name;
        int codepage;     // of the sheet, set for the open
        std::string word; // in the sheet's encoding
        std::string utf8; // the same word in UTF-8
    } cases[] = {
        {"UTF-8", 0, "\xc3\x9cn\xc3\xaf \xe6\x97\xa5\xe6\x9c\xac",
         "\xc3\x9cn\xc3\xaf \xe6\x97\xa5\xe6\x9c\xac"},
        {"Windows-1252", 1252, "Caf\xe9 No\xebl", "Caf\xc3\xa9 No\xc3\xabl"},
        {"Windows-932", 932, "\x93\xfa\x96{\x8c\xea", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e"},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.name);
        temporary_directory directory;
        const auto sheet = directory.write("disc.cue", metadata_sheet(each.word));
        handle_owner owner;
        kovra_handle_t *handle = owner.handle;
        {
            codepage_scope codepage(each.codepage);
            scoped_error error;
            ASSERT_EQ(
                kovra_handle_open(handle, sheet.string().c_str(), KOVRA_OPEN_READ, out(error)), 1)
                << error_backtrace(error.get());
            // The narrow getters give the sheet's own bytes in its codepage.
            EXPECT_EQ(narrow_text_of(handle, -1, KOVRA_TEXT_TITLE), "disc TITLE " + each.word);
            EXPECT_EQ(narrow_text_of(handle, 1, KOVRA_TEXT_TITLE), each.word);
        }
        int32_t number_of_tracks = 0;
        ASSERT_EQ(kovra_handle_get_number_of_tracks(handle, &number_of_tracks, nullptr), 1);
        ASSERT_EQ(number_of_tracks, 3);

        for (int type = 0; type < KOVRA_NUMBER_OF_TEXT_TYPES; type++) {
            const std::string keyword = text_keywords[static_cast<size_t>(type)];
            EXPECT_EQ(to_utf8(wide_text_of(handle, -1, type)), "disc " + keyword + " " + each.utf8);
            EXPECT_EQ(narrow_text_of(handle, -1, type), "disc " + keyword + " " + each.utf8)
                << "UTF-8 through the library-wide codepage 0";
            EXPECT_EQ(to_utf8(wide_text_of(handle, 0, type)), "track " + keyword + " " + each.utf8);
            EXPECT_EQ(narrow_text_of(handle, 2, type), "(none)");
        }
        EXPECT_EQ(narrow_text_of(handle, 1, KOVRA_TEXT_TITLE), each.utf8);
        EXPECT_EQ(narrow_text_of(handle, 1, KOVRA_TEXT_PERFORMER), "(none)");

        EXPECT_EQ(
            ascii_value(
                [&](size_t *size) { return kovra_handle_get_catalog_size(handle, size, nullptr); },
                [&](char *text, size_t size) {
                    return kovra_handle_get_catalog(handle, text, size, nullptr);
                }),
            "0123456789012");
        EXPECT_EQ(ascii_value(
                      [&](size_t *size) {
                          return kovra_handle_get_cdtext_file_size(handle, size, nullptr);
                      },
                      [&](char *text, size_t size) {
                          return kovra_handle_get_cdtext_file(handle, text, size, nullptr);
                      }),
                  "disc " + each.utf8 + ".cdt");
        size_t cdtext_file_size = 0;
        ASSERT_EQ(kovra_handle_get_cdtext_file_size_wide(handle, &cdtext_file_size, nullptr), 1);
        wide_string cdtext_file(cdtext_file_size, 0);
        ASSERT_EQ(kovra_handle_get_cdtext_file_wide(handle, cdtext_file.data(), cdtext_file_size,
                                                    nullptr),
                  1);
        EXPECT_EQ(to_utf8(cdtext_file.substr(0, cdtext_file_size - 1)),
                  "disc " + each.utf8 + ".cdt");

        const std::vector<std::string> isrcs = {"USRC17607839", "(none)", "(none)"};
        const std::vector<uint32_t> flags = {KOVRA_TRACK_FLAG_DCP | KOVRA_TRACK_FLAG_4CH |
                                                 KOVRA_TRACK_FLAG_PRE | KOVRA_TRACK_FLAG_SCMS,
                                             KOVRA_TRACK_FLAG_PRE, 0};
        const std::vector<std::string> other_flags = {"(none)", "XYZ COPY", "(none)"};
        const std::vector<std::pair<uint64_t, uint64_t>> gaps = {{150, 75}, {0, 0}, {0, 0}};
        for (int32_t track = 0; track < 3; track++) {
            SCOPED_TRACE("track " + std::to_string(track + 1));
            EXPECT_EQ(ascii_value(
                          [&](size_t *size) {
                              return kovra_handle_get_track_isrc_size(handle, track, size, nullptr);
                          },
                          [&](char *text, size_t size) {
                              return kovra_handle_get_track_isrc(handle, track, text, size,
                                                                 nullptr);
                          }),
                      isrcs[static_cast<size_t>(track)]);
            uint32_t track_flags = 0xffff;
            EXPECT_EQ(kovra_handle_get_track_flags(handle, track, &track_flags, nullptr), 1);
            EXPECT_EQ(track_flags, flags[static_cast<size_t>(track)]);
            EXPECT_EQ(ascii_value(
                          [&](size_t *size) {
                              return kovra_handle_get_track_other_flags_size(handle, track, size,
                                                                             nullptr);
                          },
                          [&](char *text, size_t size) {
                              return kovra_handle_get_track_other_flags(handle, track, text, size,
                                                                        nullptr);
                          }),
                      other_flags[static_cast<size_t>(track)]);
            std::pair<uint64_t, uint64_t> track_gaps = {9, 9};
            EXPECT_EQ(kovra_handle_get_track_gaps(handle, track, &track_gaps.first,
                                                  &track_gaps.second, nullptr),
                      1);
            EXPECT_EQ(track_gaps, gaps[static_cast<size_t>(track)]);
        }

        EXPECT_EQ(indexes_of(handle, 0), (std::vector<index_entry>{{0, 0}, {1, 150}, {2, 235}}));
        EXPECT_EQ(indexes_of(handle, 1), (std::vector<index_entry>{{1, 375}}));
        const std::vector<index_entry> last = indexes_of(handle, 2);
        ASSERT_EQ(last.size(), 99u);
        EXPECT_EQ(last.front(), (index_entry{1, 751}));
        EXPECT_EQ(last.back(), (index_entry{99, 849}));

        EXPECT_EQ(remarks_of(handle, KOVRA_DISC_REMARKS),
                  (std::vector<remark>{{"GENRE", "Rock"},
                                       {"DATE", "1994"},
                                       {"DISCID", "860B640B"},
                                       {"COMMENT", "ripped " + each.utf8},
                                       {"", "free text after FILE"}}));
        EXPECT_EQ(remarks_of(handle, 0),
                  (std::vector<remark>{{"REPLAYGAIN_TRACK_GAIN", "-7.89 dB"}}));
        EXPECT_EQ(remarks_of(handle, 1),
                  (std::vector<remark>{
                      {"", each.utf8 + " spoke"}, {"NOTE", "a|b"}, {"QUOTE", "single"}}));
        EXPECT_EQ(remarks_of(handle, 2), (std::vector<remark>{{"LAST", ""}}));

        // The layout is that of the design: the remarks and gaps change nothing.
        uint64_t start = 0;
        uint64_t length = 0;
        uint8_t type = 0;
        int32_t file = 0;
        uint64_t file_start = 0;
        ASSERT_EQ(
            kovra_handle_get_track(handle, 1, &start, &length, &type, &file, &file_start, nullptr),
            1);
        EXPECT_EQ(start, 375u);
        EXPECT_EQ(length, 376u);

        // Closed, the handle forgets the metadata with the layout.
        ASSERT_EQ(kovra_handle_close(handle, nullptr), 0);
        int32_t count = 1;
        EXPECT_EQ(kovra_handle_get_number_of_remarks(handle, KOVRA_DISC_REMARKS, &count, nullptr),
                  1);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(narrow_text_of(handle, -1, KOVRA_TEXT_TITLE), "(none)");
    }
}

TEST(AccessMetadata, ValuesOfOtherCodepagesAndFailures) {
    temporary_directory directory;
    const auto sheet = directory.write("disc.cue", metadata_sheet("Caf\xe9"));
    handle_owner owner;
    kovra_handle_t *handle = owner.handle;
    {
        codepage_scope codepage(1252);
        ASSERT_EQ(kovra_handle_open(handle, sheet.string().c_str(), KOVRA_OPEN_READ, nullptr), 1);
    }
    // The narrow value follows the codepage at the time of the call.
    EXPECT_EQ(narrow_text_of(handle, 1, KOVRA_TEXT_TITLE), "Caf\xc3\xa9");
    {
        codepage_scope codepage(1252);
        EXPECT_EQ(narrow_text_of(handle, 1, KOVRA_TEXT_TITLE), "Caf\xe9");
    }

    char text[64] = {};
    size_t size = 0;
    uint32_t flags = 0;
    int32_t number = 0;
    uint64_t sector = 0;
    const struct {
        const char *name;
        int result;
        int expected;
    } cases[] = {
        {"null handle",
         kovra_handle_get_disc_text(nullptr, KOVRA_TEXT_TITLE, text, sizeof(text), nullptr), -1},
        {"unknown text type", kovra_handle_get_disc_text(handle, 12, text, sizeof(text), nullptr),
         -1},
        {"negative text type", kovra_handle_get_track_text_size(handle, 0, -1, &size, nullptr), -1},
        {"no such track", kovra_handle_get_track_text_size(handle, 3, 0, &size, nullptr), -1},
        {"null size", kovra_handle_get_disc_text_size(handle, KOVRA_TEXT_TITLE, nullptr, nullptr),
         -1},
        {"too small", kovra_handle_get_disc_text(handle, KOVRA_TEXT_TITLE, text, 4, nullptr), -1},
        {"absent", kovra_handle_get_track_text(handle, 2, KOVRA_TEXT_TITLE, text, 1, nullptr), 0},
        {"null text of an absent value",
         kovra_handle_get_track_text(handle, 2, KOVRA_TEXT_TITLE, nullptr, 1, nullptr), -1},
        {"flags of no track", kovra_handle_get_track_flags(handle, -1, &flags, nullptr), -1},
        {"null flags", kovra_handle_get_track_flags(handle, 0, nullptr, nullptr), -1},
        {"index past the last", kovra_handle_get_index(handle, 1, 1, &number, &sector, nullptr),
         -1},
        {"null sector", kovra_handle_get_index(handle, 1, 0, &number, nullptr, nullptr), -1},
        {"remark past the last", kovra_handle_get_remark_size(handle, 0, 1, &size, &size, nullptr),
         -1},
        {"remarks of no track", kovra_handle_get_number_of_remarks(handle, -2, &number, nullptr),
         -1},
        {"disc remark too small",
         kovra_handle_get_remark(handle, KOVRA_DISC_REMARKS, 0, text, sizeof(text), text, 4,
                                 nullptr),
         -1},
    };
    for (const auto &each : cases) {
        EXPECT_EQ(each.result, each.expected) << each.name;
    }

    scoped_error error;
    EXPECT_EQ(kovra_handle_get_track_text(handle, 1, KOVRA_TEXT_TITLE, text, 5, out(error)), -1);
    EXPECT_EQ(error_backtrace(error.get()), "kovra_handle_get_track_text: text too small.");
}

TEST(AccessMetadata, AValueThatTheCodepageCannotDecodeIsNotKept) {
    // Windows-1252 bytes read as UTF-8: the sheet opens as before, without them.
    temporary_directory directory;
    const auto sheet = directory.write("disc.cue", metadata_sheet("Caf\xe9"));
    handle_owner owner;
    codepage_scope codepage(0);
    scoped_error error;
    ASSERT_EQ(kovra_handle_open(owner.handle, sheet.string().c_str(), KOVRA_OPEN_READ, out(error)),
              1)
        << error_backtrace(error.get());
    EXPECT_EQ(narrow_text_of(owner.handle, 1, KOVRA_TEXT_TITLE), "(none)");
    EXPECT_EQ(narrow_text_of(owner.handle, 0, KOVRA_TEXT_GENRE), "(none)");
    EXPECT_EQ(remarks_of(owner.handle, KOVRA_DISC_REMARKS),
              (std::vector<remark>{{"GENRE", "Rock"},
                                   {"DATE", "1994"},
                                   {"DISCID", "860B640B"},
                                   {"", "free text after FILE"}}));
    EXPECT_EQ(indexes_of(owner.handle, 0).size(), 3u);
    // Each value left out is a warning of the open: the comment, the CD-TEXT
    // file, 12 texts of the disc and 13 of the tracks, and a remark.
    int32_t warnings = 0;
    ASSERT_EQ(kovra_handle_get_number_of_reading_warnings(owner.handle, &warnings, out(error)), 1);
    EXPECT_EQ(warnings, 28);
}

TEST(AccessMetadata, ASheetWithoutMetadataAndATrackOfTheCaller) {
    temporary_directory directory;
    const auto sheet = directory.write(
        "disc.cue", "FILE \"disc.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
    handle_owner owner;
    ASSERT_EQ(kovra_handle_open(owner.handle, sheet.string().c_str(), KOVRA_OPEN_READ, nullptr), 1);
    ASSERT_EQ(
        kovra_handle_append_track(owner.handle, 100, 10, KOVRA_TRACK_TYPE_AUDIO, 0, 100, nullptr),
        1);
    size_t size = 0;
    EXPECT_EQ(kovra_handle_get_disc_text_size(owner.handle, KOVRA_TEXT_TITLE, &size, nullptr), 0);
    EXPECT_EQ(kovra_handle_get_catalog_size(owner.handle, &size, nullptr), 0);
    EXPECT_EQ(indexes_of(owner.handle, 0), (std::vector<index_entry>{{1, 0}}));
    // The caller's track has no sheet statements: nothing, and no error.
    EXPECT_EQ(indexes_of(owner.handle, 1), std::vector<index_entry>{});
    EXPECT_EQ(kovra_handle_get_track_isrc_size(owner.handle, 1, &size, nullptr), 0);
    EXPECT_EQ(remarks_of(owner.handle, 1), std::vector<remark>{});
}

TEST(AccessMetadata, KeptWhenTheDataFilesLayTheSheetOutPerFile) {
    temporary_directory directory;
    // Each FILE's positions count from its own data file's start.
    directory.write("a.bin", std::string(300 * 2352, '\0'));
    directory.write("b.bin", std::string(300 * 2352, '\0'));
    const auto sheet = directory.write("disc.cue", "FILE \"a.bin\" BINARY\n"
                                                   "TRACK 01 AUDIO\n"
                                                   "TITLE \"one\"\n"
                                                   "INDEX 01 00:00:00\n"
                                                   "FILE \"b.bin\" BINARY\n"
                                                   "TRACK 02 AUDIO\n"
                                                   "TITLE \"two\"\n"
                                                   "INDEX 00 00:00:00\n"
                                                   "INDEX 01 00:02:00\n");
    handle_owner owner;
    ASSERT_EQ(kovra_handle_open(owner.handle, sheet.string().c_str(), KOVRA_OPEN_READ, nullptr), 1);
    scoped_error error;
    ASSERT_EQ(kovra_handle_open_data_files(owner.handle, out(error)), 1)
        << error_backtrace(error.get());
    uint64_t start = 0;
    uint64_t length = 0;
    uint8_t type = 0;
    int32_t file = 0;
    uint64_t file_start = 0;
    ASSERT_EQ(kovra_handle_get_track(owner.handle, 1, &start, &length, &type, &file, &file_start,
                                     nullptr),
              1);
    EXPECT_EQ(start, 450u) << "laid out per data file";
    EXPECT_EQ(narrow_text_of(owner.handle, 0, KOVRA_TEXT_TITLE), "one");
    EXPECT_EQ(narrow_text_of(owner.handle, 1, KOVRA_TEXT_TITLE), "two");
    // As the sheet writes them.
    EXPECT_EQ(indexes_of(owner.handle, 1), (std::vector<index_entry>{{0, 0}, {1, 150}}));
}

TEST(AccessMetadata, AllocationFailuresWhileTheMetadataIsKept) {
    temporary_directory directory;
    const auto sheet = directory.write("disc.cue", metadata_sheet("word"));
    const int allocations = for_each_allocation_failure([&] {
        kovra_handle_t *handle = nullptr;
        if (kovra_handle_initialize(&handle, nullptr) != 1) return false;
        const bool opened =
            kovra_handle_open(handle, sheet.string().c_str(), KOVRA_OPEN_READ, nullptr) == 1;
        kovra_handle_free(&handle, nullptr);
        return opened;
    });
    EXPECT_GT(allocations, 50);
}

} // namespace
