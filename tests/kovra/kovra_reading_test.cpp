// SPDX-License-Identifier: MIT
// The lenient reading of cue sheets beside the exact one: for small sheets of
// the forms that rippers, dumpers and burners write, the layout, the warnings
// (their lines, in the notify stream and counted) and the disc stream of the
// lenient reading, and what the exact reading makes of the same sheet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <kovra.h>

#include "helpers/disc_image.h"
#include "helpers/fault_injection.h"
#include "helpers/handle_owner.h"
#include "helpers/wide_text.h"

namespace {

struct track_row {
    uint64_t start_sector;
    uint64_t number_of_sectors;
    uint8_t type;
    int32_t data_file_index;
    uint64_t data_file_start_sector;
    bool operator==(const track_row &) const = default;
};

std::ostream &operator<<(std::ostream &stream, const track_row &row) {
    return stream << "(" << row.start_sector << ", " << row.number_of_sectors << ", "
                  << int{row.type} << ", " << row.data_file_index << ", "
                  << row.data_file_start_sector << ")";
}

struct data_file_row {
    std::string name;
    uint64_t sectors; // of 2352 bytes
};

constexpr uint8_t audio = KOVRA_TRACK_TYPE_AUDIO;
constexpr uint8_t mode1 = KOVRA_TRACK_TYPE_MODE1_2352;

struct sheet_case {
    const char *label;
    std::string sheet;
    std::vector<data_file_row> data_files;
    std::vector<track_row> tracks;       // of the lenient reading; empty when it refuses the sheet
    std::vector<std::string> warnings;   // each found in the notify stream, in this order
    std::string refusal;                 // part of the lenient reading's error, when it refuses
    bool exact_opens = false;            // the exact reading opens the sheet too
    std::vector<track_row> exact_tracks; // and lays it out so
};

// The warnings written to the notify stream by what run() does.
template <typename Action>
std::string notified(Action action) {
    FILE *stream = std::tmpfile();
    EXPECT_NE(stream, nullptr);
    EXPECT_EQ(kovra_notify_set_stream(stream, nullptr), 1);
    action();
    EXPECT_EQ(kovra_notify_set_stream(nullptr, nullptr), 1);
    std::rewind(stream);
    std::string text;
    for (int character = std::fgetc(stream); character != EOF; character = std::fgetc(stream))
        text += static_cast<char>(character);
    std::fclose(stream);
    return text;
}

std::vector<track_row> tracks_of(kovra_handle_t *handle) {
    std::vector<track_row> tracks;
    int32_t count = 0;
    EXPECT_EQ(kovra_handle_get_number_of_tracks(handle, &count, nullptr), 1);
    for (int32_t index = 0; index < count; index++) {
        track_row row{};
        EXPECT_EQ(kovra_handle_get_track(handle, index, &row.start_sector, &row.number_of_sectors,
                                         &row.type, &row.data_file_index,
                                         &row.data_file_start_sector, nullptr),
                  1);
        tracks.push_back(row);
    }
    return tracks;
}

struct opened {
    int result = 0; // of the open of the sheet and then of its data files
    std::string error;
    std::vector<track_row> tracks;
    std::string warnings;
    int32_t number_of_warnings = 0;
};

opened open_sheet(const temporary_directory &directory, const std::string &sheet, int reading) {
    opened outcome;
    const std::string path = directory.write("disc.cue", sheet).string();
    handle_owner owner;
    EXPECT_EQ(kovra_handle_set_reading(owner.handle, reading, nullptr), 1);
    outcome.warnings = notified([&] {
        scoped_error error;
        outcome.result = kovra_handle_open(owner.handle, path.c_str(), KOVRA_OPEN_READ, out(error));
        if (outcome.result == 1)
            outcome.result = kovra_handle_open_data_files(owner.handle, out(error));
        outcome.error = error_backtrace(error.get());
    });
    if (outcome.result == 1) outcome.tracks = tracks_of(owner.handle);
    EXPECT_EQ(kovra_handle_get_number_of_reading_warnings(owner.handle, &outcome.number_of_warnings,
                                                          nullptr),
              1);
    return outcome;
}

std::string utf16(const std::string &ascii, bool little_endian) {
    std::string text = little_endian ? "\xFF\xFE" : "\xFE\xFF";
    for (const char character : ascii) {
        text += little_endian ? std::string{character, '\0'} : std::string{'\0', character};
    }
    return text;
}

const std::string single = "FILE \"a.bin\" BINARY\n";

// A sheet that the lenient reading lays out as tracks with warnings; the
// exact reading refuses it, or lays it out as exact_tracks when they are
// given.
sheet_case accepted(const char *label, std::string sheet, std::vector<data_file_row> data_files,
                    std::vector<track_row> tracks, std::vector<std::string> warnings,
                    std::vector<track_row> exact_tracks = {}) {
    const bool exact_opens = !exact_tracks.empty();
    return {label, std::move(sheet), std::move(data_files),  std::move(tracks), std::move(warnings),
            {},    exact_opens,      std::move(exact_tracks)};
}

// A sheet that the lenient reading refuses with refusal; the exact reading
// lays it out as exact_tracks when they are given.
sheet_case refused(const char *label, std::string sheet, std::vector<data_file_row> data_files,
                   std::string refusal, std::vector<track_row> exact_tracks = {}) {
    const bool exact_opens = !exact_tracks.empty();
    return {label, std::move(sheet),   std::move(data_files), {},
            {},    std::move(refusal), exact_opens,           std::move(exact_tracks)};
}

std::vector<sheet_case> cases() {
    return {
        accepted("keywords in any case, numbers of one and three digits",
                 "file \"a.bin\" Binary\n  track 1 audio\n    index 001 0:0:0\n  Track 002 Audio\n"
                 "    Index 1 0:1:5\n",
                 {{"a.bin", 200}}, {{0, 80, audio, 0, 0}, {80, 120, audio, 0, 80}},
                 {"line 1: the keyword file read as FILE",
                  "line 1: the keyword Binary read as BINARY",
                  "line 2: the number 1 read as a number of two digits",
                  "line 3: the number 001 read as a number of two digits",
                  "line 3: the position 0:0:0 read as mm:ss:ff",
                  "line 4: the track type Audio read in upper case"}),
        accepted(
            "unknown commands and a trailing line that is no statement",
            single + "DATE 2001\nTRACK 01 AUDIO\n  INDEX 01 00:00:00\n  PREGAP_X 1\n\"garbage\n",
            {{"a.bin", 10}}, {{0, 10, audio, 0, 0}},
            {"line 2: unknown command DATE skipped", "line 5: unknown command PREGAP_X skipped",
             "line 6: garbage begins no statement"}),
        accepted("quoted and malformed CATALOG, ISRC with hyphens, malformed ISRC",
                 "CATALOG \"1234567890123\"\n" + single +
                     "CATALOG 12345678901X3\nTRACK 01 AUDIO\n"
                     "  ISRC US-ABC-99-12345\n  INDEX 01 00:00:00\nTRACK 02 AUDIO\n  ISRC 12\n"
                     "  INDEX 01 00:00:10\n",
                 {{"a.bin", 20}}, {{0, 10, audio, 0, 0}, {10, 10, audio, 0, 10}},
                 {"line 1: the quoted CATALOG value 1234567890123 read",
                  "line 3: the malformed CATALOG value 12345678901X3 skipped",
                  "line 5: the ISRC US-ABC-99-12345 read without its hyphens",
                  "line 8: the malformed ISRC value 12 skipped"}),
        accepted("an unquoted name with blanks, and a name that is a keyword",
                 "FILE My Disc (1).bin BINARY\nTRACK 01 AUDIO\n  INDEX 01 00:00:00\n"
                 "FILE BINARY BINARY\nTRACK 02 AUDIO\n  INDEX 01 00:00:00\n",
                 {{"My Disc (1).bin", 30}, {"BINARY", 20}},
                 {{0, 30, audio, 0, 0}, {30, 20, audio, 1, 0}},
                 {"line 1: the unquoted file name My Disc (1).bin read up to its file type",
                  "line 4: the keyword BINARY read as a file name"}),
        accepted("several statements on one line, and a bare frame count",
                 "FILE \"a.bin\" BINARY TRACK 01 AUDIO INDEX 01 00:00:00\nTRACK 02 AUDIO\n  INDEX "
                 "1 99\n",
                 {{"a.bin", 150}}, {{0, 99, audio, 0, 0}, {99, 51, audio, 0, 99}},
                 {"line 1: a second statement on the line (TRACK) read as a line of its own",
                  "line 1: a second statement on the line (INDEX) read as a line of its own",
                  "line 3: the position 99 read as a count of frames"}),
        accepted("a quote that is not closed stays on its line",
                 single + "TRACK 01 AUDIO\n  PERFORMER 'Til Tuesday\n  INDEX 01 00:00:00\n"
                          "TRACK 02 AUDIO\n  PERFORMER 'Til Tuesday\n  INDEX 01 00:00:05\n",
                 {{"a.bin", 10}}, {{0, 5, audio, 0, 0}, {5, 5, audio, 0, 5}},
                 {"line 3: the quote ' is not closed", "line 6: the quote ' is not closed"}),
        accepted("UTF-16 text, little-endian",
                 utf16(single + "TRACK 01 AUDIO\n  INDEX 01 00:00:00\n", true), {{"a.bin", 10}},
                 {{0, 10, audio, 0, 0}}, {"UTF-16 text (little-endian) decoded"}),
        accepted("UTF-16 text, big-endian",
                 utf16(single + "TRACK 01 AUDIO\n  INDEX 01 00:00:00\n", false), {{"a.bin", 10}},
                 {{0, 10, audio, 0, 0}}, {"UTF-16 text (big-endian) decoded"}),
        accepted("FLAGS after INDEX, POSTGAP before INDEX 01",
                 single + "TRACK 01 AUDIO\n  INDEX 01 00:00:00\n  FLAGS DCP\nTRACK 02 AUDIO\n"
                          "  POSTGAP 00:00:02\n  INDEX 01 00:00:10\n",
                 {{"a.bin", 20}}, {{0, 10, audio, 0, 0}, {10, 10, audio, 0, 10}},
                 {"line 4: FLAGS after INDEX read before the INDEX statements of track 01",
                  "line 6: POSTGAP before INDEX 01 read after the INDEX statements of track 02"}),
        accepted("a TRACK declared twice is merged",
                 single +
                     "TRACK 01 AUDIO\n  INDEX 01 00:00:00\nTRACK 02 AUDIO\n  INDEX 00 00:00:08\n"
                     "TRACK 02 AUDIO\n  INDEX 01 00:00:10\n",
                 {{"a.bin", 20}}, {{0, 10, audio, 0, 0}, {10, 10, audio, 0, 10}},
                 {"line 6: TRACK 02 declared again: merged with the first"}),
        accepted("a track with INDEX 00 only starts there",
                 single +
                     "TRACK 01 AUDIO\n  INDEX 01 00:00:00\nTRACK 02 AUDIO\n  INDEX 00 00:00:12\n",
                 {{"a.bin", 20}}, {{0, 12, audio, 0, 0}, {12, 8, audio, 0, 12}},
                 {"line 5: track 02 has an INDEX 00 only: read as its INDEX 01"},
                 // The exact reading appends no track for it.
                 {{0, 20, audio, 0, 0}}),
        accepted("tracks numbered from above 1, and from 1 again after a session",
                 single + "REM SESSION 01\nTRACK 05 AUDIO\n  INDEX 01 00:00:00\nREM SESSION 02\n"
                          "TRACK 01 MODE1/2352\n  INDEX 01 00:00:10\n",
                 {{"a.bin", 20}}, {{0, 10, audio, 0, 0}, {10, 10, mode1, 0, 10}},
                 {"line 3: track 05 read as track 01", "line 6: track 01 read as track 02"}),
        accepted("an INDEX 00 in the data file before its track's INDEX 01",
                 "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\n  INDEX 01 00:00:00\nTRACK 02 AUDIO\n"
                 "  INDEX 00 00:00:30\nFILE \"b.bin\" BINARY\n  INDEX 01 00:00:00\n",
                 {{"a.bin", 40}, {"b.bin", 25}}, {{0, 40, audio, 0, 0}, {40, 25, audio, 1, 0}},
                 {"line 5: the INDEX 00 of track 02 lies in the data file before the next FILE"}),
        accepted("a data track in a data file of audio only, which the ripper did not copy",
                 "FILE \"01.wav\" WAVE\nTRACK 01 AUDIO\n  INDEX 01 00:00:00\n"
                 "FILE \"02.wav\" WAVE\nTRACK 02 AUDIO\n  INDEX 01 00:00:00\n"
                 "TRACK 03 MODE1/2352\n  INDEX 01 00:00:40\n",
                 {{"01.wav", 30}, {"02.wav", 20}}, {{0, 30, audio, 0, 0}, {30, 20, audio, 1, 0}},
                 {"line 7: track 03, MODE1/2352, lies in a data file of audio only: a data track "
                  "that the ripper did not copy, left out"}),
        accepted("a data track after the audio tracks of one WAVE file",
                 "FILE \"album.wav\" WAVE\nTRACK 01 AUDIO\n  INDEX 01 00:00:00\n"
                 "TRACK 02 AUDIO\n  INDEX 01 00:00:10\nTRACK 03 MODE1/2352\n  INDEX 01 00:00:30\n",
                 {{"album.wav", 20}}, {{0, 10, audio, 0, 0}, {10, 10, audio, 0, 10}},
                 {"line 6: track 03, MODE1/2352, lies in a data file of audio only"}),
        refused("frames of 75 or more: refused leniently, kept by the exact reading",
                single +
                    "TRACK 01 AUDIO\n  INDEX 01 00:00:00\nTRACK 02 AUDIO\n  INDEX 01 00:00:80\n",
                {{"a.bin", 100}}, "line 5: the position 00:00:80 has frames of 75 or more",
                {{0, 80, audio, 0, 0}, {80, 20, audio, 0, 80}}),
        refused("a position of four parts is refused, naming the line",
                single + "TRACK 01 AUDIO\n  INDEX 01 00:00:00:00\n", {{"a.bin", 10}},
                "line 3: the position 00:00:00:00 is not mm:ss:ff"),
        refused("a TRACK before the first FILE is refused, naming the line",
                "TRACK 01 AUDIO\n  INDEX 01 00:00:00\n" + single, {{"a.bin", 10}},
                "line 1: a TRACK before the first FILE"),
    };
}

std::string stored(uint64_t sectors) {
    return std::string(static_cast<size_t>(sectors) * 2352, '\0');
}

// The bytes of a data file of sectors of 2352 bytes: a RIFF WAVE file of
// 16-bit stereo PCM for a name that ends in .wav, else the sectors alone.
std::string data_file_bytes(const std::string &name, uint64_t sectors) {
    const std::string data = stored(sectors);
    if (!name.ends_with(".wav")) return data;
    const auto little = [](uint32_t value, int bytes) {
        std::string text;
        for (int index = 0; index < bytes; index++)
            text += static_cast<char>((value >> (8 * index)) & 0xFF);
        return text;
    };
    const auto size = static_cast<uint32_t>(data.size());
    return "RIFF" + little(36 + size, 4) + "WAVEfmt " + little(16, 4) + little(1, 2) +
           little(2, 2) + little(44100, 4) + little(44100 * 4, 4) + little(4, 2) + little(16, 2) +
           "data" + little(size, 4) + data;
}

TEST(LenientReading, SheetsAsProgramsWriteThem) {
    for (const sheet_case &row : cases()) {
        SCOPED_TRACE(row.label);
        temporary_directory directory;
        for (const data_file_row &file : row.data_files)
            directory.write(file.name, data_file_bytes(file.name, file.sectors));

        const opened lenient = open_sheet(directory, row.sheet, KOVRA_READING_LENIENT);
        if (row.tracks.empty()) {
            EXPECT_EQ(lenient.result, -1);
            EXPECT_NE(lenient.error.find(row.refusal), std::string::npos) << lenient.error;
        } else {
            EXPECT_EQ(lenient.result, 1) << lenient.error;
            EXPECT_EQ(lenient.tracks, row.tracks);
        }
        // The warnings come in the order of the rows, one line each, counted.
        size_t from = 0;
        for (const std::string &warning : row.warnings) {
            const size_t found = lenient.warnings.find(warning, from);
            EXPECT_NE(found, std::string::npos) << warning << "\nin:\n" << lenient.warnings;
            if (found != std::string::npos) from = found;
        }
        int32_t lines = 0;
        for (const char character : lenient.warnings)
            lines += character == '\n' ? 1 : 0;
        EXPECT_EQ(lenient.number_of_warnings, lines);
        EXPECT_GE(static_cast<size_t>(lines), row.warnings.size());

        const opened exact = open_sheet(directory, row.sheet, KOVRA_READING_EXACT);
        EXPECT_EQ(exact.number_of_warnings, 0);
        if (row.exact_opens) {
            EXPECT_EQ(exact.result, 1) << exact.error;
            EXPECT_EQ(exact.tracks, row.exact_tracks);
        } else {
            EXPECT_EQ(exact.result, -1) << ::testing::PrintToString(exact.tracks);
        }
    }
}

// A sheet of the exact form reads alike both ways, without a warning.
TEST(LenientReading, ExactSheetsGiveNoWarning) {
    temporary_directory directory;
    directory.write("a.bin", stored(30));
    const std::string sheet = "REM COMMENT \"made by hand\"\nFILE \"a.bin\" BINARY\n"
                              "  TRACK 01 MODE1/2352\n    FLAGS DCP\n    INDEX 01 00:00:00\n"
                              "  TRACK 02 AUDIO\n    PREGAP 00:00:02\n    INDEX 00 00:00:10\n"
                              "    INDEX 01 00:00:12\n    POSTGAP 00:00:01\n";
    const opened lenient = open_sheet(directory, sheet, KOVRA_READING_LENIENT);
    const opened exact = open_sheet(directory, sheet, KOVRA_READING_EXACT);
    ASSERT_EQ(lenient.result, 1) << lenient.error;
    ASSERT_EQ(exact.result, 1) << exact.error;
    EXPECT_EQ(lenient.tracks, exact.tracks);
    EXPECT_EQ(lenient.warnings, "");
    EXPECT_EQ(lenient.number_of_warnings, 0);
}

// Data files kept where users keep them are found in both readings, each
// with a warning; a name never reaches outside the cue sheet's directory.
TEST(DataFileLookup, FallbacksFindTheFilesAndStayInTheSheetsDirectory) {
    struct lookup_case {
        const char *label;
        std::string name;   // in the FILE statement
        std::string stored; // where the data file is, below the temporary directory
        std::string found;  // the warning's end, or empty when the open must fail
    };
    const std::vector<lookup_case> lookups = {
        {"the folder kept, backslashes", "Album\\01 Song.bin", "sheet/Album/01 Song.bin",
         "sheet/Album/01 Song.bin (its folder kept)"},
        {"the folder kept, slashes", "Album/Disc 1/a.bin", "sheet/Album/Disc 1/a.bin",
         "sheet/Album/Disc 1/a.bin (its folder kept)"},
        {"the name in another case", "DISC.BIN", "sheet/disc.bin",
         "sheet/disc.bin (its name matched without regard to case)"},
        {"a Cyrillic name in another case", "\xD0\x94\xD0\x98\xD0\xA1\xD0\x9A.bin",
         "sheet/\xD0\xB4\xD0\xB8\xD1\x81\xD0\xBA.bin",
         "sheet/\xD0\xB4\xD0\xB8\xD1\x81\xD0\xBA.bin (its name matched without regard to "
         "case)"},
        {"the folder gone, the name in another case", "Old\\Place\\Track.BIN", "sheet/track.bin",
         "sheet/track.bin (its name matched without regard to case)"},
        {"a name that climbs out", "..\\outside.bin", "outside.bin", ""},
        {"a name that climbs out with slashes", "../outside.bin", "outside.bin", ""},
        {"a folder that climbs out", "Album/../../outside.bin", "outside.bin", ""},
    };
    // Names in the sheets are UTF-8.
    int codepage = 0;
    ASSERT_EQ(kovra_get_codepage(&codepage, nullptr), 1);
    ASSERT_EQ(kovra_set_codepage(0, nullptr), 1);
    for (const lookup_case &row : lookups) {
        SCOPED_TRACE(row.label);
#if defined(_WIN32)
        // On Windows the file system matches names in another case; the one
        // the tests run on may fold ASCII letters only.
        if (std::any_of(row.name.begin(), row.name.end(),
                        [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
            continue;
        }
#endif
        temporary_directory directory;
        std::filesystem::create_directories(directory.path() / "sheet");
        std::filesystem::create_directories(
            (directory.path() / from_utf8(row.stored)).parent_path());
        directory.write(row.stored, stored(10));
        const std::string sheet =
            "FILE \"" + row.name + "\" BINARY\nTRACK 01 MODE1/2352\n  INDEX 01 00:00:00\n";
        const std::string path = directory.write("sheet/disc.cue", sheet).string();
        for (const int reading : {KOVRA_READING_EXACT, KOVRA_READING_LENIENT}) {
            handle_owner owner;
            ASSERT_EQ(kovra_handle_set_reading(owner.handle, reading, nullptr), 1);
            int result = 0;
            const std::string warnings = notified([&] {
                ASSERT_EQ(kovra_handle_open(owner.handle, path.c_str(), KOVRA_OPEN_READ, nullptr),
                          1);
                result = kovra_handle_open_data_files(owner.handle, nullptr);
            });
            if (row.found.empty()) {
                EXPECT_EQ(result, -1);
                EXPECT_EQ(warnings, "");
                continue;
            }
            EXPECT_EQ(result, 1);
            int32_t count = 0;
            EXPECT_EQ(kovra_handle_get_number_of_reading_warnings(owner.handle, &count, nullptr),
                      1);
#if defined(_WIN32)
            // The file system compares names without regard to case: the
            // first lookup finds such a name.
            if (row.found.ends_with("without regard to case)")) {
                EXPECT_EQ(warnings, "");
                EXPECT_EQ(count, 0);
                continue;
            }
#endif
            const std::string expected =
                to_utf8(directory.path() / from_utf8(row.found).make_preferred()) + "\n";
            EXPECT_TRUE(warnings.ends_with(expected)) << warnings << "\nnot ending in\n"
                                                      << expected;
            EXPECT_EQ(count, 1);
        }
    }
    EXPECT_EQ(kovra_set_codepage(codepage, nullptr), 1);
}

// Every allocation of a lenient open and of finding the data files by the
// fallbacks may fail: the open then fails, and leaks nothing.
TEST(LenientReading, AllocationFailuresFailTheOpen) {
    temporary_directory directory;
    std::filesystem::create_directories(directory.path() / "Album");
    directory.write("Album/a.bin", stored(20));
    directory.write("B.BIN", stored(10));
    const std::string path =
        directory
            .write("disc.cue", "file Album\\a.bin binary\n track 1 audio\n index 1 0\n"
                               " track 2 audio | index 0 00:00:10\nfile \"b.bin\" binary\n"
                               " index 01 00:00:00\n")
            .string();
    const int allocations = for_each_allocation_failure([&] {
        kovra_handle_t *handle = nullptr;
        if (kovra_handle_initialize(&handle, nullptr) != 1) return false;
        kovra_error_t *error = nullptr;
        const bool opened = kovra_handle_set_reading(handle, KOVRA_READING_LENIENT, &error) == 1 &&
                            kovra_handle_open(handle, path.c_str(), KOVRA_OPEN_READ, &error) == 1 &&
                            kovra_handle_open_data_files(handle, &error) == 1;
        kovra_error_free(&error);
        kovra_handle_free(&handle, nullptr);
        return opened;
    });
    EXPECT_GT(allocations, 20);
}

TEST(LenientReading, SetReadingChecksItsArguments) {
    handle_owner owner;
    scoped_error error;
    EXPECT_EQ(kovra_handle_set_reading(nullptr, KOVRA_READING_LENIENT, out(error)), -1);
    EXPECT_EQ(kovra_handle_set_reading(owner.handle, 2, out(error)), -1);
    int32_t count = 0;
    EXPECT_EQ(kovra_handle_get_number_of_reading_warnings(nullptr, &count, out(error)), -1);
    EXPECT_EQ(kovra_handle_get_number_of_reading_warnings(owner.handle, nullptr, out(error)), -1);
}

} // namespace
