// SPDX-License-Identifier: MIT
// The cue sheet actions and the parse entry: the disc layout that a cue sheet
// gives, the checks of the actions, what a failed parse leaves, several
// parses at once.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <kovra.h>

#include "kovra/cue/cue_grammar.h"
#include "kovra/cue/cue_parser.h"
#include "kovra/cue/cue_parser_state.h"
#include "kovra/cue/cue_scanner.h"
#include "helpers/error_text.h"
#include "helpers/handle_owner.h"
#include "tesk/tesk_memory.h"

namespace {

// A run of sectors, used for sessions and lead-outs alike. A length of 0 means that nothing later
// in the sheet fixed the end, as for the last session of two_session_layout, {51750, 0}. The
// defaulted comparison is what EXPECT_EQ needs and compares both members.
struct range {
    uint64_t start_sector;
    uint64_t number_of_sectors;
    bool operator==(const range &) const = default;
};

// One track as the handle reports it. The last track of a sheet shows number_of_sectors 0, since a
// track gets its length from what follows it.
struct track {
    uint64_t start_sector;
    uint64_t number_of_sectors;
    uint8_t type;
    // Counts from zero in the order of the FILE statements: a track after the fourth FILE has
    // index 3.
    int32_t data_file_index;
    // Counted inside the data file, not on the disc. When a second file begins at disc sector
    // 45000 and its track starts at 45150, this is 45150 - 45000 = 150.
    uint64_t data_file_start_sector;
    bool operator==(const track &) const = default;
};

struct data_file {
    std::string name;
    uint8_t type;
    bool operator==(const data_file &) const = default;
};

// All that the tests compare of a handle, copied into plain values so that it outlives the handle.
// The comparison goes through the vectors in order, so entries must match in sequence as well as
// in content.
struct layout {
    std::vector<data_file> data_files;
    std::vector<range> sessions;
    std::vector<range> lead_outs;
    std::vector<track> tracks;
    bool operator==(const layout &) const = default;
};

// Found by GoogleTest through the namespace of layout, so that a failed EXPECT_EQ prints readable
// lists instead of raw bytes. It has to stay in the same namespace as the type.
std::ostream &operator<<(std::ostream &stream, const layout &value) {
    stream << "files:";
    // The types are uint8_t, which a stream would print as a character; int{} makes them print as
    // numbers here and in the tracks below.
    for (const auto &each : value.data_files)
        stream << " (" << each.name << ", " << int{each.type} << ")";
    stream << " sessions:";
    for (const auto &each : value.sessions)
        stream << " (" << each.start_sector << ", " << each.number_of_sectors << ")";
    stream << " lead-outs:";
    for (const auto &each : value.lead_outs)
        stream << " (" << each.start_sector << ", " << each.number_of_sectors << ")";
    stream << " tracks:";
    for (const auto &each : value.tracks) {
        stream << " (" << each.start_sector << ", " << each.number_of_sectors << ", "
               << int{each.type} << ", " << each.data_file_index << ", "
               << each.data_file_start_sector << ")";
    }
    return stream;
}

// Reads the whole disc layout back through the public getters. The checks are EXPECT and not
// ASSERT because ASSERT returns without a value, which a function that returns a layout cannot do.
// After a failed getter the zero or empty initial values are what goes on to the comparison.
layout layout_of(kovra_handle_t *handle) {
    layout result;
    int32_t count = 0;
    EXPECT_EQ(kovra_handle_get_number_of_data_files(handle, &count, nullptr), 1);
    for (int32_t index = 0; index < count; index++) {
        kovra_data_file_t *file = nullptr;
        EXPECT_EQ(kovra_handle_get_data_file(handle, index, &file, nullptr), 1);
        size_t size = 0;
        // The size counts the terminating zero, so the string is made that long for the call and
        // then cut by one: "disc.bin" is reported as 9 and kept as 8 characters. Without the cut
        // the names would never equal the expected ones.
        EXPECT_EQ(kovra_data_file_get_filename_size(file, &size, nullptr), 1);
        std::string name(size, '\0');
        EXPECT_EQ(kovra_data_file_get_filename(file, name.data(), size, nullptr), 1);
        name.resize(size - 1);
        uint8_t type = 0;
        EXPECT_EQ(kovra_data_file_get_type(file, &type, nullptr), 1);
        // Each data file object is released by the caller within its round; the name and type have
        // been copied out before this.
        EXPECT_EQ(kovra_data_file_free(&file, nullptr), 1);
        result.data_files.push_back({name, type});
    }
    EXPECT_EQ(kovra_handle_get_number_of_sessions(handle, &count, nullptr), 1);
    // The one count variable is refilled before each of the four loops, so a getter must stay
    // directly ahead of the loop that uses its result.
    for (int32_t index = 0; index < count; index++) {
        range value = {};
        EXPECT_EQ(kovra_handle_get_session(handle, index, &value.start_sector,
                                           &value.number_of_sectors, nullptr),
                  1);
        result.sessions.push_back(value);
    }
    EXPECT_EQ(kovra_handle_get_number_of_lead_outs(handle, &count, nullptr), 1);
    for (int32_t index = 0; index < count; index++) {
        range value = {};
        EXPECT_EQ(kovra_handle_get_lead_out(handle, index, &value.start_sector,
                                            &value.number_of_sectors, nullptr),
                  1);
        result.lead_outs.push_back(value);
    }
    EXPECT_EQ(kovra_handle_get_number_of_tracks(handle, &count, nullptr), 1);
    for (int32_t index = 0; index < count; index++) {
        track value = {};
        EXPECT_EQ(kovra_handle_get_track(
                      handle, index, &value.start_sector, &value.number_of_sectors, &value.type,
                      &value.data_file_index, &value.data_file_start_sector, nullptr),
                  1);
        result.tracks.push_back(value);
    }
    return result;
}

// The layout is filled in for failed parses too, because several tests check what a failure leaves
// in the handle.
struct parse_outcome {
    // Returned by cue_parser_parse_buffer: 1 when the sheet was parsed, -1 when it was refused or
    // an action failed.
    int result;
    layout disc;
    std::string backtrace; // empty when no error was set
};

// Parses text, with its two zero bytes, into a new handle; standard error is
// captured unless the caller runs on another thread.
parse_outcome parse(std::string_view text, bool capture_errors = true) {
    // A fresh copy with its zero bytes added is needed because the views carry only the text, and
    // the parse takes a writable buffer whose size includes those two bytes.
    std::vector<uint8_t> buffer(text.begin(), text.end());
    buffer.resize(text.size() + 2, 0);
    handle_owner owner;
    scoped_error error;
    // GoogleTest allows a single capture of standard error in the process at a time, so two
    // threads must not both come through here with capture_errors set.
    if (capture_errors) testing::internal::CaptureStderr();
    const int result = cue_parser_parse_buffer(owner.handle, buffer.data(), buffer.size(), &error);
    // The captured text is dropped: this helper only keeps syntax error lines out of the test
    // output. Tests that check the line call the parser themselves.
    if (capture_errors) testing::internal::GetCapturedStderr();
    // The layout and the backtrace are copied while owner and error still exist; both are
    // destroyed when the function returns.
    return {result, layout_of(owner.handle), error.get() ? error_backtrace(error.get()) : ""};
}

// Kept short because they fill most rows of the expected layouts; other types are written out in
// full.
constexpr uint8_t audio = KOVRA_TRACK_TYPE_AUDIO;
constexpr uint8_t binary = KOVRA_FILE_TYPE_BINARY;

// Positions are minutes, seconds and frames, with 75 frames to a second and one sector to a frame.
// INDEX 01 of track 2 at 10:02:00 is (10 * 60 + 2) * 75 = 45150. Its INDEX 00 at 45000 does not
// end track 1 here, which runs up to 45150.
constexpr char single_session_sheet[] = "FILE \"disc.bin\" BINARY\n"
                                        "TRACK 01 MODE1/2352\n"
                                        "INDEX 01 00:00:00\n"
                                        "TRACK 02 AUDIO\n"
                                        "INDEX 00 10:00:00\n"
                                        "INDEX 01 10:02:00\n";

// Has a lead-out with a gap before the next session, so that sessions, lead-outs and tracks all
// get a length. The positions used are 05:00:00 = 22500, 10:00:00 = 45000 and 11:30:00 = 51750.
constexpr char two_session_sheet[] = "REM SESSION 01\n"
                                     "FILE \"disc.bin\" BINARY\n"
                                     "TRACK 01 AUDIO\n"
                                     "INDEX 01 00:00:00\n"
                                     "TRACK 02 AUDIO\n"
                                     "INDEX 01 05:00:00\n"
                                     "REM LEAD-OUT 10:00:00\n"
                                     "REM SESSION 02\n"
                                     "TRACK 03 MODE2/2352\n"
                                     "INDEX 01 11:30:00\n";

// Without a REM SESSION or REM LEAD-OUT statement in the sheet both lists stay empty; no session
// is made up for it.
const layout single_session_layout = {
    {{"disc.bin", binary}},
    {},
    {},
    {{0, 45150, KOVRA_TRACK_TYPE_MODE1_2352, 0, 0}, {45150, 0, audio, 0, 45150}}};

// The lead-out lasts from 45000 to the start of session 2, 51750 - 45000 = 6750 sectors, and the
// first session includes it. Track 2 ends where the lead-out begins, 45000 - 22500 = 22500
// sectors, and not at the next track.
const layout two_session_layout = {{{"disc.bin", binary}},
                                   {{0, 51750}, {51750, 0}},
                                   {{45000, 6750}},
                                   {{0, 22500, audio, 0, 0},
                                    {22500, 22500, audio, 0, 22500},
                                    {51750, 0, KOVRA_TRACK_TYPE_MODE2_2352, 0, 51750}}};

TEST(CueParser, SheetsGiveTheirLayouts) {
    const struct {
        std::string text;
        layout expected;
    } cases[] = {
        {single_session_sheet, single_session_layout},
        {two_session_sheet, two_session_layout},
        {"FILE a.bin BINARY\n", {{{"a.bin", binary}}, {}, {}, {}}},
        // A later data file begins at the first index of its first track,
        // where the track before ends.
        {"FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
         "FILE \"b.bin\" BINARY\nTRACK 02 AUDIO\nINDEX 01 10:02:00\n",
         {{{"a.bin", binary}, {"b.bin", binary}},
          {},
          {},
          {{0, 45150, audio, 0, 0}, {45150, 0, audio, 1, 0}}}},
        {"FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
         "FILE \"b.bin\" BINARY\nTRACK 02 AUDIO\nINDEX 00 10:00:00\nINDEX 01 10:02:00\n",
         {{{"a.bin", binary}, {"b.bin", binary}},
          {},
          {},
          {{0, 45000, audio, 0, 0}, {45150, 0, audio, 1, 150}}}},
        // The first track runs past its own INDEX 01 up to the next track.
        {"FILE a BINARY\nTRACK 01 AUDIO\nINDEX 00 00:00:00\nINDEX 01 00:02:00\n"
         "TRACK 02 AUDIO\nINDEX 01 01:00:00\n",
         {{{"a", binary}}, {}, {}, {{0, 4500, audio, 0, 0}, {4500, 0, audio, 0, 4500}}}},
        // Types that the tables lack are undefined, without an error.
        {"FILE a.ogg OGG\nTRACK 01 MODE3/2352\n",
         {{{"a.ogg", KOVRA_FILE_TYPE_UNDEFINED}}, {}, {}, {{0, 0, 0, 0, 0}}}},
        {"FILE a MOTOROLA\nFILE b AIFF\nFILE c WAVE\nFILE d MP3\nTRACK 01 CDG\n",
         {{{"a", KOVRA_FILE_TYPE_MOTOROLA},
           {"b", KOVRA_FILE_TYPE_AIFF},
           {"c", KOVRA_FILE_TYPE_WAVE},
           {"d", KOVRA_FILE_TYPE_MP3}},
          {},
          {},
          {{0, 0, KOVRA_TRACK_TYPE_CDG, 3, 0}}}},
        // Track 0 and index 0 start their sequences; track 0 is a track of
        // the layout like any other, alone or before track 1.
        {"FILE a BINARY\nTRACK 00 CDI/2336\nINDEX 00 00:00:00\nINDEX 01 00:00:00\n"
         "INDEX 02 00:01:00\nREM RUN-OUT 00:10:00\nTRACK 01 CDI/2352\nINDEX 01 00:20:00\n",
         {{{"a", binary}},
          {},
          {},
          {{0, 750, KOVRA_TRACK_TYPE_CDI_2336, 0, 0},
           {1500, 0, KOVRA_TRACK_TYPE_CDI_2352, 0, 1500}}}},
        {"FILE a BINARY\nTRACK 00 MODE1/2352\nINDEX 01 00:00:00\n",
         {{{"a", binary}}, {}, {}, {{0, 0, KOVRA_TRACK_TYPE_MODE1_2352, 0, 0}}}},
        // A byte order mark is skipped.
        {"\xef\xbb\xbf"
         "FILE a BINARY\n",
         {{{"a", binary}}, {}, {}, {}}},
    };
    for (const auto &each : cases) {
        const parse_outcome outcome = parse(each.text);
        EXPECT_EQ(outcome.result, 1) << each.text;
        EXPECT_EQ(outcome.backtrace, "") << each.text;
        EXPECT_EQ(outcome.disc, each.expected) << each.text;
    }
}

// A flex scanner writes a zero byte after the current token and puts the old byte back when it
// goes on, so the buffer is changed during the parse. The sheet adds a name in single quotes and
// ends without a line end, to cover the restoring after the last token too.
TEST(CueParser, ParseLeavesTheTextAsItFoundIt) {
    // Parsed again once the data files are open, the text must be intact.
    const std::string text = std::string(two_session_sheet) + "FILE 'c d.bin' WAVE\n" +
                             "TRACK 04 AUDIO\nINDEX 01 12:00:00\nREM LEAD-OUT 13:00:00";
    std::vector<uint8_t> buffer(text.begin(), text.end());
    buffer.resize(text.size() + 2, 0);
    // Taken after the resize, so the comparison covers the two zero bytes as well as the text.
    const std::vector<uint8_t> before = buffer;
    handle_owner owner;
    // ASSERT, since an untouched buffer would prove little if the parse had stopped early.
    ASSERT_EQ(cue_parser_parse_buffer(owner.handle, buffer.data(), buffer.size(), nullptr), 1);
    EXPECT_EQ(buffer, before);
}

// Here the caller says where each data file begins on the disc and how many sectors it holds. With
// first sectors {0, 10}, INDEX 01 at 00:00:02 in the second file lies at 10 + 2 = 12 on the disc
// and at 2 in the file. A lead-out at 00:00:06 lies at 10 + 6 = 16, which a file of 6 sectors
// still allows.
TEST(CueParser, PositionsPerDataFile) {
    constexpr uint8_t mode1 = KOVRA_TRACK_TYPE_MODE1_2352;
    // Shared by three rows that differ in the size of the second file. Its INDEX 01 at sector 2
    // fits a file of 6 sectors, but not one of 2, where it would sit at the end, nor one of 1.
    const std::string two_files = "FILE a BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                                  "FILE b BINARY\nTRACK 02 AUDIO\nINDEX 00 00:00:00\n"
                                  "INDEX 01 00:00:02\n";
    // The expected layouts list no data files: this entry leaves them out of the handle, though
    // the tracks still carry their data file index. Result 0 means that the positions do not fit
    // the files, as with a RUN-OUT at sector 11 of a file that holds 10.
    const struct {
        std::string text;
        std::vector<uint64_t> first_sectors;
        std::vector<uint64_t> stored_sectors;
        int result;
        layout expected; // when the placement fits
    } cases[] = {
        // Every position counts from its own data file's start; a lead-out
        // may lie at the end of its file.
        {two_files + "REM LEAD-OUT 00:00:06\n",
         {0, 10},
         {10, 6},
         1,
         {{}, {}, {{16, 0}}, {{0, 10, audio, 0, 0}, {12, 0, audio, 1, 2}}}},
        {"REM SESSION 01\nFILE a BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
         "REM SESSION 02\nFILE b BINARY\nTRACK 02 MODE1/2352\nINDEX 01 00:00:00\n",
         {0, 30},
         {30, 20},
         1,
         {{}, {{0, 30}, {30, 0}}, {}, {{0, 30, audio, 0, 0}, {30, 0, mode1, 1, 0}}}},
        // An index at the end of its data file, or beyond it.
        {two_files, {0, 10}, {10, 2}, 0, {}},
        {two_files, {0, 10}, {10, 1}, 0, {}},
        {"FILE a BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nREM RUN-OUT 00:00:11\n"
         "FILE b BINARY\nTRACK 02 AUDIO\nINDEX 01 00:00:00\n",
         {0, 10},
         {10, 5},
         0,
         {}},
        // A data file without a track of its own.
        {"FILE a BINARY\nFILE b BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
         {0, 10},
         {10, 5},
         0,
         {}},
    };
    for (const auto &each : cases) {
        std::vector<uint8_t> buffer(each.text.begin(), each.text.end());
        buffer.resize(each.text.size() + 2, 0);
        // Only points into the two vectors of the row, which outlive the call. The count is taken
        // from first_sectors, so stored_sectors must have the same number of entries in every row.
        const cue_data_file_placement placement = {each.first_sectors.data(),
                                                   each.stored_sectors.data(),
                                                   static_cast<int32_t>(each.first_sectors.size())};
        handle_owner owner;
        scoped_error error;
        testing::internal::CaptureStderr();
        const int result = cue_parser_parse_buffer_per_file(owner.handle, buffer.data(),
                                                            buffer.size(), &placement, &error);
        // A placement that does not fit is reported by the result alone: nothing on standard error
        // and, as checked below, no error object. That tells it apart from a syntax error, which
        // prints a line, and from a failed action, which sets an error.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << each.text;
        EXPECT_EQ(result, each.result) << each.text;
        EXPECT_EQ(error.get(), nullptr) << each.text;
        // For result 0 the contents of the handle are left unchecked, so nothing here may be taken
        // as a promise about them.
        if (each.result == 1) {
            EXPECT_EQ(layout_of(owner.handle), each.expected) << each.text;
        }
    }
}

// The last two rows show that the keyword must match as a whole: MODE1 without a sector size and
// AUDIO with one are both undefined.
TEST(CueParser, EveryTrackTypeKeyword) {
    const struct {
        const char *keyword;
        uint8_t type;
    } cases[] = {
        {"AUDIO", KOVRA_TRACK_TYPE_AUDIO},           {"CDG", KOVRA_TRACK_TYPE_CDG},
        {"MODE1/2048", KOVRA_TRACK_TYPE_MODE1_2048}, {"MODE1/2352", KOVRA_TRACK_TYPE_MODE1_2352},
        {"MODE2/2048", KOVRA_TRACK_TYPE_MODE2_2048}, {"MODE2/2324", KOVRA_TRACK_TYPE_MODE2_2324},
        {"MODE2/2336", KOVRA_TRACK_TYPE_MODE2_2336}, {"MODE2/2352", KOVRA_TRACK_TYPE_MODE2_2352},
        {"CDI/2336", KOVRA_TRACK_TYPE_CDI_2336},     {"CDI/2352", KOVRA_TRACK_TYPE_CDI_2352},
        {"MODE1", KOVRA_TRACK_TYPE_UNDEFINED},       {"AUDIO/2352", KOVRA_TRACK_TYPE_UNDEFINED}};
    for (const auto &each : cases) {
        const parse_outcome outcome =
            parse(std::string("FILE a BINARY\nTRACK 01 ") + each.keyword + "\n");
        // Stops the test before the element below is read from an empty vector.
        ASSERT_EQ(outcome.disc.tracks.size(), 1u) << each.keyword;
        EXPECT_EQ(outcome.disc.tracks[0].type, each.type) << each.keyword;
    }
}

// A failing action ends the parse with -1 and its own message. Tracks appended earlier stay, and
// the track still pending is appended as well: after TRACK 03 follows TRACK 01, the handle holds
// track 1 as {0, 0} because nothing valid had ended it.
TEST(CueParser, FailedActionsReportTheirErrorAndKeepWhatWasAppended) {
    const std::string header = "FILE a BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n";
    // The position rows go backwards on purpose: 05:00:00 is sector 22500, which comes before the
    // start or lead-out already set at 10:00:00, sector 45000. In those with a second track, track
    // 1 keeps the length 45000 it got before the failure.
    const struct {
        std::string text;
        std::string backtrace;
        std::vector<track> tracks;
    } cases[] = {
        {"FILE \"\" BINARY\n", "cue_parser: invalid filename.", {}},
        {header + "TRACK 03 AUDIO\n",
         "cue_parser: unsupported track number - values are not sequential.",
         {{0, 0, audio, 0, 0}}},
        {"REM SESSION 01\nREM SESSION 03\nFILE a BINARY\n",
         "cue_parser: unsupported session number - values are not sequential.",
         {}},
        {"REM SESSION 02\nFILE a BINARY\n",
         "cue_parser: unsupported session number - values are not sequential.",
         {}},
        {header + "INDEX 03 00:01:00\n",
         "cue_parser: unsupported index number - values are not sequential.",
         {{0, 0, audio, 0, 0}}},
        {"FILE a BINARY\nTRACK 01 AUDIO\nINDEX 02 00:00:00\n",
         "cue_parser: unsupported index number - values are not sequential.",
         {{0, 0, audio, 0, 0}}},
        // An INDEX 01 before the start of the pending track.
        {header + "TRACK 02 AUDIO\nINDEX 01 10:00:00\nTRACK 03 AUDIO\nINDEX 01 05:00:00\n",
         "cue_parser: invalid track start sector value preceeds previous.",
         {{0, 45000, audio, 0, 0}, {45000, 0, audio, 0, 45000}}},
        {header + "TRACK 02 AUDIO\nINDEX 01 10:00:00\nREM LEAD-OUT 05:00:00\n",
         "cue_parser: invalid lead-out start sector value preceeds previous track start sector.",
         {{0, 45000, audio, 0, 0}, {45000, 0, audio, 0, 45000}}},
        {header + "TRACK 02 AUDIO\nINDEX 01 10:00:00\nREM RUN-OUT 05:00:00\n",
         "cue_parser: invalid track start sector value preceeds previous.",
         {{0, 45000, audio, 0, 0}, {45000, 0, audio, 0, 45000}}},
        // After an audio track an INDEX 00 before the latest lead-out.
        {header + "REM LEAD-OUT 10:00:00\nTRACK 02 AUDIO\nINDEX 00 05:00:00\n",
         "cue_parser: invalid lead-out start sector value preceeds previous.",
         {{0, 0, audio, 0, 0}}},
    };
    for (const auto &each : cases) {
        const parse_outcome outcome = parse(each.text);
        EXPECT_EQ(outcome.result, -1) << each.text;
        EXPECT_EQ(outcome.backtrace, each.backtrace) << each.text;
        // Compares only the tracks, so the rows need not spell out the data files that were
        // appended as well.
        EXPECT_EQ(outcome.disc.tracks, each.tracks) << each.text;
    }
}

// Session 2 is set to start at 10:00:00, sector 45000, by the INDEX 01 of track 2. The INDEX 00 of
// track 3 at 05:00:00, sector 22500, then falls before it.
TEST(CueParser, SessionStartBeforeThePreviousSessionFails) {
    const parse_outcome outcome = parse("REM SESSION 01\nFILE a BINARY\n"
                                        "TRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                                        "REM SESSION 02\nTRACK 02 AUDIO\nINDEX 01 10:00:00\n"
                                        "TRACK 03 AUDIO\nINDEX 00 05:00:00\n");
    EXPECT_EQ(outcome.result, -1);
    EXPECT_EQ(outcome.backtrace,
              "cue_parser: invalid session start sector value preceeds previous.");
    // The pending session follows the one appended at the INDEX 01 of track 2.
    EXPECT_EQ(outcome.disc.sessions, (std::vector<range>{{0, 45000}, {45000, 0}}));
}

// The bare word ABC is refused after TITLE, so TRACK 04 is never reached. The layout still equals
// that of the whole sheet before it, including session 2 and track 3, which were pending when the
// parse stopped.
TEST(CueParser, FailedParseKeepsWhatItAppendedAndAppendsThePending) {
    const parse_outcome outcome =
        parse(std::string(two_session_sheet) + "TITLE ABC\n" + "TRACK 04 AUDIO\n");
    EXPECT_EQ(outcome.result, -1);
    EXPECT_EQ(outcome.backtrace, "") << "a syntax error sets no error";
    EXPECT_EQ(outcome.disc, two_session_layout);
}

// The mark is skipped only when all three bytes open the buffer. After it the offsets go on from
// 3, so TRACK is reported at 3, and the end of an otherwise empty sheet at 2, one before the scan
// start. Two of its bytes alone, or the mark on a later line, are ordinary tokens and refused.
TEST(CueParser, ByteOrderMarkIsSkippedOnlyAtTheStartAndCountsInOffsets) {
    const struct {
        std::string text;
        std::string line;
    } cases[] = {
        {"\xef\xbb\xbf", "syntax error at token:  (offset: 2 size: 1)\n"},
        {"\xef\xbb\xbfTRACK 01 AUDIO\n", "syntax error at token: TRACK (offset: 3 size: 5)\n"},
        {"FILE a BINARY\n\xef\xbb\xbf\n",
         "syntax error at token: \xef\xbb\xbf (offset: 14 size: 3)\n"},
        {"\xef\xbb", "syntax error at token: \\xef\\xbb (offset: 0 size: 2)\n"},
    };
    for (const auto &each : cases) {
        std::vector<uint8_t> buffer(each.text.begin(), each.text.end());
        buffer.resize(each.text.size() + 2, 0);
        // The parser is called directly because parse() throws away the line that is checked here.
        handle_owner owner;
        testing::internal::CaptureStderr();
        EXPECT_EQ(cue_parser_parse_buffer(owner.handle, buffer.data(), buffer.size(), nullptr), -1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), each.line);
    }
}

// The buffer has to end in two zero bytes. One that ends in a zero and another byte, or that has a
// single byte, fails with -1 before anything is added to the handle and without setting an error.
TEST(CueParser, BuffersThatCannotBeScanned) {
    handle_owner owner;
    scoped_error error;
    uint8_t unterminated[] = {'F', 'I', 'L', 'E', 0, 'x'};
    EXPECT_EQ(cue_parser_parse_buffer(owner.handle, unterminated, sizeof(unterminated), &error),
              -1);
    uint8_t too_short[] = {0};
    EXPECT_EQ(cue_parser_parse_buffer(owner.handle, too_short, sizeof(too_short), &error), -1);
    // Covers both calls above, which share the error object. It has to come before the null handle
    // call, which does set an error.
    EXPECT_EQ(error.get(), nullptr);
    EXPECT_EQ(layout_of(owner.handle), layout{});

    EXPECT_EQ(cue_parser_parse_buffer(nullptr, too_short, sizeof(too_short), &error), -1);
    // The buffer passed is too short as well, yet the handle is what gets reported.
    EXPECT_EQ(error_backtrace(error.get()), "cue_parser: invalid handle.");
}

// Fails the first allocation of the parse, then the second and so on, with a new handle each time,
// until a round finishes before reaching the chosen allocation. That round must succeed with the
// full layout, which ends the loop, so the number of allocations need not be known here.
TEST(CueParser, FailedAllocationsFailTheParseWithoutLeaks) {
    // Only the parse runs with the failure armed, not the handle's creation.
    for (int failing_allocation = 1;; failing_allocation++) {
        // std::end of the array lies past the terminating zero of the literal, so the copy already
        // holds one zero byte and needs only one more.
        std::vector<uint8_t> buffer(std::begin(two_session_sheet), std::end(two_session_sheet));
        buffer.push_back(0);
        handle_owner owner;
        scoped_error error;
        tesk_memory_fail_at(failing_allocation);
        const int result =
            cue_parser_parse_buffer(owner.handle, buffer.data(), buffer.size(), &error);
        // Read before the injection is switched off, which in turn happens before the checks and
        // the reading of the layout, so that those run with normal allocations.
        const bool injected = tesk_memory_failure_injected();
        tesk_memory_fail_at(0);
        if (!injected) {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(layout_of(owner.handle), two_session_layout);
            break;
        }
        EXPECT_EQ(result, -1) << "allocation " << failing_allocation;
        EXPECT_NE(error.get(), nullptr) << "allocation " << failing_allocation;
    }
}

TEST(CueParser, FatalScannerErrorFailsTheParseAndTheProcessLives) {
    // A scanner without a buffer makes its own as the first token is asked
    // for; with that allocation failing, the scanner machinery meets a fatal
    // error, which flex would end the process with.
    handle_owner owner;
    scoped_error error;
    cue_scanner_extra extra = {0, nullptr, nullptr};
    yyscan_t scanner = nullptr;
    ASSERT_EQ(cue_scanner_lex_init_extra(&extra, &scanner), 0);
    cue_parser_state state;
    cue_parser_state_initialize(&state, owner.handle, scanner, &error);
    cue_token_value value{};
    tesk_memory_fail_at(1);
    const int token = cue_parser_lex(&value, &state);
    tesk_memory_fail_at(0);
    // A token that the grammar accepts nowhere ends the parse; nothing after it.
    EXPECT_EQ(token, CUE_PARSER_UNDEF);
    EXPECT_EQ(state.scanner_failed, 1);
    EXPECT_EQ(cue_parser_lex(&value, &state), 0);
    ASSERT_NE(error.get(), nullptr);
    EXPECT_EQ(error.get()->domain, TESK_ERROR_DOMAIN_RUNTIME);
    EXPECT_EQ(error_backtrace(error.get()),
              "cue_parser_lex: unable to scan the cue sheet: out of dynamic memory in "
              "yyensure_buffer_stack().");
    cue_scanner_lex_destroy(scanner);
}

// Two different sheets are parsed side by side 200 times each. State shared between parses would
// show as a wrong result or as parts of the other sheet's layout.
TEST(CueParser, SheetsParsedOnSeveralThreadsAtOnce) {
    // Runs without the capture of standard error, which two threads cannot share. Each thread
    // writes only its own flag.
    const auto run = [](const char *sheet, const layout &expected, bool *all_right) {
        for (int round = 0; round < 200; round++) {
            const parse_outcome outcome = parse(sheet, false);
            if (outcome.result != 1 || !(outcome.disc == expected)) *all_right = false;
        }
    };
    bool first_right = true;
    bool second_right = true;
    // std::thread copies the layout for its thread, and the reference parameter binds to that
    // copy. The flags go in as pointers and must outlive the threads.
    std::thread first(run, single_session_sheet, single_session_layout, &first_right);
    std::thread second(run, two_session_sheet, two_session_layout, &second_right);
    // The flags may be read only after both joins; earlier reads would race with the threads.
    first.join();
    second.join();
    EXPECT_TRUE(first_right);
    EXPECT_TRUE(second_right);
}

} // namespace
