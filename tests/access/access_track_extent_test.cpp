// SPDX-License-Identifier: MIT
// Each track's own extent: the same extents and the same stored bytes
// whether a disc is kept in one data file or in one per track; a data
// track's pregap converted as that track's sectors; a WAVE data file whose
// data chunk ends inside a sector.
#include <gtest/gtest.h>

#include <kovra.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "helpers/disc_image.h"
#include "helpers/error_text.h"
#include "helpers/handle_owner.h"

namespace {

struct extent {
    uint64_t first_sector;
    uint64_t number_of_sectors;
    uint64_t pregap_sectors;
    bool operator==(const extent &) const = default;
};

std::ostream &operator<<(std::ostream &stream, const extent &value) {
    return stream << "(" << value.first_sector << ", " << value.number_of_sectors << ", "
                  << value.pregap_sectors << ")";
}

struct data_file {
    std::string name;
    std::vector<uint8_t> bytes;
};

std::vector<extent> extents_of(kovra_handle_t *handle) {
    std::vector<extent> extents;
    int count = 0;
    EXPECT_EQ(kovra_handle_get_number_of_tracks(handle, &count, nullptr), 1);
    for (int index = 0; index < count; index++) {
        extent value = {};
        scoped_error error;
        EXPECT_EQ(kovra_handle_get_track_extent(handle, index, &value.first_sector,
                                                &value.number_of_sectors, &value.pregap_sectors,
                                                out(error)),
                  1)
            << error_backtrace(error.get());
        extents.push_back(value);
    }
    return extents;
}

// The stored sectors of a track's extent, read in blocks of three sectors.
std::vector<uint8_t> extent_bytes(kovra_handle_t *handle, int index, bool samples) {
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> buffer(3 * 2352);
    for (uint64_t sector = 0;; sector += 3) {
        scoped_error error;
        const int64_t count =
            samples ? kovra_handle_read_track_extent_samples(handle, index, sector, buffer.data(),
                                                             buffer.size(), out(error))
                    : kovra_handle_read_track_extent_sectors(handle, index, sector, buffer.data(),
                                                             buffer.size(), out(error));
        EXPECT_GE(count, 0) << error_backtrace(error.get());
        if (count <= 0) break;
        bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + count);
    }
    return bytes;
}

std::vector<uint8_t> slice(const std::vector<uint8_t> &bytes, uint64_t first, uint64_t count) {
    return {bytes.begin() + static_cast<ptrdiff_t>(first * 2352),
            bytes.begin() + static_cast<ptrdiff_t>((first + count) * 2352)};
}

// A data track of 20 sectors and three audio tracks of 10, each after a
// pregap of 5: the whole disc as one data file.
std::vector<uint8_t> merged_disc() {
    std::vector<uint8_t> disc = stored_sectors(sector_kind::mode1_2352, 0, 20);
    append(disc, stored_sectors(sector_kind::audio, 20, 45));
    return disc;
}

const std::string merged_sheet = "FILE \"disc.bin\" BINARY\n"
                                 "  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
                                 "  TRACK 02 AUDIO\n    INDEX 00 00:00:20\n    INDEX 01 00:00:25\n"
                                 "  TRACK 03 AUDIO\n    INDEX 00 00:00:35\n    INDEX 01 00:00:40\n"
                                 "  TRACK 04 AUDIO\n    INDEX 00 00:00:50\n    INDEX 01 00:00:55\n";

// The same disc cut at each track's INDEX 00, one data file per track.
const std::string split_sheet = "FILE \"t1.bin\" BINARY\n  TRACK 01 MODE1/2352\n"
                                "    INDEX 01 00:00:00\n"
                                "FILE \"t2.bin\" BINARY\n  TRACK 02 AUDIO\n"
                                "    INDEX 00 00:00:00\n    INDEX 01 00:00:05\n"
                                "FILE \"t3.bin\" BINARY\n  TRACK 03 AUDIO\n"
                                "    INDEX 00 00:00:00\n    INDEX 01 00:00:05\n"
                                "FILE \"t4.bin\" BINARY\n  TRACK 04 AUDIO\n"
                                "    INDEX 00 00:00:00\n    INDEX 01 00:00:05\n";

const std::vector<extent> disc_extents = {{0, 20, 0}, {20, 15, 5}, {35, 15, 5}, {50, 15, 5}};

void open_image(const handle_owner &owner, const temporary_directory &directory,
                const std::string &sheet, const std::vector<data_file> &files) {
    for (const data_file &file : files)
        directory.write(file.name, file.bytes);
    const auto path = directory.write("disc.cue", sheet);
    scoped_error error;
    ASSERT_EQ(kovra_handle_open(owner.handle, path.string().c_str(), 1, out(error)), 1)
        << error_backtrace(error.get());
    ASSERT_EQ(kovra_handle_open_data_files(owner.handle, out(error)), 1)
        << error_backtrace(error.get());
}

TEST(AccessTrackExtent, SheetsGiveTheirTracksOwnExtents) {
    const std::vector<uint8_t> disc = merged_disc();
    const struct {
        const char *name;
        std::string sheet;
        std::vector<data_file> files;
        std::vector<extent> extents;
    } cases[] = {
        {"one data file, pregaps counted in the track before",
         merged_sheet,
         {{"disc.bin", disc}},
         disc_extents},
        {"one data file per track, each cut at INDEX 00",
         split_sheet,
         {{"t1.bin", slice(disc, 0, 20)},
          {"t2.bin", slice(disc, 20, 15)},
          {"t3.bin", slice(disc, 35, 15)},
          {"t4.bin", slice(disc, 50, 15)}},
         disc_extents},
        {"a first track that begins before its INDEX 01",
         "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 00 00:00:00\n"
         "    INDEX 01 00:00:02\n  TRACK 02 MODE1/2352\n    INDEX 01 00:00:10\n",
         {{"disc.bin", slice(disc, 20, 10)}},
         {{0, 10, 2}, {10, 0, 0}}},
        {"a lead-out ends the track before the next one's first index",
         "FILE \"disc.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
         "REM LEAD-OUT 00:00:15\n  TRACK 02 AUDIO\n    INDEX 00 00:00:20\n"
         "    INDEX 01 00:00:25\n",
         {{"disc.bin", disc}},
         {{0, 15, 0}, {20, 45, 5}}},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        temporary_directory directory;
        handle_owner owner;
        open_image(owner, directory, test.sheet, test.files);
        EXPECT_EQ(extents_of(owner.handle), test.extents);
    }
}

TEST(AccessTrackExtent, ExtentsReadAsTheTrackFilesInBothForms) {
    const std::vector<uint8_t> disc = merged_disc();
    const std::vector<data_file> split = {{"t1.bin", slice(disc, 0, 20)},
                                          {"t2.bin", slice(disc, 20, 15)},
                                          {"t3.bin", slice(disc, 35, 15)},
                                          {"t4.bin", slice(disc, 50, 15)}};
    for (const bool merged : {true, false}) {
        SCOPED_TRACE(merged ? "one data file" : "one data file per track");
        temporary_directory directory;
        handle_owner owner;
        if (merged) {
            open_image(owner, directory, merged_sheet, {{"disc.bin", disc}});
        } else {
            open_image(owner, directory, split_sheet, split);
        }
        for (int index = 0; index < 4; index++) {
            SCOPED_TRACE(index);
            EXPECT_EQ(extent_bytes(owner.handle, index, false),
                      split[static_cast<size_t>(index)].bytes);
            if (index > 0) {
                EXPECT_EQ(extent_bytes(owner.handle, index, true),
                          split[static_cast<size_t>(index)].bytes);
            }
        }
        std::vector<uint8_t> buffer(2352);
        scoped_error error;
        EXPECT_EQ(kovra_handle_read_track_extent_sectors(owner.handle, 1, 15, buffer.data(),
                                                         buffer.size(), out(error)),
                  0);
        EXPECT_EQ(kovra_handle_read_track_extent_samples(owner.handle, 0, 0, buffer.data(),
                                                         buffer.size(), out(error)),
                  -1);
        EXPECT_EQ(error_message(error.get(), 0),
                  "kovra_handle_read_track_extent_samples: unsupported track type.");
    }
}

TEST(AccessTrackExtent, ExtentNeedsOpenDataFilesAndItsOutParameters) {
    temporary_directory directory;
    handle_owner owner;
    const auto path = directory.write("disc.cue", merged_sheet);
    directory.write("disc.bin", merged_disc());
    uint64_t first = 0;
    uint64_t count = 0;
    uint64_t pregap = 0;
    scoped_error error;
    ASSERT_EQ(kovra_handle_open(owner.handle, path.string().c_str(), 1, out(error)), 1);
    EXPECT_EQ(kovra_handle_get_track_extent(owner.handle, 0, &first, &count, &pregap, out(error)),
              -1);
    EXPECT_EQ(error_message(error.get(), 0),
              "kovra_handle_get_track_extent: invalid handle - missing data file IO pool.");
    ASSERT_EQ(kovra_handle_open_data_files(owner.handle, out(error)), 1);
    const struct {
        uint64_t *first;
        uint64_t *count;
        uint64_t *pregap;
        int track;
        const char *message;
    } cases[] = {
        {&first, &count, &pregap, 4,
         "kovra_handle_get_track_extent: unable to retrieve track value: 4 from array."},
        {nullptr, &count, &pregap, 0, "kovra_handle_get_track_extent: invalid first sector."},
        {&first, nullptr, &pregap, 0, "kovra_handle_get_track_extent: invalid number of sectors."},
        {&first, &count, nullptr, 0, "kovra_handle_get_track_extent: invalid pregap sectors."},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.message);
        EXPECT_EQ(kovra_handle_get_track_extent(owner.handle, test.track, test.first, test.count,
                                                test.pregap, out(error)),
                  -1);
        EXPECT_EQ(error_message(error.get(), error.get()->number_of_messages - 1), test.message);
    }
    EXPECT_EQ(kovra_handle_get_track_extent(nullptr, 0, &first, &count, &pregap, out(error)), -1);
}

TEST(AccessTrackExtent, ModeTwoPregapReadsFromItsUserData) {
    // Sectors 8 and 9 are the MODE2/2352 track's pregap, counted in the audio
    // track before; their sub-headers are damaged, as stored pregaps often are.
    std::vector<uint8_t> disc = stored_sectors(sector_kind::audio, 0, 8);
    std::vector<uint8_t> data = stored_sectors(sector_kind::mode2_2352, 8, 12);
    data[16] ^= 0xff;
    data[2352 + 16] ^= 0xff;
    append(disc, data);
    temporary_directory directory;
    handle_owner owner;
    open_image(owner, directory,
               "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
               "  TRACK 02 MODE2/2352\n    INDEX 00 00:00:08\n    INDEX 01 00:00:10\n",
               {{"disc.bin", disc}});
    std::vector<uint8_t> stream(12 * 2048);
    scoped_error error;
    ASSERT_EQ(kovra_handle_read_buffer_at_offset(owner.handle, stream.data(), stream.size(),
                                                 8 * 2048, out(error)),
              static_cast<int64_t>(stream.size()))
        << error_backtrace(error.get());
    EXPECT_EQ(stream, expected_stream(sector_kind::mode2_2352, 8, 12));
    EXPECT_EQ(extents_of(owner.handle), (std::vector<extent>{{0, 8, 0}, {8, 12, 2}}));
}

TEST(AccessTrackExtent, WaveDataChunkEndingInsideASectorGivesItsWholeSectors) {
    // 10 sectors and 2351 bytes of samples: the track holds the 10 sectors.
    std::vector<uint8_t> samples = stored_sectors(sector_kind::audio, 20, 10);
    samples.resize(samples.size() + 2351, 0x5a);
    temporary_directory directory;
    handle_owner owner;
    open_image(owner, directory,
               "FILE \"a.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
               "FILE \"b.wav\" WAVE\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n"
               "FILE \"c.bin\" BINARY\n  TRACK 03 AUDIO\n    INDEX 01 00:00:00\n",
               {{"a.bin", stored_sectors(sector_kind::mode1_2352, 0, 20)},
                {"b.wav", wave_file(samples)},
                {"c.bin", stored_sectors(sector_kind::audio, 30, 5)}});
    uint64_t start = 0;
    uint64_t count = 0;
    uint8_t type = 0;
    int32_t file = 0;
    uint64_t file_start = 0;
    ASSERT_EQ(
        kovra_handle_get_track(owner.handle, 1, &start, &count, &type, &file, &file_start, nullptr),
        1);
    EXPECT_EQ(start, 20u);
    EXPECT_EQ(count, 10u);
    EXPECT_EQ(extents_of(owner.handle), (std::vector<extent>{{0, 20, 0}, {20, 10, 0}, {30, 5, 0}}));
    std::vector<uint8_t> stream(35 * 2048);
    scoped_error error;
    EXPECT_EQ(kovra_handle_read_buffer_at_offset(owner.handle, stream.data(), stream.size(), 0,
                                                 out(error)),
              static_cast<int64_t>(stream.size()))
        << error_backtrace(error.get());
    samples.resize(10 * 2352);
    EXPECT_EQ(extent_bytes(owner.handle, 1, true), samples);
}

} // namespace
