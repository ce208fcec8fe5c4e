// SPDX-License-Identifier: MIT
// Opening cue sheets and data files by path, the media values, seeking,
// reading and closing, on images that the tests write themselves.
#include <gtest/gtest.h>

#include <kovra.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "helpers/disc_image.h"
#include "helpers/error_text.h"
#if !defined(_WIN32)
#include "helpers/fifo_guard.h"
#endif
#include "helpers/handle_owner.h"
#include "helpers/open_files.h"
#include "tesk/tesk_error.h"
#include "trevan/trevan_path.h"

namespace {

// Reads from the current position until a read delivers nothing. A read may return less than the
// chunk, so only the count it reports is appended. A failed read is recorded as a test failure
// with its backtrace, and the bytes gathered up to then are returned.
std::vector<uint8_t> read_all(kovra_handle_t *handle, size_t chunk, scoped_error &error) {
    std::vector<uint8_t> stream;
    std::vector<uint8_t> buffer(chunk);
    for (;;) {
        const int64_t count =
            kovra_handle_read_buffer(handle, buffer.data(), buffer.size(), out(error));
        if (count <= 0) {
            EXPECT_EQ(count, 0) << error_backtrace(error.get());
            break;
        }
        stream.insert(stream.end(), buffer.begin(), buffer.begin() + count);
    }
    return stream;
}

struct track_values {
    uint64_t start_sector = 0;
    uint64_t number_of_sectors = 0;
    uint8_t type = 0;
    int data_file_index = 0;
    uint64_t data_file_start_sector = 0;
};

// This helper and those below return a value, so they use EXPECT_EQ: the ASSERT_ macros need a
// function that returns nothing. After a failed call the caller gets the zeros the values started
// with, unless the call changed them.
track_values track(kovra_handle_t *handle, int index) {
    track_values values;
    EXPECT_EQ(kovra_handle_get_track(handle, index, &values.start_sector, &values.number_of_sectors,
                                     &values.type, &values.data_file_index,
                                     &values.data_file_start_sector, nullptr),
              1);
    return values;
}

uint64_t media_size(kovra_handle_t *handle) {
    uint64_t size = 0;
    EXPECT_EQ(kovra_handle_get_media_size(handle, &size, nullptr), 1);
    return size;
}

uint64_t number_of_sectors(kovra_handle_t *handle) {
    uint64_t count = 0;
    EXPECT_EQ(kovra_handle_get_number_of_sectors(handle, &count, nullptr), 1);
    return count;
}

int64_t offset_of(kovra_handle_t *handle) {
    // Starts at -1, which is no valid position, so a call that stores nothing cannot pass for a
    // handle at offset 0.
    int64_t offset = -1;
    EXPECT_EQ(kovra_handle_get_offset(handle, &offset, nullptr), 1);
    return offset;
}

class Access : public ::testing::Test {
  protected:
    // Writes the cue sheet, opens it and its data files.
    void open(const std::string &cue_sheet) {
        const auto path = directory.write("disc.cue", cue_sheet);
        scoped_error error;
        // A fatal failure here returns from open() only, and the test that called it carries on.
        // The messages therefore carry the backtrace, since later failures in the same test may
        // just follow from this one.
        ASSERT_EQ(kovra_handle_open(owner.handle, path.string().c_str(), KOVRA_ACCESS_FLAG_READ,
                                    out(error)),
                  1)
            << error_backtrace(error.get());
        // The data files named by the sheet must be written before open() is called, because this
        // step opens them and works out the media size from their lengths.
        ASSERT_EQ(kovra_handle_open_data_files(owner.handle, out(error)), 1)
            << error_backtrace(error.get());
    }
    kovra_handle_t *handle() { return owner.handle; }

    // Members are destroyed in reverse order, so the handle goes before the directory that holds
    // its files. Keep this order: some hosts do not remove files that are still open.
    temporary_directory directory;
    handle_owner owner;
};

TEST_F(Access, Mode1Raw2352ReadsUserData) {
    // Ten raw sectors take 23520 bytes in the file, but 2048 bytes of user data are delivered from
    // each, so the media size is 20480.
    directory.write("disc.bin", stored_sectors(sector_kind::mode1_2352, 0, 10));
    open("FILE \"disc.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n");
    EXPECT_EQ(number_of_sectors(handle()), 10u);
    EXPECT_EQ(media_size(handle()), 20480u);
    EXPECT_EQ(track(handle(), 0).number_of_sectors, 10u);
    scoped_error error;
    // The chunk of 3000 bytes is no multiple of 2048, so reads start and end inside sectors and
    // the handle has to resume at the right byte.
    EXPECT_EQ(read_all(handle(), 3000, error), expected_stream(sector_kind::mode1_2352, 0, 10));
}

TEST_F(Access, PartialSectorReadsCrossStoredSectors) {
    directory.write("disc.bin", stored_sectors(sector_kind::mode1_2352, 0, 4));
    open("FILE \"disc.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n");
    const auto expected = expected_stream(sector_kind::mode1_2352, 0, 4);
    std::vector<uint8_t> buffer(100);
    // The range runs from 2000 to 2100 and takes the last 48 bytes of sector 0 and the first 52 of
    // sector 1. In the file these lie apart, with the raw bytes around the user data between them.
    EXPECT_EQ(kovra_handle_read_buffer_at_offset(handle(), buffer.data(), 100, 2000, nullptr), 100);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), expected.begin() + 2000));
    EXPECT_EQ(offset_of(handle()), 2100);

    // The last 1000 bytes, then nothing.
    std::vector<uint8_t> large(10000);
    // The stream is 8192 bytes long and the read starts at 7192, so a request for 10000 bytes is
    // cut to the 1000 that remain. Running into the end is no failure.
    EXPECT_EQ(
        kovra_handle_read_random(handle(), large.data(), large.size(), 4 * 2048 - 1000, nullptr),
        1000);
    EXPECT_TRUE(std::equal(large.begin(), large.begin() + 1000, expected.end() - 1000));
    EXPECT_EQ(kovra_handle_read_buffer(handle(), large.data(), large.size(), nullptr), 0);

    // Size 0 reads nothing and leaves the position.
    ASSERT_EQ(kovra_handle_seek_offset(handle(), 10, SEEK_SET, nullptr), 10);
    EXPECT_EQ(kovra_handle_read_buffer(handle(), large.data(), 0, nullptr), 0);
    EXPECT_EQ(offset_of(handle()), 10);
}

TEST_F(Access, RequestsOfAnySizeAndStartAcrossManyStoredSectors) {
    // Raw sectors are converted 256 at a time: requests that start inside a
    // sector, end inside one, or span several such slices deliver the same
    // bytes as the stream itself.
    const struct {
        const char *keyword;
        sector_kind kind;
    } layouts[] = {{"MODE1/2352", sector_kind::mode1_2352},
                   {"MODE2/2336", sector_kind::mode2_2336},
                   {"MODE1/2048", sector_kind::mode1_2048}};
    // The rows pick the edges. The third starts at byte 5 of sector 255 and crosses into sector
    // 256. The fourth takes the last byte of sector 0 and two whole sectors, as 2047 + 4097 =
    // 6144. The sixth stops exactly at the end of the stream, as 100 + 1948 = 2048. The seventh
    // asks for 2 MiB, well past the end, and the last ends one byte into sector 512.
    const struct {
        uint64_t offset;
        uint64_t size;
    } requests[] = {
        {0, 600 * 2048},      {1000, 520 * 2048},           {255 * 2048 + 5, 3 * 2048},
        {2047, 2 * 2048 + 1}, {256 * 2048, 256 * 2048},     {599 * 2048 + 100, 1948},
        {5000, 2 << 20},      {100 * 2048, 412 * 2048 + 1},
    };
    for (const auto &layout : layouts) {
        // Each layout gets a directory and a handle of its own, since a handle that is still open
        // refuses the next sheet.
        temporary_directory own;
        handle_owner local;
        own.write("d.bin", stored_sectors(layout.kind, 0, 600));
        const auto cue = own.write("d.cue", std::string("FILE \"d.bin\" BINARY\nTRACK 01 ") +
                                                layout.keyword + "\nINDEX 01 00:00:00\n");
        ASSERT_EQ(kovra_handle_open(local.handle, cue.string().c_str(), 1, nullptr), 1);
        ASSERT_EQ(kovra_handle_open_data_files(local.handle, nullptr), 1);
        const auto stream = expected_stream(layout.kind, 0, 600);
        for (const auto &request : requests) {
            std::vector<uint8_t> buffer(request.size);
            std::vector<uint8_t> delivered;
            ASSERT_EQ(kovra_handle_seek_offset(local.handle, static_cast<int64_t>(request.offset),
                                               SEEK_SET, nullptr),
                      static_cast<int64_t>(request.offset));
            // A request that starts inside a sector may deliver less; the
            // next one carries on.
            while (delivered.size() < request.size) {
                // Only the bytes still wanted are asked for, so the loop cannot run past the
                // request. A count of 0 means the end of the stream and must end the loop, or the
                // request that reaches past the end would never finish.
                const int64_t count = kovra_handle_read_buffer(
                    local.handle, buffer.data(), request.size - delivered.size(), nullptr);
                ASSERT_GE(count, 0);
                if (count == 0) break;
                delivered.insert(delivered.end(), buffer.begin(), buffer.begin() + count);
            }
            // The stream has 1228800 bytes, so the request at 5000 for 2097152 bytes is expected
            // to end there and not at 2102152.
            const uint64_t end = std::min<uint64_t>(request.offset + request.size, stream.size());
            // This form of std::equal also compares the two lengths, so bytes missing at the end
            // fail the check just as wrong bytes do.
            EXPECT_TRUE(std::equal(delivered.begin(), delivered.end(),
                                   stream.begin() + static_cast<ptrdiff_t>(request.offset),
                                   stream.begin() + static_cast<ptrdiff_t>(end)))
                << layout.keyword << " at " << request.offset << " for " << request.size;
            EXPECT_EQ(offset_of(local.handle), static_cast<int64_t>(end));
        }
    }
}

TEST_F(Access, StoredLayoutsOfEachTrackType) {
    // Each keyword is paired with the layout its file is written in. The sector size comes from
    // the keyword alone, so a wrong pair would shift every sector after the first.
    struct {
        const char *keyword;
        sector_kind kind;
    } cases[] = {
        {"MODE1/2048", sector_kind::mode1_2048}, {"MODE1/2352", sector_kind::mode1_2352},
        {"MODE2/2352", sector_kind::mode2_2352}, {"MODE2/2336", sector_kind::mode2_2336},
        {"AUDIO", sector_kind::audio},
    };
    for (const auto &test : cases) {
        temporary_directory own;
        handle_owner local;
        own.write("d.bin", stored_sectors(test.kind, 0, 5));
        const auto cue = own.write("d.cue", std::string("FILE \"d.bin\" BINARY\nTRACK 01 ") +
                                                test.keyword + "\nINDEX 01 00:00:00\n");
        scoped_error error;
        ASSERT_EQ(kovra_handle_open(local.handle, cue.string().c_str(), 1, out(error)), 1)
            << test.keyword;
        ASSERT_EQ(kovra_handle_open_data_files(local.handle, out(error)), 1)
            << test.keyword << error_backtrace(error.get());
        // Five sectors make 10240 bytes, so with chunks of 4096 the last one that delivers data is
        // only half full.
        EXPECT_EQ(read_all(local.handle, 4096, error), expected_stream(test.kind, 0, 5))
            << test.keyword;
    }
}

TEST_F(Access, MultiTrackMultiFileSheet) {
    // An audio track in one file, a data track in a second file that holds
    // 500 sectors: the stream ends 500 sectors after the data track starts.
    directory.write("audio.bin", stored_sectors(sector_kind::audio, 0, 1200));
    directory.write("data.bin", stored_sectors(sector_kind::mode1_2352, 1000, 500));
    // Track 1 has no length in the sheet and ends where track 2 starts: 00:13:25 is 13 * 75 + 25 =
    // 1000. The audio file holds 1200 sectors, and its last 200 must not show up in the stream.
    open("FILE \"audio.bin\" BINARY\n"
         "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
         "FILE \"data.bin\" BINARY\n"
         "  TRACK 02 MODE1/2352\n    INDEX 01 00:13:25\n");
    EXPECT_EQ(number_of_sectors(handle()), 1500u);
    EXPECT_EQ(media_size(handle()), 1500u * 2048);
    EXPECT_EQ(track(handle(), 1).start_sector, 1000u);
    EXPECT_EQ(track(handle(), 1).number_of_sectors, 500u);
    EXPECT_EQ(track(handle(), 1).data_file_index, 1);

    scoped_error error;
    // Only 1000 of the 1200 audio sectors are expected. The data sectors were written with numbers
    // from 1000 on, so their content also fits their place on the disc.
    auto expected = expected_stream(sector_kind::audio, 0, 1000);
    append(expected, expected_stream(sector_kind::mode1_2352, 1000, 500));
    // A chunk of 1 MiB is 512 sectors, so the second read starts in the audio track and reaches
    // over sector 1000 into the other file.
    EXPECT_EQ(read_all(handle(), 1 << 20, error), expected);
}

TEST_F(Access, ReadAcrossTracksMovesTheCursor) {
    // The sectors are numbered 0 to 5 without a break, and the sheet alone splits them into two
    // tracks at sector 3. The expected bytes can therefore be taken as one run over the boundary.
    std::vector<uint8_t> image = stored_sectors(sector_kind::mode1_2352, 0, 3);
    append(image, stored_sectors(sector_kind::mode1_2352, 3, 3));
    directory.write("disc.bin", image);
    open("FILE \"disc.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"
         "TRACK 02 MODE1/2352\nINDEX 01 00:00:03\n");
    std::vector<uint8_t> buffer(4 * 2048);
    // The read covers sectors 1 to 4: two from track 1 and two from track 2. One call has to
    // deliver both parts and leave the position at sector 5.
    EXPECT_EQ(
        kovra_handle_read_buffer_at_offset(handle(), buffer.data(), buffer.size(), 2048, nullptr),
        4 * 2048);
    const auto expected = expected_stream(sector_kind::mode1_2352, 1, 4);
    EXPECT_EQ(buffer, expected);
    EXPECT_EQ(offset_of(handle()), 5 * 2048);
}

TEST_F(Access, SessionsAndLeadOuts) {
    // Session 1: an audio track of 300 sectors and a lead-out of 100 stored
    // sectors; session 2: a data track. The lead-out of a multi-session disc
    // lies in the file right after its track.
    std::vector<uint8_t> image = stored_sectors(sector_kind::audio, 0, 300);
    append(image, stored_sectors(sector_kind::mode1_2352, 300, 100)); // lead-out
    append(image, stored_sectors(sector_kind::mode1_2352, 400, 50));
    directory.write("disc.bin", image);
    // The lead-out starts at 00:04:00, which is 4 * 75 = 300, and track 2 at 00:05:25, which is 5
    // * 75 + 25 = 400. The sheet gives no length for the lead-out; its 100 sectors are the
    // distance to the next track.
    open("REM SESSION 01\nFILE \"disc.bin\" BINARY\n"
         "TRACK 01 AUDIO\nINDEX 01 00:00:00\n"
         "REM LEAD-OUT 00:04:00\n"
         "REM SESSION 02\nTRACK 02 MODE1/2352\nINDEX 01 00:05:25\n");
    int count = 0;
    ASSERT_EQ(kovra_handle_get_number_of_lead_outs(handle(), &count, nullptr), 1);
    ASSERT_EQ(count, 1);
    uint64_t start = 0, length = 0;
    ASSERT_EQ(kovra_handle_get_lead_out(handle(), 0, &start, &length, nullptr), 1);
    EXPECT_EQ(start, 300u);
    EXPECT_EQ(length, 100u);
    ASSERT_EQ(kovra_handle_get_number_of_sessions(handle(), &count, nullptr), 1);
    ASSERT_EQ(count, 2);
    // Session 2 reaches to the end of the media. Its 50 sectors come from the file size: 450
    // stored sectors less the 400 before the track.
    ASSERT_EQ(kovra_handle_get_session(handle(), 1, &start, &length, nullptr), 1);
    EXPECT_EQ(start, 400u);
    EXPECT_EQ(length, 50u);

    scoped_error error;
    auto expected = expected_stream(sector_kind::audio, 0, 300);
    // One run of 150 sectors covers the 100 of the lead-out and the 50 of track 2, as both were
    // written in the same layout with consecutive numbers. Stored lead-out sectors are delivered
    // as user data and not as zeros.
    append(expected, expected_stream(sector_kind::mode1_2352, 300, 150));
    EXPECT_EQ(read_all(handle(), 100000, error), expected);
}

TEST_F(Access, LeadOutMissingFromTheFileReadsAsZeros) {
    // The file holds the audio track and the data track only: the lead-out
    // between them reads as zeros and the read goes on. The data track is in
    // a second file, so the first file's end decides the lead-out's fate.
    directory.write("a.bin", stored_sectors(sector_kind::audio, 0, 300));
    directory.write("b.bin", stored_sectors(sector_kind::mode1_2352, 400, 20));
    open("REM SESSION 01\nFILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
         "REM LEAD-OUT 00:04:00\n"
         "REM SESSION 02\nFILE \"b.bin\" BINARY\nTRACK 02 MODE1/2352\nINDEX 01 00:05:25\n");
    scoped_error error;
    // The 400 sectors of zeros are the 300 of the audio track and the 100 of the lead-out. Audio
    // is delivered as 2048 zero bytes for each sector too, so only the total length and the place
    // of the data track tell whether the lead-out was counted.
    auto expected = std::vector<uint8_t>(400 * 2048, 0);
    append(expected, expected_stream(sector_kind::mode1_2352, 400, 20));
    EXPECT_EQ(read_all(handle(), 5000, error), expected);
}

TEST_F(Access, GapSectorsAfterATrack) {
    // Track 1 runs to sector 10 (run-out), sectors 10 and 11 lie in no area,
    // track 2 starts at 12; gap sector 10 is stored, 11 is beyond the data of
    // the first file.
    std::vector<uint8_t> first = stored_sectors(sector_kind::mode1_2352, 0, 11);
    // The file holds 11 sectors, one more than the track uses, so that gap sector 10 can be told
    // from gap sector 11.
    directory.write("a.bin", first);
    directory.write("b.bin", stored_sectors(sector_kind::mode1_2352, 12, 5));
    open("FILE \"a.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\nREM RUN-OUT 00:00:10\n"
         "FILE \"b.bin\" BINARY\nTRACK 02 MODE1/2352\nINDEX 01 00:00:12\n");
    // The run-out sets the end of the track. Without it the track would reach to the start of
    // track 2 and count 12 sectors.
    ASSERT_EQ(track(handle(), 0).number_of_sectors, 10u);
    scoped_error error;
    // Sector 10 lies outside the track but is stored, so it is read like the sectors before it.
    // Sector 11 has no data and gives 2048 zeros, and the stream goes on in the second file at
    // sector 12.
    auto expected = expected_stream(sector_kind::mode1_2352, 0, 11);
    append(expected, std::vector<uint8_t>(2048, 0));
    append(expected, expected_stream(sector_kind::mode1_2352, 12, 5));
    EXPECT_EQ(read_all(handle(), 8192, error), expected);
}

TEST_F(Access, ReadFailures) {
    // Message 0 is the innermost error and the last one the outermost. An empty outermost text
    // means that only the innermost message is compared.
    struct {
        const char *name;
        std::vector<uint8_t> image;
        const char *track_type;
        std::string innermost;
        std::string outermost;
    } cases[] = {
        {"damaged sync",
         [] {
             auto image = stored_sectors(sector_kind::mode1_2352, 0, 3);
             // Byte 5 of sector 1. A raw sector begins with 12 sync bytes, of which those from the
             // second to the eleventh are 0xff, so 0x12 breaks the pattern. Sector 0 stays intact,
             // yet a read that spans both fails as a whole.
             image[2352 + 5] = 0x12;
             return image;
         }(),
         "MODE1/2352",
         "kovra_io_handle_copy_sector_data_to_buffer: unsupported sector synchronisation data.",
         "kovra_handle_read_buffer: unable to read buffer from track: 0."},
        {"CDG", stored_sectors(sector_kind::mode1_2048, 0, 3), "CDG",
         "kovra_handle_read_buffer_from_track: unsupported track type.", ""},
        {"MODE2/2324", stored_sectors(sector_kind::mode1_2048, 0, 3), "MODE2/2324",
         "kovra_handle_read_buffer_from_track: unsupported track type.", ""},
        {"CDI/2352", stored_sectors(sector_kind::mode1_2352, 0, 3), "CDI/2352",
         "kovra_handle_read_buffer_from_track: unsupported track type.", ""},
    };
    for (auto &test : cases) {
        temporary_directory own;
        handle_owner local;
        own.write("d.bin", test.image);
        const auto sheet = own.write("e.cue", std::string("FILE \"d.bin\" BINARY\nTRACK 01 ") +
                                                  test.track_type + "\nINDEX 01 00:00:00\n");
        scoped_error error;
        // All four sheets open, and so do their data files. A track type that cannot be read is
        // reported only when its track is read, so the tracks and sizes of such a disc can still
        // be listed.
        ASSERT_EQ(kovra_handle_open(local.handle, sheet.string().c_str(), 1, out(error)), 1)
            << test.name;
        ASSERT_EQ(kovra_handle_open_data_files(local.handle, out(error)), 1)
            << test.name << error_backtrace(error.get());
        std::vector<uint8_t> buffer(3 * 2048);
        EXPECT_EQ(kovra_handle_read_buffer(local.handle, buffer.data(), buffer.size(), out(error)),
                  -1)
            << test.name;
        EXPECT_EQ(error_message(error.get(), 0), test.innermost) << test.name;
        if (!test.outermost.empty()) {
            EXPECT_EQ(error_message(error.get(), error.get()->number_of_messages - 1),
                      test.outermost);
        }
    }
}

TEST_F(Access, DataFileCutShortInsideATrack) {
    // Track 1 ends where track 2 starts, at sector 3, but its file stops in
    // the middle of sector 2.
    auto first = stored_sectors(sector_kind::mode1_2352, 0, 3);
    // Two whole sectors and 100 bytes of the third make 4804 bytes, the count named in the
    // message. The track of 3 sectors asks for 7056.
    first.resize(2352 * 2 + 100);
    directory.write("a.bin", first);
    directory.write("b.bin", stored_sectors(sector_kind::mode1_2352, 3, 2));
    open("FILE \"a.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"
         "FILE \"b.bin\" BINARY\nTRACK 02 MODE1/2352\nINDEX 01 00:00:03\n");
    std::vector<uint8_t> buffer(5 * 2048);
    scoped_error error;
    // The two sectors that are whole are not delivered. The call fails instead, so a caller does
    // not take a damaged file for a short but good one.
    EXPECT_EQ(kovra_handle_read_buffer(handle(), buffer.data(), buffer.size(), out(error)), -1);
    EXPECT_EQ(error_backtrace(error.get()),
              "kovra_handle_read_buffer_from_track: short read of data file: 0 (a.bin) at offset: "
              "0: 7056 bytes asked, 4804 read.\n"
              "kovra_handle_read_buffer: unable to read buffer from track: 0.");
}

TEST_F(Access, DataFileThatShrinksAfterOpeningIsAShortRead) {
    // Each data file is cut after the data files were opened: the read names
    // the file, where its read started, and the bytes asked and read.
    const struct {
        const char *name;
        std::string cue;
        const char *cut_file;
        uintmax_t cut_size;
        int64_t read_from; // offset in the disc stream
        std::string innermost;
    } cases[] = {
        {"direct", "FILE \"a.bin\" BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\n", "a.bin",
         2048 * 3 + 10, 100,
         "kovra_handle_read_buffer_from_track: short read of data file: 0 (a.bin) at offset: 100: "
         "20380 bytes asked, 6054 read."},
        {"raw, second file",
         "FILE \"a.bin\" BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\n"
         "FILE \"b.bin\" BINARY\nTRACK 02 MODE1/2352\nINDEX 01 00:00:10\n",
         "b.bin", 2352 * 2, 12 * 2048,
         "kovra_handle_read_buffer_from_track: short read of data file: 1 (b.bin) at offset: "
         "4704: 18816 bytes asked, 0 read."},
        {"lead-out",
         "REM SESSION 01\nFILE \"a.bin\" BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\n"
         "REM LEAD-OUT 00:00:06\nREM SESSION 02\nFILE \"b.bin\" BINARY\n"
         "TRACK 02 MODE1/2352\nINDEX 01 00:00:10\n",
         "a.bin", 2048 * 7, 6 * 2048,
         "kovra_handle_read_buffer_from_lead_out: short read of data file: 0 (a.bin) at offset: "
         "12288: 8192 bytes asked, 2048 read."},
    };
    for (const auto &test : cases) {
        // The files are cut in place, so each case writes a fresh pair. Track 1 holds stored user
        // data and track 2 raw sectors, which brings both ways of reading under the same check.
        temporary_directory own;
        handle_owner local;
        own.write("a.bin", stored_sectors(sector_kind::mode1_2048, 0, 10));
        own.write("b.bin", stored_sectors(sector_kind::mode1_2352, 10, 10));
        const auto sheet = own.write("d.cue", test.cue);
        scoped_error error;
        ASSERT_EQ(kovra_handle_open(local.handle, sheet.string().c_str(), 1, out(error)), 1)
            << test.name;
        ASSERT_EQ(kovra_handle_open_data_files(local.handle, out(error)), 1)
            << test.name << error_backtrace(error.get());
        // Read once whole, so that the file sizes the reads rely on are known
        // before the cut, as in a read that runs while the file shrinks.
        std::vector<uint8_t> buffer(10 * 2048);
        // The read must succeed and start at the same offset as the one after the cut, so that the
        // shorter file is the only difference between the two.
        ASSERT_GT(kovra_handle_read_buffer_at_offset(local.handle, buffer.data(), buffer.size(),
                                                     test.read_from, out(error)),
                  0)
            << test.name << error_backtrace(error.get());
        std::filesystem::resize_file(own.path() / test.cut_file, test.cut_size);
        EXPECT_EQ(kovra_handle_read_buffer_at_offset(local.handle, buffer.data(), buffer.size(),
                                                     test.read_from, out(error)),
                  -1)
            << test.name;
        ASSERT_NE(error.get(), nullptr) << test.name;
        // A short read carries the same domain and code whether it happens in a track or in a
        // lead-out, so a caller can recognise it without reading the message text.
        EXPECT_EQ(error.get()->domain, 'I') << test.name;
        EXPECT_EQ(error.get()->code, 4) << test.name;
        EXPECT_EQ(error_message(error.get(), 0), test.innermost) << test.name;
    }
}

TEST_F(Access, DamagedSectorAndCutDataFileInOneRequest) {
    // Track 1 holds 600 sectors, sector 5 with a damaged sync pattern; with
    // its file cut in sector 400, the one request over the track reports the
    // cut file, as the whole request is read before any of it counts as
    // converted. Without the cut it reports the damaged sector.
    auto image = stored_sectors(sector_kind::mode1_2352, 0, 600);
    // Byte 3 of sector 5 is one of the 0xff bytes of the sync pattern, so a zero there damages it.
    image[5 * 2352 + 3] = 0x00;
    // Track 2 starts at 00:08:00, which is 8 * 75 = 600, so track 1 is expected to have 600
    // sectors even when its file is shorter.
    const std::string cue = "FILE \"a.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"
                            "FILE \"b.bin\" BINARY\nTRACK 02 MODE1/2352\nINDEX 01 00:08:00\n";
    const struct {
        size_t file_size;
        std::string backtrace;
    } cases[] = {
        {400 * 2352 + 10,
         // The one read of the request would have come short by the same bytes.
         "kovra_handle_read_buffer_from_track: short read of data file: 0 (a.bin) at offset: 0: "
         "1411200 bytes asked, 940810 read.\n"
         "kovra_handle_read_buffer: unable to read buffer from track: 0."},
        {600 * 2352,
         "kovra_io_handle_copy_sector_data_to_buffer: unsupported sector synchronisation data.\n"
         "kovra_handle_read_buffer_from_track: unable to copy sector data to buffer.\n"
         "kovra_handle_read_buffer: unable to read buffer from track: 0."},
    };
    for (const auto &test : cases) {
        temporary_directory own;
        handle_owner local;
        // The copy of the image is cut to the size of the case. The full size in the second case
        // leaves the damaged sector as the only reason to fail.
        own.write("a.bin",
                  std::vector<uint8_t>(image.begin(),
                                       image.begin() + static_cast<ptrdiff_t>(test.file_size)));
        own.write("b.bin", stored_sectors(sector_kind::mode1_2352, 600, 2));
        const auto sheet = own.write("d.cue", cue);
        ASSERT_EQ(kovra_handle_open(local.handle, sheet.string().c_str(), 1, nullptr), 1);
        ASSERT_EQ(kovra_handle_open_data_files(local.handle, nullptr), 1);
        std::vector<uint8_t> buffer(600 * 2048);
        scoped_error error;
        EXPECT_EQ(kovra_handle_read_buffer(local.handle, buffer.data(), buffer.size(), out(error)),
                  -1);
        EXPECT_EQ(error_backtrace(error.get()), test.backtrace);
        // The two failures differ in their domain as well as in their text: 'i' for sector data
        // that cannot be converted and 'I' for a read that came short.
        EXPECT_EQ(error.get()->domain, test.file_size == 600 * 2352 ? 'i' : 'I');
        EXPECT_EQ(offset_of(local.handle), 0) << "a failed pass does not move the position";
        // Without an error object the read fails the same way.
        EXPECT_EQ(kovra_handle_read_buffer(local.handle, buffer.data(), buffer.size(), nullptr),
                  -1);
    }
}

TEST_F(Access, MediaValueFailures) {
    // The sheets parse and open. The failure comes when the sizes of the data files are turned
    // into sector counts, which needs at least one track, a sector size for it, and a last track
    // that starts within the data.
    struct {
        const char *name;
        std::string cue;
        size_t file_size;
        std::string last_message_but_one;
    } cases[] = {
        {"undefined last track", "FILE \"d.bin\" BINARY\nTRACK 01 UNKNOWN\nINDEX 01 00:00:00\n",
         2352 * 4,
         "kovra_handle_set_media_values: invalid track value: 0 - missing bytes per sector."},
        {"no tracks", "FILE \"d.bin\" BINARY\n", 2352,
         "kovra_handle_set_media_values: missing track values."},
        {"start beyond the data",
         "FILE \"d.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\nTRACK 02 "
         "MODE1/2352\nINDEX 01 00:00:20\n",
         2352 * 4, "kovra_handle_set_media_values: number of sectors value out of bounds."},
    };
    for (const auto &test : cases) {
        temporary_directory own;
        handle_owner local;
        own.write("d.bin", std::vector<uint8_t>(test.file_size, 0));
        const auto sheet = own.write("d.cue", test.cue);
        scoped_error error;
        ASSERT_EQ(kovra_handle_open(local.handle, sheet.string().c_str(), 1, out(error)), 1)
            << test.name;
        // The same error object serves both calls. The open before it succeeded, so the messages
        // checked below belong to this call.
        EXPECT_EQ(kovra_handle_open_data_files(local.handle, out(error)), -1) << test.name;
        ASSERT_NE(error.get(), nullptr);
        const int last = error.get()->number_of_messages - 1;
        // The message below the outermost names the cause. Counting back from the end keeps the
        // check independent of how many deeper messages there are.
        EXPECT_EQ(error_message(error.get(), last - 1), test.last_message_but_one) << test.name;
        EXPECT_EQ(error_message(error.get(), last),
                  "kovra_handle_open_data_files: unable to set media values.");
    }
}

TEST_F(Access, FileShorterThanASector) {
    directory.write("disc.bin", std::vector<uint8_t>(1000, 0));
    // A file of 1000 bytes holds no whole sector of 2352, so the count rounds down to 0. That is
    // no error: both opens succeed, and the read below reports the end of the stream.
    open("FILE \"disc.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n");
    EXPECT_EQ(number_of_sectors(handle()), 0u);
    EXPECT_EQ(media_size(handle()), 0u);
    uint8_t buffer[16];
    EXPECT_EQ(kovra_handle_read_buffer(handle(), buffer, sizeof(buffer), nullptr), 0);
}

TEST_F(Access, Seeking) {
    std::vector<uint8_t> image;
    // The sectors are numbered 0 to 29 through all three parts, so a byte read after a seek shows
    // which sector it came from.
    for (uint64_t part = 0; part < 3; part++) {
        append(image, stored_sectors(sector_kind::mode1_2048, part * 10, 10));
    }
    directory.write("disc.bin", image);
    open("FILE \"disc.bin\" BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\n"
         "TRACK 02 MODE1/2048\nINDEX 01 00:00:10\nTRACK 03 MODE1/2048\nINDEX 01 00:00:20\n");
    // Offset 51207 is byte 7 of sector 25, in track 3. The byte read next proves that the seek
    // chose the right track as well as the right place in it.
    EXPECT_EQ(kovra_handle_seek_offset(handle(), 25 * 2048 + 7, SEEK_SET, nullptr), 25 * 2048 + 7);
    uint8_t byte = 0;
    EXPECT_EQ(kovra_handle_read_buffer(handle(), &byte, 1, nullptr), 1);
    EXPECT_EQ(byte, user_data(25)[7]);

    EXPECT_EQ(kovra_handle_seek_offset(handle(), 100, SEEK_SET, nullptr), 100);
    // Counted from the current position: 100 - 50 = 50. A negative offset is allowed as long as
    // the result is not below zero.
    EXPECT_EQ(kovra_handle_seek_offset(handle(), -50, SEEK_CUR, nullptr), 50);
    EXPECT_EQ(kovra_handle_seek_offset(handle(), 0, SEEK_END, nullptr), 30 * 2048);
    // The media ends at 61440, far before this offset. A seek beyond the end is accepted and keeps
    // the position it was given; the read after it delivers nothing and does not fail.
    EXPECT_EQ(kovra_handle_seek_offset(handle(), 1 << 30, SEEK_SET, nullptr), 1 << 30);
    EXPECT_EQ(kovra_handle_read_buffer(handle(), &byte, 1, nullptr), 0);

    scoped_error error;
    EXPECT_EQ(kovra_handle_seek_offset(handle(), -1, SEEK_SET, out(error)), -1);
    EXPECT_EQ(error_message(error.get(), 0),
              "kovra_handle_seek_offset: invalid offset value out of bounds.");
    // The refused seek leaves the position where the last good seek put it.
    EXPECT_EQ(offset_of(handle()), 1 << 30);
    scoped_error whence;
    // The value 3 is none of SEEK_SET, SEEK_CUR and SEEK_END as this library uses them. The offset
    // of 0 is valid, so only the whence can be the reason.
    EXPECT_EQ(kovra_handle_seek_offset(handle(), 0, 3, out(whence)), -1);
    EXPECT_EQ(error_message(whence.get(), 0), "kovra_handle_seek_offset: unsupported whence.");
    scoped_error negative;
    // The seek inside this call fails first, so its message is the inner one and nothing is read.
    EXPECT_EQ(kovra_handle_read_buffer_at_offset(handle(), &byte, 1, -5, out(negative)), -1);
    EXPECT_EQ(error_backtrace(negative.get()),
              "kovra_handle_seek_offset: invalid offset value out of bounds.\n"
              "kovra_handle_read_buffer_at_offset: unable to seek offset.");
}

TEST_F(Access, OpenRulesAndMessages) {
    directory.write("disc.bin", stored_sectors(sector_kind::mode1_2048, 0, 2));
    const auto sheet = directory.write(
        "disc.cue", "FILE \"disc.bin\" BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\n");
    // Flag 1 asks for reading and 2 for writing. A set write bit is refused even when reading is
    // asked for as well, and with no bit set there is nothing to open for.
    struct {
        int flags;
        const char *message;
    } refused[] = {{0, "kovra_handle_open: unsupported access flags."},
                   {2, "kovra_handle_open: write access currently not supported."},
                   {3, "kovra_handle_open: write access currently not supported."}};
    for (const auto &test : refused) {
        scoped_error error;
        EXPECT_EQ(kovra_handle_open(handle(), sheet.string().c_str(), test.flags, out(error)), -1);
        EXPECT_EQ(error_message(error.get(), 0), test.message);
    }
    // Flag 5 is the read bit together with 4, which is accepted. That this open succeeds also
    // shows that the three refused ones left the handle closed.
    ASSERT_EQ(kovra_handle_open(handle(), sheet.string().c_str(), 5, nullptr), 1);
    scoped_error twice;
    EXPECT_EQ(kovra_handle_open(handle(), sheet.string().c_str(), 1, out(twice)), -1);
    EXPECT_EQ(error_message(twice.get(), 0),
              "kovra_handle_open_file_io_handle: invalid handle - file IO handle already set.");
    // The tracks are known as soon as the sheet is parsed, before any data file is opened, and the
    // refused second open has not disturbed them.
    int tracks = 0;
    EXPECT_EQ(kovra_handle_get_number_of_tracks(handle(), &tracks, nullptr), 1);
    EXPECT_EQ(tracks, 1);
    EXPECT_EQ(kovra_handle_open_data_files(handle(), nullptr), 1);
    EXPECT_EQ(kovra_handle_close(handle(), nullptr), 0);
}

TEST_F(Access, EmptyCueSheetAndByteOrderMark) {
    const auto empty = directory.write("empty.cue", std::string());
    scoped_error error;
    EXPECT_EQ(kovra_handle_open(handle(), empty.string().c_str(), 1, out(error)), -1);
    const std::string backtrace = error_backtrace(error.get());
    // The backtrace runs from the innermost message to the outermost, so the parse failure comes
    // first and the path appears only in the last line.
    std::string expected = "kovra_handle_open_read: unable to parse file data.\n"
                           "kovra_handle_open_file_io_handle: unable to read from handle.\n"
                           "kovra_handle_open: unable to open file: ";
    expected += empty.string();
    expected += ".";
    EXPECT_EQ(backtrace, expected);

    directory.write("disc.bin", stored_sectors(sector_kind::mode1_2048, 0, 2));
    // The literal is split on purpose. A hexadecimal escape takes in every hexadecimal digit that
    // follows, so the F of FILE would become part of the last one if the two strings were joined.
    const auto bom = directory.write(
        "bom.cue", "\xef\xbb\xbf"
                   "FILE \"disc.bin\" BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\n");
    // The handle that failed to open the empty sheet is used again without a close, as a failed
    // open leaves it closed.
    ASSERT_EQ(kovra_handle_open(handle(), bom.string().c_str(), 1, nullptr), 1);
    ASSERT_EQ(kovra_handle_open_data_files(handle(), nullptr), 1);
    EXPECT_EQ(media_size(handle()), 4096u);
}

TEST_F(Access, DataFileNamesAreLookedForInTheCueSheetsDirectory) {
    // Directory parts of a name, with either separator, are dropped.
    directory.write("sub/disc.bin", stored_sectors(sector_kind::mode1_2048, 0, 3));
    const auto sheet = directory.write(
        "sub/disc.cue",
        "FILE \"C:\\images\\old\\disc.bin\" BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\n");
    ASSERT_EQ(kovra_handle_open(handle(), sheet.string().c_str(), 1, nullptr), 1);
    scoped_error error;
    ASSERT_EQ(kovra_handle_open_data_files(handle(), out(error)), 1)
        << error_backtrace(error.get());
    EXPECT_EQ(media_size(handle()), 3u * 2048);
    ASSERT_EQ(kovra_handle_close(handle(), nullptr), 0);

    // A forward slash separates directories on POSIX hosts only: on Windows
    // it stays in the name, which then names no file, and the fallback that
    // looks up the name's last component in the sheet's directory finds it.
    const auto other = directory.write(
        "sub/other.cue",
        "FILE \"/elsewhere/disc.bin\" BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\n");
    ASSERT_EQ(kovra_handle_open(handle(), other.string().c_str(), 1, nullptr), 1);
    EXPECT_EQ(kovra_handle_open_data_files(handle(), out(error)), 1)
        << error_backtrace(error.get());
}

TEST_F(Access, PathWithoutDirectoryResolvesAgainstTheCurrentDirectory) {
    directory.write("disc.bin", stored_sectors(sector_kind::mode1_2048, 0, 2));
    directory.write("disc.cue",
                    "FILE \"disc.bin\" BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\n");
    // No check is made until the directory has been put back. A fatal assertion in between would
    // return from the test and leave the whole process, and the tests after it, in a directory
    // that is about to be removed.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(directory.path());
    scoped_error error;
    const int opened = kovra_handle_open(handle(), "disc.cue", 1, out(error));
    // The data file is resolved against the current directory at this moment, so this call too
    // must come before the directory changes back.
    const int data_files = kovra_handle_open_data_files(handle(), out(error));
    std::filesystem::current_path(previous);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(data_files, 1) << error_backtrace(error.get());
    EXPECT_EQ(media_size(handle()), 4096u);
}

// FIFOs are files of POSIX hosts; on Windows the platform file's own tests
// refuse a named pipe.
#if !defined(_WIN32)
TEST_F(Access, FifoAsCueSheetOrDataFileIsRefusedWithoutBlocking) {
    // No writer ever opens the FIFOs: an open that waited for one would hang
    // but for the guards.
    fifo_guard sheet(directory.path() / "fifo.cue");
    // This guard puts a FIFO at the place of disc.bin, which the sheet written further down names
    // as its data file.
    fifo_guard data_file(directory.path() / "disc.bin");
    // Both refusals come from the same function that opens platform files, so the innermost
    // message differs only in the path.
    const auto refusal = [](const std::filesystem::path &path) {
        return "fennic_file_open_wide_with_error_code: unable to open file: " + path.string() +
               " - unsupported file type: FIFO (only regular files and block devices are opened).";
    };

    scoped_error error;
    EXPECT_EQ(kovra_handle_open(handle(), sheet.path().string().c_str(), 1, out(error)), -1);
    ASSERT_NE(error.get(), nullptr);
    EXPECT_EQ(error_message(error.get(), 0), refusal(sheet.path()));
    EXPECT_EQ(error_message(error.get(), error.get()->number_of_messages - 1),
              "kovra_handle_open: unable to open file: " + sheet.path().string() + ".");

    const auto cue = directory.write(
        "disc.cue", "FILE \"disc.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n");
    // The sheet is a regular file this time, so this open succeeds and the refusal can only come
    // from the step that opens the data files.
    ASSERT_EQ(kovra_handle_open(handle(), cue.string().c_str(), 1, nullptr), 1);
    scoped_error data_error;
    EXPECT_EQ(kovra_handle_open_data_files(handle(), out(data_error)), -1);
    ASSERT_NE(data_error.get(), nullptr);
    EXPECT_EQ(error_message(data_error.get(), 0), refusal(data_file.path()));
    // The failed step leaves no media size behind, although the sheet stays open.
    EXPECT_EQ(media_size(handle()), 0u);
    EXPECT_FALSE(sheet.fired()) << "the open of the cue sheet waited for a writer";
    EXPECT_FALSE(data_file.fired()) << "the open of the data file waited for a writer";
}
#endif

TEST_F(Access, LeadOutNotStartingAtTheTracksEnd) {
    // The run-out ends track 1 at sector 10; the lead-out starts at 20.
    directory.write("a.bin", stored_sectors(sector_kind::mode1_2352, 0, 40));
    directory.write("b.bin", stored_sectors(sector_kind::mode1_2352, 40, 2));
    // The lead-out covers sectors 20 to 39, and all of them are stored in a.bin. The read is still
    // refused, because the lead-out does not begin at sector 10, where its track ends. Compare the
    // tests above, in which the two meet and the lead-out can be read.
    open("REM SESSION 01\nFILE \"a.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"
         "REM RUN-OUT 00:00:10\nREM LEAD-OUT 00:00:20\n"
         "REM SESSION 02\nFILE \"b.bin\" BINARY\nTRACK 02 MODE1/2352\nINDEX 01 00:00:40\n");
    std::vector<uint8_t> buffer(2048);
    scoped_error error;
    // Sector 20 is the first of the lead-out, so the read goes straight there and does not pass
    // through the track or the gap.
    EXPECT_EQ(kovra_handle_read_buffer_at_offset(handle(), buffer.data(), buffer.size(), 20 * 2048,
                                                 out(error)),
              -1);
    EXPECT_EQ(
        error_message(error.get(), 0),
        "kovra_handle_read_buffer_from_lead_out: sector range start sector value out of bounds.");
}

TEST_F(Access, MissingSecondDataFile) {
    directory.write("a.bin", stored_sectors(sector_kind::mode1_2048, 0, 3));
    const auto sheet = directory.write(
        "disc.cue", "FILE \"a.bin\" BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\n"
                    "FILE \"b.bin\" BINARY\nTRACK 02 MODE1/2048\nINDEX 01 00:00:03\n");
    ASSERT_EQ(kovra_handle_open(handle(), sheet.string().c_str(), 1, nullptr), 1);
    scoped_error error;
    EXPECT_EQ(kovra_handle_open_data_files(handle(), out(error)), -1);
    const int last = error.get()->number_of_messages - 1;
    // The separator appears twice in the expected path: the basename already ends in one, and the
    // join puts another between the two names. Hosts take the doubled separator as one.
    EXPECT_EQ(error_message(error.get(), last),
              "kovra_handle_open_data_files: unable to open data file: " +
                  directory.path().string() + std::string(2, TREVAN_PATH_SEPARATOR) + "b.bin.");
    // The first file was found and holds 3 sectors, but the values are set for the disc as a whole
    // or not at all.
    EXPECT_EQ(media_size(handle()), 0u);
    // The sheet is still open after the failure, so close has something to release and returns 0.
    // A handle that was not open would give -1.
    EXPECT_EQ(kovra_handle_close(handle(), nullptr), 0);
}

TEST_F(Access, LimitOfOneOpenDataFile) {
    std::string cue;
    std::vector<uint8_t> expected;
    // Four files of 5 sectors each, with tracks starting at 0, 5, 10 and 15. The expected stream
    // grows along with them, so it runs through all files in disc order.
    for (uint64_t file = 0; file < 4; file++) {
        char name[16];
        std::snprintf(name, sizeof(name), "t%d.bin", static_cast<int>(file));
        directory.write(name, stored_sectors(sector_kind::mode1_2352, file * 5, 5));
        append(expected, expected_stream(sector_kind::mode1_2352, file * 5, 5));
        char lines[96];
        std::snprintf(lines, sizeof(lines),
                      "FILE \"%s\" BINARY\nTRACK %02d MODE1/2352\nINDEX 01 00:00:%02d\n", name,
                      static_cast<int>(file + 1), static_cast<int>(file * 5));
        cue += lines;
    }
    // Set before the data files are opened, so that the limit already holds while their sizes are
    // taken.
    ASSERT_EQ(kovra_handle_set_maximum_number_of_open_handles(handle(), 1, nullptr), 1);
    const int before = open_files_in(directory.path());
    open(cue);
    EXPECT_LE(open_files_in(directory.path()), before + 2); // the cue sheet and one data file
    scoped_error error;
    // With one file open at a time, moving from one track to the next has to close a file and open
    // another. The chunk of 3000 bytes makes reads fall inside sectors around these changes as
    // well.
    EXPECT_EQ(read_all(handle(), 3000, error), expected);
    EXPECT_LE(open_files_in(directory.path()), before + 2);
    // Backwards, one sector at a time, still right.
    for (int sector = 19; sector >= 0; sector--) {
        // Going from sector 15 to 14 means going back to a file that was closed earlier, and
        // likewise from 10 to 9 and from 5 to 4. The comparison shows that each file opened again
        // is read at the right place.
        std::vector<uint8_t> buffer(2048);
        ASSERT_EQ(kovra_handle_read_random(handle(), buffer.data(), 2048, sector * 2048, nullptr),
                  2048);
        EXPECT_EQ(buffer, user_data(static_cast<uint64_t>(sector)));
    }
}

TEST_F(Access, CloseResetsAndReopens) {
    directory.write("disc.bin", stored_sectors(sector_kind::mode1_2352, 0, 4));
    const std::string cue = "FILE \"disc.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n";
    scoped_error never;
    // The handle exists but holds no sheet, so close has nothing to work on and reports that as an
    // error and not as an empty success.
    EXPECT_EQ(kovra_handle_close(handle(), out(never)), -1);
    EXPECT_EQ(error_message(never.get(), 0),
              "kovra_handle_close: invalid handle - missing TOC file IO handle.");

    const int before = open_files_in(directory.path());
    open(cue);
    // Changed from the value expected after the close, 1252, so that the check below proves a
    // reset. The seek on the next line moves the position away from 0 for the same reason.
    ASSERT_EQ(kovra_handle_set_ascii_codepage(handle(), 1250, nullptr), 1);
    ASSERT_EQ(kovra_handle_seek_offset(handle(), 100, SEEK_SET, nullptr), 100);
    EXPECT_EQ(kovra_handle_close(handle(), nullptr), 0);
    EXPECT_EQ(open_files_in(directory.path()), before);
    EXPECT_EQ(media_size(handle()), 0u);
    EXPECT_EQ(number_of_sectors(handle()), 0u);
    EXPECT_EQ(offset_of(handle()), 0);
    int value = 0;
    EXPECT_EQ(kovra_handle_get_number_of_tracks(handle(), &value, nullptr), 1);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(kovra_handle_get_number_of_data_files(handle(), &value, nullptr), 1);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(kovra_handle_get_ascii_codepage(handle(), &value, nullptr), 1);
    EXPECT_EQ(value, 1252);
    // After a close the handle counts as never opened, so a second close fails like the one at the
    // start of the test.
    EXPECT_EQ(kovra_handle_close(handle(), nullptr), -1);

    open(cue);
    scoped_error error;
    // The whole stream is delivered from its first byte, so nothing of the position reached before
    // the close is left.
    EXPECT_EQ(read_all(handle(), 5000, error), expected_stream(sector_kind::mode1_2352, 0, 4));
}

TEST_F(Access, AbortFromAnotherThreadEndsAReadEarly) {
    // Many small tracks: each pass delivers one track, and the abort is
    // tested after every pass.
    std::string cue = "FILE \"disc.bin\" BINARY\n";
    // The tracks start 10 sectors apart, and the start is split into seconds and frames because a
    // frame number stays below 75. Track 9 starts at 80, written as 00:01:05, and track 40 at 390,
    // written as 00:05:15.
    for (int number = 1; number <= 40; number++) {
        char line[64];
        std::snprintf(line, sizeof(line), "TRACK %02d MODE1/2352\nINDEX 01 00:%02d:%02d\n", number,
                      (number - 1) * 10 / 75, (number - 1) * 10 % 75);
        cue += line;
    }
    directory.write("disc.bin", stored_sectors(sector_kind::mode1_2352, 0, 400));
    open(cue);
    // Signalled before the read begins. The flag is looked at after a pass and not before the
    // first, so the read still delivers one track of 10 sectors, 20480 bytes, and counts as a
    // success.
    ASSERT_EQ(kovra_handle_signal_abort(handle(), nullptr), 1);
    std::vector<uint8_t> buffer(400 * 2048);
    EXPECT_EQ(kovra_handle_read_buffer(handle(), buffer.data(), buffer.size(), nullptr), 10 * 2048);

    // Signalled from another thread.
    ASSERT_EQ(kovra_handle_close(handle(), nullptr), 0);
    open(cue);
    // The thread is joined before the read starts, so the flag is certainly set by then and the
    // result does not depend on timing.
    std::thread([&] { kovra_handle_signal_abort(handle(), nullptr); }).join();
    EXPECT_EQ(kovra_handle_read_buffer(handle(), buffer.data(), buffer.size(), nullptr), 10 * 2048);
    // A read does not clear the flag. Each later read on the open handle also stops after one
    // pass, here with the next track.
    EXPECT_EQ(kovra_handle_read_buffer(handle(), buffer.data(), buffer.size(), nullptr), 10 * 2048);
    // The next open clears the flag.
    ASSERT_EQ(kovra_handle_close(handle(), nullptr), 0);
    open(cue);
    EXPECT_EQ(kovra_handle_read_buffer(handle(), buffer.data(), buffer.size(), nullptr),
              400 * 2048);
}

TEST(AccessThreads, SeparateHandlesOpenAndReadInParallel) {
    // Each thread opens its own image on its own handle, again and again:
    // the cue sheets are parsed and the streams read at the same time.
    constexpr size_t threads = 6;
    constexpr int rounds = 20;
    temporary_directory directory;
    std::vector<std::string> sheets;
    for (size_t index = 0; index < threads; index++) {
        const std::string name = "disc" + std::to_string(index);
        // Each image has its own range of sector numbers, 100 apart. If a handle picked up data or
        // state that belongs to another thread, its stream would not match.
        directory.write(name + ".bin", stored_sectors(sector_kind::mode1_2352, 100 * index, 50));
        sheets.push_back(directory
                             .write(name + ".cue", "FILE \"" + name +
                                                       ".bin\" BINARY\nTRACK 01 MODE1/2352\n"
                                                       "INDEX 01 00:00:00\n")
                             .string());
    }
    // Each thread writes only the element of its own index, and the vector does not grow while
    // they run, so no lock is needed.
    std::vector<int> good_rounds(threads, 0);
    std::vector<std::thread> workers;
    for (size_t index = 0; index < threads; index++) {
        // The index is captured by value, since the loop changes it while the thread runs. The
        // rest is captured by reference and must outlive the threads, which the joins below make
        // sure of.
        workers.emplace_back([&, index] {
            const auto expected = expected_stream(sector_kind::mode1_2352, 100 * index, 50);
            for (int round = 0; round < rounds; round++) {
                // A new handle in each round puts creating, opening, reading and freeing in
                // parallel with the other threads, and not just the reads.
                handle_owner owner;
                scoped_error error;
                if (kovra_handle_open(owner.handle, sheets[index].c_str(), KOVRA_ACCESS_FLAG_READ,
                                      out(error)) != 1 ||
                    kovra_handle_open_data_files(owner.handle, out(error)) != 1) {
                    // Records the failure and ends this thread only. Its count of good rounds then
                    // stays below 20, so the comparison at the end fails as well.
                    ADD_FAILURE() << error_backtrace(error.get());
                    return;
                }
                // Adds 1 when the stream matches and 0 when it does not.
                good_rounds[index] += read_all(owner.handle, 7000, error) == expected;
            }
        });
    }
    // All threads must have ended before the counts are read. A std::thread destroyed without
    // being joined would also end the whole program.
    for (std::thread &worker : workers) {
        worker.join();
    }
    EXPECT_EQ(good_rounds, std::vector<int>(threads, rounds));
}

} // namespace
