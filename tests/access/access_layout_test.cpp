// SPDX-License-Identifier: MIT
// Sheets with several data files laid out by the data files' sizes, pregaps
// read as their own track's sectors, and a last line without its line end:
// the layout and the whole disc stream of small images written by the tests.
#include <gtest/gtest.h>

#include <kovra.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "helpers/disc_image.h"
#include "helpers/error_text.h"
#include "helpers/fault_injection.h"
#include "helpers/handle_owner.h"

namespace {

constexpr uint8_t audio = KOVRA_TRACK_TYPE_AUDIO;
constexpr uint8_t mode1 = KOVRA_TRACK_TYPE_MODE1_2352;
constexpr uint8_t mode2 = KOVRA_TRACK_TYPE_MODE2_2352;

// Stored sector i of data file j holds the user data of sector j * 100000 + i.
constexpr uint64_t file_stride = 100000;

// A run of equally stored sectors; a file that mixes kinds needs one segment for each run, as in a
// data track followed by audio.
struct segment {
    sector_kind kind;
    uint64_t count;
};

// The place of a data_file in its vector sets the numbers of its sectors and is also the
// data_file_index a row expects, so the vector must follow the order of the FILE lines in the
// sheet.
struct data_file {
    std::string name;
    std::vector<segment> segments; // one after another from the file's start
    // Looked at only when segments is empty. It counts bytes, not sectors, hence 45150 * 2352 for
    // a file of 45150 sectors.
    uint64_t sparse_size = 0;      // else a file of this many zero bytes, never read
};

// One row of an expected layout, with the values that the two track getters give for one index.
// The defaulted comparison covers all six fields, so a track that differs in its pregap alone
// still fails a test.
struct track {
    // Counted from the start of the disc. For a track with a pregap this is the sector after the
    // pregap, so the pregap lies at start_sector - pregap_sectors.
    uint64_t start_sector;
    // Leaves out the track's own pregap but takes in the pregap of the next track when both lie in
    // one data file: in the merged image track 1 has 20 sectors of its own and counts 25.
    uint64_t number_of_sectors;
    uint8_t type;
    int32_t data_file_index;
    // Counted from the start of the track's own data file and past the pregap stored there: 150
    // for track 2 of the split image, whose file begins with 150 pregap sectors.
    uint64_t data_file_start_sector;
    // The default lets rows for tracks without a pregap leave the last value out.
    uint64_t pregap_sectors = 0;
    bool operator==(const track &) const = default;
};

// GoogleTest uses this to print the tracks when a comparison fails. It has to stay in the
// namespace of track to be found by argument-dependent lookup. The type is widened to int because
// a uint8_t would be printed as a character.
std::ostream &operator<<(std::ostream &stream, const track &value) {
    return stream << "(" << value.start_sector << ", " << value.number_of_sectors << ", "
                  << int{value.type} << ", " << value.data_file_index << ", "
                  << value.data_file_start_sector << ", " << value.pregap_sectors << ")";
}

// A run of the disc stream: the user data of stored sectors first .. first +
// count - 1 of data file `file`, or count sectors of zeros when file is -1.
struct piece {
    // Signed so that -1 can mark zeros; stream_of takes any negative value that way.
    int file;
    // Counts from the start of the data file, not of a track: {1, 6, 8} skips the six audio
    // sectors that come before the data track in the second file. It has no effect when file is
    // negative.
    uint64_t first;
    uint64_t count;
};

// Collects the layout through the public getters. The checks are EXPECT, so a failing getter marks
// the test as failed but the collecting goes on: a failed count leaves an empty vector, and a
// failed track keeps the zeros it was given here. The layout depends on when this is called, since
// opening the data files changes the sector counts.
std::vector<track> tracks_of(kovra_handle_t *handle) {
    std::vector<track> tracks;
    int count = 0;
    EXPECT_EQ(kovra_handle_get_number_of_tracks(handle, &count, nullptr), 1);
    for (int index = 0; index < count; index++) {
        track value = {};
        EXPECT_EQ(kovra_handle_get_track(
                      handle, index, &value.start_sector, &value.number_of_sectors, &value.type,
                      &value.data_file_index, &value.data_file_start_sector, nullptr),
                  1);
        EXPECT_EQ(kovra_handle_get_track_pregap(handle, index, &value.pregap_sectors, nullptr), 1);
        tracks.push_back(value);
    }
    return tracks;
}

uint64_t number_of_sectors(kovra_handle_t *handle) {
    uint64_t count = 0;
    EXPECT_EQ(kovra_handle_get_number_of_sectors(handle, &count, nullptr), 1);
    return count;
}

// Writes the data files and the sheet into directory; returns the sheet's path.
std::filesystem::path write_image(const temporary_directory &directory, const std::string &sheet,
                                  const std::vector<data_file> &files) {
    // The position of the file in the vector is the j of the numbering. A file must stay below
    // file_stride sectors, or its numbers would run into those of the next file and a read from
    // the wrong file could go unseen.
    for (size_t file = 0; file < files.size(); file++) {
        std::vector<uint8_t> bytes;
        uint64_t stored = 0;
        for (const segment &part : files[file].segments) {
            append(bytes, stored_sectors(part.kind, file * file_stride + stored, part.count));
            // Audio sectors advance the number too. In the merged image the audio starts at number
            // 20, after 20 data sectors, so a number always matches the place in the file.
            stored += part.count;
        }
        const auto path = directory.write(files[file].name, bytes);
        // The file was just written empty; growing it gives it its size without building that many
        // bytes in memory. Only the size matters to the layout.
        if (files[file].segments.empty())
            std::filesystem::resize_file(path, files[file].sparse_size);
    }
    // The sheet goes into the same directory as the data files because it names them without a
    // path.
    return directory.write("disc.cue", sheet);
}

// Builds the expected bytes at 2048 for each sector, whatever the 2352 bytes stored on disk hold.
// Data pieces are built as mode 1 even where the file is mode 2, as in the split image: the same
// sector number is expected to give the same user data in both.
std::vector<uint8_t> stream_of(const std::vector<piece> &pieces) {
    std::vector<uint8_t> bytes;
    for (const piece &run : pieces) {
        if (run.file < 0) {
            // Audio tracks, and the pregaps before them, are expected as zeros in the stream
            // although the stored audio sectors have contents of their own.
            bytes.resize(bytes.size() + run.count * 2048, 0);
        } else {
            // The cast comes before the multiplication so that the sector number is computed in 64
            // bits; the negative values were sorted out above.
            append(bytes, expected_stream(sector_kind::mode1_2352,
                                          static_cast<uint64_t>(run.file) * file_stride + run.first,
                                          run.count));
        }
    }
    return bytes;
}

// The whole disc stream, read in pieces of chunk bytes.
std::vector<uint8_t> read_all(kovra_handle_t *handle, size_t chunk, scoped_error &error) {
    std::vector<uint8_t> stream;
    std::vector<uint8_t> buffer(chunk);
    // The handle keeps its position between reads, and the caller reads the stream twice from one
    // handle: without this the second pass would start at the end and return nothing.
    EXPECT_EQ(kovra_handle_seek_offset(handle, 0, SEEK_SET, nullptr), 0);
    for (;;) {
        const int64_t count =
            kovra_handle_read_buffer(handle, buffer.data(), buffer.size(), out(error));
        // Zero is the end of the stream. A negative count is a failed read: it is reported with
        // its backtrace, and the bytes read so far are returned, so the caller's comparison fails
        // as well.
        if (count <= 0) {
            EXPECT_EQ(count, 0) << error_backtrace(error.get());
            break;
        }
        // Only count bytes are taken, since the last read can fill just part of the buffer and the
        // rest still holds bytes of the read before.
        stream.insert(stream.end(), buffer.begin(), buffer.begin() + count);
    }
    return stream;
}

// A data track of 20 sectors and three audio tracks of 10, each after a
// pregap of 5, in one data file.
const std::string merged_sheet = "FILE \"disc.bin\" BINARY\n"
                                 "  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
                                 "  TRACK 02 AUDIO\n    INDEX 00 00:00:20\n    INDEX 01 00:00:25\n"
                                 "  TRACK 03 AUDIO\n    INDEX 00 00:00:35\n    INDEX 01 00:00:40\n"
                                 "  TRACK 04 AUDIO\n    INDEX 00 00:00:50\n    INDEX 01 00:00:55\n";
// The 45 audio sectors are three times 5 of pregap and 10 of track. They follow the 20 data
// sectors, which puts the pregaps at sectors 20, 35 and 50, where the sheet has each INDEX 00.
const std::vector<data_file> merged_files = {
    {"disc.bin", {{sector_kind::mode1_2352, 20}, {sector_kind::audio, 45}}}};

// One data file per track, positions counting from the start of each.
const std::string split_sheet = "FILE \"g (Track 1).bin\" BINARY\n"
                                "  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
                                "FILE \"g (Track 2).bin\" BINARY\n"
                                "  TRACK 02 AUDIO\n    INDEX 00 00:00:00\n    INDEX 01 00:02:00\n";
// INDEX 01 at 00:02:00 is 2 * 75 = 150 sectors into the second file, which leaves 600 - 150 = 450
// sectors for track 2.
const std::vector<data_file> split_files = {{"g (Track 1).bin", {{sector_kind::mode2_2352, 1000}}},
                                            {"g (Track 2).bin", {{sector_kind::audio, 600}}}};

TEST(AccessLayout, SheetsAndDataFileSizesGiveTheirLayoutAndStream) {
    const struct {
        const char *name;
        std::string sheet;
        std::vector<data_file> files;
        std::vector<track> tracks;
        uint64_t number_of_sectors;
        std::vector<piece> stream; // empty: the stream is not read
    } cases[] = {
        {"split data and audio",
         split_sheet,
         split_files,
         {{0, 1000, mode2, 0, 0}, {1150, 450, audio, 1, 150, 150}},
         1600,
         {{0, 0, 1000}, {-1, 0, 600}}},
        {"two data tracks split, the second after a pregap",
         "FILE \"a.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
         "FILE \"b.bin\" BINARY\n  TRACK 02 MODE1/2352\n    INDEX 00 00:00:00\n"
         "    INDEX 01 00:00:05\n",
         {{"a.bin", {{sector_kind::mode1_2352, 20}}}, {"b.bin", {{sector_kind::mode1_2352, 15}}}},
         {{0, 20, mode1, 0, 0}, {25, 10, mode1, 1, 5, 5}},
         35,
         {{0, 0, 20}, {1, 0, 15}}},
        {"six files, pregaps in later files",
         "FILE \"t1.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
         "FILE \"t2.bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 00 00:00:00\n    INDEX 01 00:00:03\n"
         "FILE \"t3.bin\" BINARY\n  TRACK 03 MODE1/2352\n    INDEX 00 00:00:00\n"
         "    INDEX 01 00:00:02\n"
         "FILE \"t4.bin\" BINARY\n  TRACK 04 AUDIO\n    INDEX 01 00:00:03\n"
         "FILE \"t5.bin\" BINARY\n  TRACK 05 AUDIO\n    INDEX 01 00:00:00\n"
         "FILE \"t6.bin\" BINARY\n  TRACK 06 AUDIO\n    INDEX 00 00:00:00\n    INDEX 01 00:00:03\n",
         {{"t1.bin", {{sector_kind::mode1_2352, 10}}},
          {"t2.bin", {{sector_kind::audio, 8}}},
          {"t3.bin", {{sector_kind::mode1_2352, 8}}},
          {"t4.bin", {{sector_kind::audio, 8}}},
          {"t5.bin", {{sector_kind::audio, 8}}},
          {"t6.bin", {{sector_kind::audio, 8}}}},
         {{0, 10, mode1, 0, 0},
          {13, 5, audio, 1, 3, 3},
          {20, 6, mode1, 2, 2, 2},
          {29, 5, audio, 3, 3, 3},
          {34, 8, audio, 4, 0},
          {45, 5, audio, 5, 3, 3}},
         50,
         {{0, 0, 10}, {-1, 0, 8}, {2, 0, 8}, {-1, 0, 24}}},
        {"two sessions, a data file each",
         "REM SESSION 01\nFILE \"a.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
         "REM SESSION 02\nFILE \"b.bin\" BINARY\n  TRACK 02 MODE1/2352\n    INDEX 01 00:00:00\n",
         {{"a.bin", {{sector_kind::audio, 30}}}, {"b.bin", {{sector_kind::mode1_2352, 20}}}},
         {{0, 30, audio, 0, 0}, {30, 20, mode1, 1, 0}},
         50,
         {{-1, 0, 30}, {1, 0, 20}}},
        {"absolute, a later data file beginning at an INDEX 00",
         "FILE \"a.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
         "FILE \"b.bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 00 00:00:20\n    INDEX 01 00:00:25\n",
         {{"a.bin", {{sector_kind::mode1_2352, 20}}}, {"b.bin", {{sector_kind::audio, 15}}}},
         {{0, 20, mode1, 0, 0}, {25, 10, audio, 1, 5, 5}},
         35,
         {{0, 0, 20}, {-1, 0, 15}}},
        {"absolute, a later data file beginning at an INDEX 01",
         "FILE \"a.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
         "FILE \"b.bin\" BINARY\n  TRACK 02 MODE1/2352\n    INDEX 01 00:00:20\n",
         {{"a.bin", {{sector_kind::mode1_2352, 20}}}, {"b.bin", {{sector_kind::mode1_2352, 10}}}},
         {{0, 20, mode1, 0, 0}, {20, 10, mode1, 1, 0}},
         30,
         {{0, 0, 20}, {1, 0, 10}}},
        {"absolute, two tracks in the last data file",
         "FILE \"a.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
         "FILE \"b.bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 01 00:00:20\n"
         "  TRACK 03 MODE1/2352\n    INDEX 01 00:00:26\n",
         {{"a.bin", {{sector_kind::mode1_2352, 20}}},
          {"b.bin", {{sector_kind::audio, 6}, {sector_kind::mode1_2352, 8}}}},
         {{0, 20, mode1, 0, 0}, {20, 6, audio, 1, 0}, {26, 8, mode1, 1, 6}},
         34,
         {{0, 0, 20}, {-1, 0, 6}, {1, 6, 8}}},
        {"data and three audio tracks with pregaps in one file",
         merged_sheet,
         merged_files,
         {{0, 25, mode1, 0, 0},
          {25, 15, audio, 0, 25, 5},
          {40, 15, audio, 0, 40, 5},
          {55, 10, audio, 0, 55, 5}},
         65,
         {{0, 0, 20}, {-1, 0, 45}}},
        {"a data track's pregap inside the track before, in one file",
         "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
         "  TRACK 02 MODE1/2352\n    INDEX 00 00:00:08\n    INDEX 01 00:00:10\n",
         {{"disc.bin", {{sector_kind::audio, 8}, {sector_kind::mode1_2352, 12}}}},
         {{0, 10, audio, 0, 0}, {10, 10, mode1, 0, 10, 2}},
         20,
         {{-1, 0, 8}, {0, 8, 12}}},
        // A track numbered 00 is kept, alone or before track 01.
        {"TRACK 00 before TRACK 01",
         "FILE \"disc.bin\" BINARY\n  TRACK 00 MODE1/2352\n    INDEX 01 00:00:00\n"
         "  TRACK 01 AUDIO\n    INDEX 01 00:00:12\n",
         {{"disc.bin", {{sector_kind::mode1_2352, 12}, {sector_kind::audio, 8}}}},
         {{0, 12, mode1, 0, 0}, {12, 8, audio, 0, 12}},
         20,
         {{0, 0, 12}, {-1, 0, 8}}},
        {"TRACK 00 alone",
         "FILE \"disc.bin\" BINARY\n  TRACK 00 MODE1/2352\n    INDEX 01 00:00:00\n",
         {{"disc.bin", {{sector_kind::mode1_2352, 9}}}},
         {{0, 9, mode1, 0, 0}},
         9,
         {{0, 0, 9}}},
        {"the first track runs past its own INDEX 01",
         "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 00 00:00:00\n"
         "    INDEX 01 00:00:02\n  TRACK 02 MODE1/2352\n    INDEX 01 00:00:10\n",
         {{"disc.bin", {{sector_kind::audio, 10}, {sector_kind::mode1_2352, 5}}}},
         {{0, 10, audio, 0, 0}, {10, 5, mode1, 0, 10}},
         15,
         {{-1, 0, 10}, {0, 10, 5}}},
        {"no line end after the last statement",
         "FILE \"a.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
         "FILE \"b.bin\" BINARY\n  TRACK 02 MODE1/2352\n    INDEX 01 00:00:00",
         {{"a.bin", {{sector_kind::mode1_2352, 4}}}, {"b.bin", {{sector_kind::mode1_2352, 3}}}},
         {{0, 4, mode1, 0, 0}, {4, 3, mode1, 1, 0}},
         7,
         {{0, 0, 4}, {1, 0, 3}}},
        // The first data file holds as many sectors as the positions say.
        {"a later FILE before an INDEX 01 at 10:02:00",
         "FILE \"a.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
         "FILE \"b.bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 01 10:02:00\n",
         {{"a.bin", {}, 45150 * 2352}, {"b.bin", {{sector_kind::audio, 10}}}},
         {{0, 45150, mode1, 0, 0}, {45150, 10, audio, 1, 0}},
         45160,
         {}},
        // Whatever the size of the first data file: it fits the positions, or
        // no reading fits and the layout stays as parsed.
        {"audio at 0, data at 1000 in a file of 500, the first file fitting",
         "FILE \"audio.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
         "FILE \"data.bin\" BINARY\n  TRACK 02 MODE1/2352\n    INDEX 01 00:13:25\n",
         {{"audio.bin", {{sector_kind::audio, 1000}}},
          {"data.bin", {{sector_kind::mode1_2352, 500}}}},
         {{0, 1000, audio, 0, 0}, {1000, 500, mode1, 1, 0}},
         1500,
         {{-1, 0, 1000}, {1, 0, 500}}},
        // The per-file reading has no data file to count a position before
        // the first FILE from: it does not fit, and the sheet stays as parsed.
        {"a lead-out before the first FILE",
         "REM LEAD-OUT 00:00:02\nFILE \"a.bin\" BINARY\n  TRACK 01 MODE1/2352\n"
         "    INDEX 01 00:00:00\nFILE \"b.bin\" BINARY\n  TRACK 02 MODE1/2352\n"
         "    INDEX 01 00:00:00\n",
         {{"a.bin", {{sector_kind::mode1_2352, 5}}}, {"b.bin", {{sector_kind::mode1_2352, 5}}}},
         {{0, 2, mode1, 0, 0}, {0, 5, mode1, 1, 0}},
         5,
         {}},
        {"audio at 0, data at 1000 in a file of 500, no reading fitting",
         "FILE \"audio.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
         "FILE \"data.bin\" BINARY\n  TRACK 02 MODE1/2352\n    INDEX 01 00:13:25\n",
         {{"audio.bin", {{sector_kind::audio, 1200}}},
          {"data.bin", {{sector_kind::mode1_2352, 500}}}},
         {{0, 1000, audio, 0, 0}, {1000, 500, mode1, 1, 0}},
         1500,
         {{-1, 0, 1000}, {1, 0, 500}}},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        temporary_directory directory;
        handle_owner owner;
        const auto sheet = write_image(directory, test.sheet, test.files);
        scoped_error error;
        ASSERT_EQ(kovra_handle_open(owner.handle, sheet.string().c_str(), 1, out(error)), 1)
            << error_backtrace(error.get());
        ASSERT_EQ(kovra_handle_open_data_files(owner.handle, out(error)), 1)
            << error_backtrace(error.get());
        EXPECT_EQ(tracks_of(owner.handle), test.tracks);
        EXPECT_EQ(number_of_sectors(owner.handle), test.number_of_sectors);
        if (test.stream.empty()) continue;
        const std::vector<uint8_t> expected = stream_of(test.stream);
        ASSERT_EQ(expected.size(), test.number_of_sectors * 2048);
        // Whole sectors and odd pieces, so that reads start inside pregaps.
        for (const size_t chunk : {size_t{1} << 20, size_t{3 * 2048 + 100}}) {
            EXPECT_EQ(read_all(owner.handle, chunk, error), expected) << "chunk " << chunk;
        }
    }
}

TEST(AccessLayout, BeforeTheDataFilesOpenTheLayoutIsAsParsed) {
    temporary_directory directory;
    const auto sheet = write_image(directory, split_sheet, split_files);
    handle_owner owner;
    ASSERT_EQ(kovra_handle_open(owner.handle, sheet.string().c_str(), 1, nullptr), 1);
    // Positions from the start of the first data file: the second file begins
    // at the INDEX 00 of its track, at sector 0.
    EXPECT_EQ(tracks_of(owner.handle),
              (std::vector<track>{{0, 0, mode2, 0, 0}, {150, 0, audio, 1, 150, 150}}));
    int reading = -1;
    ASSERT_EQ(kovra_handle_get_positions_reading(owner.handle, &reading, nullptr), 1);
    EXPECT_EQ(reading, KOVRA_POSITIONS_ABSOLUTE);
    ASSERT_EQ(kovra_handle_open_data_files(owner.handle, nullptr), 1);
    EXPECT_EQ(tracks_of(owner.handle),
              (std::vector<track>{{0, 1000, mode2, 0, 0}, {1150, 450, audio, 1, 150, 150}}));
    // The library says which reading it chose; callers need not compare layouts.
    ASSERT_EQ(kovra_handle_get_positions_reading(owner.handle, &reading, nullptr), 1);
    EXPECT_EQ(reading, KOVRA_POSITIONS_PER_DATA_FILE);

    // Closed and opened again, the sheet is laid out anew.
    ASSERT_EQ(kovra_handle_close(owner.handle, nullptr), 0);
    EXPECT_EQ(kovra_handle_get_positions_reading(owner.handle, &reading, nullptr), -1);
    ASSERT_EQ(kovra_handle_open(owner.handle, sheet.string().c_str(), 1, nullptr), 1);
    ASSERT_EQ(kovra_handle_get_positions_reading(owner.handle, &reading, nullptr), 1);
    EXPECT_EQ(reading, KOVRA_POSITIONS_ABSOLUTE);
    ASSERT_EQ(kovra_handle_open_data_files(owner.handle, nullptr), 1);
    EXPECT_EQ(number_of_sectors(owner.handle), 1600u);
}

// The image has 15 sectors: 8 of data, 2 of audio in the place of track 2's pregap, and 5 of data.
// Audio stored there makes the pregap bytes differ from anything a verified data sector would
// give, and also from zeros.
TEST(AccessLayout, PregapSectorsReadWhereverAReadStarts) {
    temporary_directory directory;
    const auto sheet = write_image(
        directory,
        "FILE \"disc.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
        "  TRACK 02 MODE1/2352\n    INDEX 00 00:00:08\n    INDEX 01 00:00:10\n",
        {{"disc.bin",
          {{sector_kind::mode1_2352, 8}, {sector_kind::audio, 2}, {sector_kind::mode1_2352, 5}}}});
    handle_owner owner;
    ASSERT_EQ(kovra_handle_open(owner.handle, sheet.string().c_str(), 1, nullptr), 1);
    ASSERT_EQ(kovra_handle_open_data_files(owner.handle, nullptr), 1);
    // Sectors 8 and 9, counted in track 1, are track 2's pregap: the audio
    // stored there passes unverified, bytes 16 to 2063 of each.
    std::vector<uint8_t> expected = expected_stream(sector_kind::mode1_2352, 0, 8);
    for (const uint64_t sector : {uint64_t{8}, uint64_t{9}}) {
        // The stored numbers equal the disc sectors here, since this is data file 0 and all its
        // sectors count from 0. Byte 16 is where user data begins in a raw mode 1 sector, after 12
        // bytes of synchronisation and 4 of header.
        const auto raw = audio_sector(sector);
        expected.insert(expected.end(), raw.begin() + 16, raw.begin() + 16 + 2048);
    }
    append(expected, expected_stream(sector_kind::mode1_2352, 10, 5));
    // Each read of 3000 bytes crosses a sector boundary. The first takes 2043 bytes of sector 7
    // and 957 of the pregap; the second starts exactly at the pregap; the third starts 700 bytes
    // into it; the last takes 48 bytes of sector 9, all of sector 10 and 904 bytes of sector 11.
    for (const int64_t offset : {7 * 2048 + 5, 8 * 2048, 8 * 2048 + 700, 9 * 2048 + 2000}) {
        std::vector<uint8_t> buffer(3000);
        scoped_error error;
        ASSERT_EQ(kovra_handle_read_buffer_at_offset(owner.handle, buffer.data(), buffer.size(),
                                                     offset, out(error)),
                  3000)
            << offset << error_backtrace(error.get());
        EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), expected.begin() + offset)) << offset;
    }
}

// The counterpart to the unverified pregap: a sector in the data track's own part must still be
// checked, even though the track's length also covers the next track's pregap.
TEST(AccessLayout, DamagedSectorInsideADataTrackStillFails) {
    temporary_directory directory;
    const auto sheet = write_image(directory, merged_sheet, merged_files);
    {
        // Rebuilds the bytes write_image has just stored, with the same sector numbers, and
        // replaces disc.bin with the damaged copy before the handle opens it.
        auto bytes = stored_sectors(sector_kind::mode1_2352, 0, 20);
        append(bytes, stored_sectors(sector_kind::audio, 20, 45));
        // Byte 3 of sector 7 lies in the 12-byte synchronisation pattern, where a raw data sector
        // has 0xff.
        bytes[7 * 2352 + 3] = 0x12;
        directory.write("disc.bin", bytes);
    }
    handle_owner owner;
    ASSERT_EQ(kovra_handle_open(owner.handle, sheet.string().c_str(), 1, nullptr), 1);
    ASSERT_EQ(kovra_handle_open_data_files(owner.handle, nullptr), 1);
    std::vector<uint8_t> buffer(65 * 2048);
    scoped_error error;
    // The read covers the whole disc and fails as a whole: the seven good sectors before the
    // damaged one are not reported as a short count.
    EXPECT_EQ(kovra_handle_read_buffer(owner.handle, buffer.data(), buffer.size(), out(error)), -1);
    EXPECT_EQ(
        error_message(error.get(), 0),
        "kovra_io_handle_copy_sector_data_to_buffer: unsupported sector synchronisation data.");
    // Past it, the rest of the track and the pregap after it read.
    EXPECT_EQ(kovra_handle_read_buffer_at_offset(owner.handle, buffer.data(), 58 * 2048, 8 * 2048,
                                                 nullptr),
              57 * 2048);
}

// The image has 6 audio sectors, a pregap of 2 and 3 data sectors, 11 in all; track 2 starts at 6
// + 2 = 8. It is written outside the lambda, so that a run covers only the handle's work and the
// checks on it.
TEST(AccessLayout, AllocationFailuresWhileLayingOutPerDataFile) {
    temporary_directory directory;
    const auto sheet = write_image(
        directory,
        "REM SESSION 01\nFILE \"a.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
        "REM SESSION 02\nFILE \"b.bin\" BINARY\n  TRACK 02 MODE1/2352\n    INDEX 00 00:00:00\n"
        "    INDEX 01 00:00:02\n",
        {{"a.bin", {{sector_kind::audio, 6}}}, {"b.bin", {{sector_kind::mode1_2352, 5}}}});
    // Each run makes and frees its own handle, so a run that failed halfway leaves no state to the
    // next. It returns true only if the opens, the full read and the layout are all right; a
    // failed allocation that went unreported but spoiled the layout would thus not pass as
    // success.
    const int allocations = for_each_allocation_failure([&] {
        kovra_handle_t *handle = nullptr;
        if (kovra_handle_initialize(&handle, nullptr) != 1) return false;
        std::vector<uint8_t> buffer(11 * 2048);
        // The order matters: tracks_of holds EXPECT checks and comes last, so it runs only after
        // the calls before it have succeeded. A failed open or read just returns false and doesn't
        // fail the test.
        const bool succeeded =
            kovra_handle_open(handle, sheet.string().c_str(), 1, nullptr) == 1 &&
            kovra_handle_open_data_files(handle, nullptr) == 1 &&
            kovra_handle_read_buffer(handle, buffer.data(), buffer.size(), nullptr) == 11 * 2048 &&
            tracks_of(handle) == std::vector<track>{{0, 6, audio, 0, 0}, {8, 3, mode1, 1, 2, 2}};
        kovra_handle_free(&handle, nullptr);
        return succeeded;
    });
    // Guards against a run that hardly allocates, in which the failures would exercise next to
    // nothing.
    EXPECT_GT(allocations, 10);
}

} // namespace
