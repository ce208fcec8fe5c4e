// SPDX-License-Identifier: MIT
// The tracks' stored sectors, audio samples and the data chunk of WAVE data
// files, on images that the tests write themselves.
#include <gtest/gtest.h>

#include <kovra.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "helpers/disc_image.h"
#include "helpers/error_text.h"
#include "helpers/handle_owner.h"
#include "helpers/open_files.h"
#include "helpers/wide_text.h"

namespace {

// Reads a whole track in requests of request_size bytes.
std::vector<uint8_t> read_track(kovra_handle_t *handle, int track, size_t request_size,
                                bool samples = false) {
    // The stored sector size turns byte counts into sector positions. Requests start at sector 0
    // of the track, and each one begins where the bytes returned so far end, so the result is the
    // track as the chosen read function delivers it.
    std::vector<uint8_t> bytes;
    // A request must hold at least one sector of the track: a smaller buffer is refused with -1,
    // which would fail the check in the loop and end it with nothing read.
    std::vector<uint8_t> buffer(request_size);
    uint32_t sector_size = 0;
    EXPECT_EQ(kovra_handle_get_track_bytes_per_sector(handle, track, &sector_size, nullptr), 1);
    for (uint64_t sector = 0;;) {
        scoped_error error;
        const int64_t count =
            samples ? kovra_handle_read_track_samples(handle, track, sector, buffer.data(),
                                                      buffer.size(), out(error))
                    : kovra_handle_read_track_sectors(handle, track, sector, buffer.data(),
                                                      buffer.size(), out(error));
        EXPECT_GE(count, 0) << error_backtrace(error.get());
        // 0 marks the end of the track and a negative count a failure. Both must leave the loop,
        // since neither moves the sector position on.
        if (count <= 0) break;
        EXPECT_EQ(count % sector_size, 0);
        // The buffer can be larger than what was delivered. With 3 * 2352 + 100 = 7156 bytes
        // asked, at most 7056 come back, and the rest must not reach the result.
        bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + count);
        sector += static_cast<uint64_t>(count) / sector_size;
    }
    return bytes;
}

// Copies size bytes from first on. Nothing is clamped, so first + size must not exceed the length
// of bytes.
std::vector<uint8_t> slice(const std::vector<uint8_t> &bytes, size_t first, size_t size) {
    return std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(first),
                                bytes.begin() + static_cast<std::ptrdiff_t>(first + size));
}

// Works on its own copy, so the caller's bytes stay as they were: 1 2 3 4 becomes 2 1 4 3. The
// bound is written as index + 1 because size() - 1 would wrap on an empty vector; a last odd byte
// keeps its place.
std::vector<uint8_t> swapped_pairs(std::vector<uint8_t> bytes) {
    for (size_t index = 0; index + 1 < bytes.size(); index += 2)
        std::swap(bytes[index], bytes[index + 1]);
    return bytes;
}

// Each test gets a fresh directory and handle. Tests write their data files into the directory
// that also receives the cue sheet, which names them without a path. Members are destroyed in
// reverse order, so owner goes before directory.
class AccessRaw : public ::testing::Test {
  protected:
    // A failed ASSERT returns from this helper alone; the calling test carries on with its next
    // statement.
    void open(const std::string &cue_sheet, bool data_files = true) {
        const auto path = directory.write("disc.cue", cue_sheet);
        scoped_error error;
        ASSERT_EQ(kovra_handle_open(owner.handle, path.string().c_str(), KOVRA_ACCESS_FLAG_READ,
                                    out(error)),
                  1)
            << error_backtrace(error.get());
        // With data_files false the handle knows the cue sheet but has no pool for data files, the
        // state in which raw reads must be refused.
        if (data_files) {
            ASSERT_EQ(kovra_handle_open_data_files(owner.handle, out(error)), 1)
                << error_backtrace(error.get());
        }
    }
    // The first message of a failed open of the data files.
    std::string open_failure(const std::string &cue_sheet) {
        const auto path = directory.write("disc.cue", cue_sheet);
        // EXPECT is used because the ASSERT macros need a function that returns void. The handle
        // is still open on return, so a caller that opens another sheet has to close it first.
        EXPECT_EQ(
            kovra_handle_open(owner.handle, path.string().c_str(), KOVRA_ACCESS_FLAG_READ, nullptr),
            1);
        scoped_error error;
        EXPECT_EQ(kovra_handle_open_data_files(owner.handle, out(error)), -1);
        return error_message(error.get(), 0);
    }
    kovra_handle_t *handle() { return owner.handle; }

    temporary_directory directory;
    handle_owner owner;
};

// The INDEX positions run on across the files instead of restarting in each: data.bin holds 12
// sectors, so track 2 starts at frame 12, and xa.bin adds 5, so track 3 starts at 17. Tests that
// use this sheet must write files of matching lengths.
const std::string three_files_sheet =
    "FILE \"data.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"
    "FILE \"xa.bin\" BINARY\nTRACK 02 MODE2/2336\nINDEX 01 00:00:12\n"
    "FILE \"audio.bin\" BINARY\nTRACK 03 AUDIO\nINDEX 01 00:00:17\n";

TEST_F(AccessRaw, TrackSectorsAreTheBytesOfTheirDataFile) {
    // Track 1 starts 2 stored sectors into its file, after a pregap of 2.
    const auto data = stored_sectors(sector_kind::mode1_2352, 0, 12);
    // The second argument is the number of the first sector on the disc and the third the number
    // of sectors, so 12 and 5 follow on from the 12 sectors of data.bin.
    const auto xa = stored_sectors(sector_kind::mode2_2336, 12, 5);
    const auto audio = stored_sectors(sector_kind::audio, 17, 9);
    directory.write("data.bin", data);
    directory.write("xa.bin", xa);
    directory.write("audio.bin", audio);
    open(three_files_sheet);
    // Both tables are in track order. The library counts tracks from 0, so TRACK 01 of the sheet
    // is track 0 here.
    const std::vector<uint8_t> expected[] = {data, xa, audio};
    const uint32_t sizes[] = {2352, 2336, 2352};
    for (int track = 0; track < 3; track++) {
        uint32_t size = 0;
        EXPECT_EQ(kovra_handle_get_track_bytes_per_sector(handle(), track, &size, nullptr), 1);
        EXPECT_EQ(size, sizes[track]);
        // One sector, a part-sector remainder that is left unread, many at once.
        for (const size_t request : {size_t{size}, size_t{size} * 3 + 100, size_t{1} << 20}) {
            // The largest request, 1048576 bytes, has room for 445 sectors of 2352 bytes, more
            // than any of these tracks holds, so its first read must stop at the end of the track.
            EXPECT_EQ(read_track(handle(), track, request), expected[track])
                << "track " << track << ", requests of " << request;
        }
    }
    // From a sector inside, and at and beyond the end.
    std::vector<uint8_t> buffer(2352 * 4);
    // The buffer has room for 4 sectors, but from sector 10 of 12 just 2 are left: the count is
    // cut to 4704 instead of the read failing.
    EXPECT_EQ(
        kovra_handle_read_track_sectors(handle(), 0, 10, buffer.data(), buffer.size(), nullptr),
        2 * 2352);
    EXPECT_TRUE(std::equal(data.end() - 2 * 2352, data.end(), buffer.begin()));
    // Sector 12 is the first one past the end. A start at or beyond the end gives 0, not an error,
    // and read_track relies on that to stop.
    for (const uint64_t sector : {12u, 13u, 1000000u}) {
        EXPECT_EQ(kovra_handle_read_track_sectors(handle(), 0, sector, buffer.data(), buffer.size(),
                                                  nullptr),
                  0);
    }
    // The raw reads leave the disc stream where it was.
    int64_t offset = -1;
    // The offset starts at -1 so that the 0 expected below can only come from the call.
    EXPECT_EQ(kovra_handle_get_offset(handle(), &offset, nullptr), 1);
    EXPECT_EQ(offset, 0);
}

TEST_F(AccessRaw, RawReadsKeepToTheLimitOfOpenDataFiles) {
    directory.write("data.bin", stored_sectors(sector_kind::mode1_2352, 0, 12));
    directory.write("xa.bin", stored_sectors(sector_kind::mode2_2336, 12, 5));
    directory.write("audio.bin", stored_sectors(sector_kind::audio, 17, 9));
    // Counted before the handle opens anything, so that the check in the loop measures what the
    // handle adds.
    const int before = open_files_in(directory.path());
    // The limit is set before the data files are opened, so it already holds while they are.
    ASSERT_EQ(kovra_handle_set_maximum_number_of_open_handles(handle(), 1, nullptr), 1);
    open(three_files_sheet);
    std::vector<uint8_t> buffer(2352);
    // With room for one open data file, going from track to track makes each read need a file
    // other than the last one used. The later rounds return to files that had to give up their
    // place, which shows that they are opened again.
    for (int round = 0; round < 3; round++) {
        for (int track = 0; track < 3; track++) {
            // The 2352-byte buffer takes one sector of any of the three tracks, the 2336-byte ones
            // included, and sector 1 lies inside all of them.
            ASSERT_GT(kovra_handle_read_track_sectors(handle(), track, 1, buffer.data(),
                                                      buffer.size(), nullptr),
                      0);
            // The cue sheet and one data file.
            EXPECT_LE(open_files_in(directory.path()), before + 2);
        }
    }
}

TEST_F(AccessRaw, ADataFileReplacedBetweenTwoOpensIsNotRead) {
    directory.write("data.bin", stored_sectors(sector_kind::mode1_2352, 0, 12));
    directory.write("xa.bin", stored_sectors(sector_kind::mode2_2336, 12, 5));
    directory.write("audio.bin", stored_sectors(sector_kind::audio, 17, 9));
    ASSERT_EQ(kovra_handle_set_maximum_number_of_open_handles(handle(), 1, nullptr), 1);
    open(three_files_sheet);
    std::vector<uint8_t> buffer(2352);
    // The last data file opened holds the one place; data.bin is closed.
    ASSERT_GT(
        kovra_handle_read_track_sectors(handle(), 2, 0, buffer.data(), buffer.size(), nullptr), 0);
    // Another valid data file of the same size takes its name.
    const auto other =
        directory.write("other.bin", stored_sectors(sector_kind::mode1_2352, 50, 12));
    std::filesystem::rename(other, directory.path() / "data.bin");
    scoped_error error;
    EXPECT_EQ(
        kovra_handle_read_track_sectors(handle(), 0, 0, buffer.data(), buffer.size(), out(error)),
        -1);
    EXPECT_NE(
        error_backtrace(error.get())
            .find(to_utf8(directory.path() / "data.bin") + " changed while the image was open."),
        std::string::npos)
        << error_backtrace(error.get());
}

TEST_F(AccessRaw, ReadRefusals) {
    directory.write("disc.bin", stored_sectors(sector_kind::mode1_2352, 0, 4));
    const std::string sheet = "FILE \"disc.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n";
    std::vector<uint8_t> buffer(4 * 2352);
    {
        // Before the data files are open.
        open(sheet, false);
        scoped_error error;
        EXPECT_EQ(kovra_handle_read_track_sectors(handle(), 0, 0, buffer.data(), buffer.size(),
                                                  out(error)),
                  -1);
        EXPECT_EQ(error_message(error.get(), 0),
                  "kovra_handle_read_track_sectors: invalid handle - missing data file IO pool.");
        // The same handle is opened again below, this time with its data files, so it has to be
        // closed first.
        ASSERT_EQ(kovra_handle_close(handle(), nullptr), 0);
    }
    open(sheet);
    struct refusal {
        const char *label;
        kovra_handle_t *handle;
        int track;
        void *buffer;
        uint64_t size;
        const char *message; // the outermost one
    };
    // Each entry spoils one argument of an otherwise valid call. 2351 is one byte short of a
    // stored sector, and 1 << 63 is one more than the largest signed 64-bit value; the buffer
    // really holds 9408 bytes, so that size has to be refused before anything is stored.
    const refusal cases[] = {
        {"no handle", nullptr, 0, buffer.data(), buffer.size(),
         "kovra_handle_read_track_sectors: invalid handle."},
        {"no such track", handle(), 1, buffer.data(), buffer.size(),
         "kovra_handle_read_track_sectors: unable to retrieve track value: 1 from array."},
        {"negative track", handle(), -1, buffer.data(), buffer.size(),
         "kovra_handle_read_track_sectors: unable to retrieve track value: -1 from array."},
        {"no buffer", handle(), 0, nullptr, buffer.size(),
         "kovra_handle_read_track_sectors: invalid buffer."},
        {"less than a sector", handle(), 0, buffer.data(), 2351,
         "kovra_handle_read_track_sectors: invalid buffer size value too small."},
        {"size beyond 64 signed bits", handle(), 0, buffer.data(), uint64_t{1} << 63,
         "kovra_handle_read_track_sectors: invalid buffer size value exceeds maximum."},
    };
    for (const refusal &entry : cases) {
        scoped_error error;
        EXPECT_EQ(kovra_handle_read_track_sectors(entry.handle, entry.track, 0, entry.buffer,
                                                  entry.size, out(error)),
                  -1)
            << entry.label;
        // Messages are numbered from the innermost outwards, so the last index is the one added by
        // the called function. Lower layers may have put their own messages before it.
        EXPECT_EQ(error_message(error.get(), error.get()->number_of_messages - 1), entry.message)
            << entry.label;
    }
    // A data file cut inside the sectors asked for.
    directory.write("disc.bin",
                    slice(stored_sectors(sector_kind::mode1_2352, 0, 4), 0, 3 * 2352 + 5));
    scoped_error error;
    // The track keeps the length of 4 sectors that it had when it was opened. From sector 1 the
    // request therefore still covers 3 sectors, although the file now ends earlier.
    EXPECT_EQ(
        kovra_handle_read_track_sectors(handle(), 0, 1, buffer.data(), buffer.size(), out(error)),
        -1);
    // The file is now 3 * 2352 + 5 = 7061 bytes long. Reading 3 * 2352 = 7056 bytes from offset
    // 2352 finds 7061 - 2352 = 4709. Such a short read is an error, not a smaller count as at the
    // end of a track.
    EXPECT_EQ(error_backtrace(error.get()),
              "kovra_handle_read_track_sectors: short read of data file: 0 (disc.bin) at offset: "
              "2352: 7056 bytes asked, 4709 read.");
}

TEST_F(AccessRaw, AudioSamplesOfEachDataFileType) {
    const auto binary = stored_sectors(sector_kind::audio, 0, 5);
    const auto motorola = stored_sectors(sector_kind::audio, 5, 4);
    const auto wave_samples = stored_sectors(sector_kind::audio, 9, 3);
    directory.write("binary.bin", binary);
    directory.write("motorola.bin", motorola);
    directory.write("wave.wav", wave_file(wave_samples));
    open("FILE \"binary.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
         "FILE \"motorola.bin\" MOTOROLA\nTRACK 02 AUDIO\nINDEX 01 00:00:05\n"
         "FILE \"wave.wav\" WAVE\nTRACK 03 AUDIO\nINDEX 01 00:00:09\n");
    // The request sizes do not divide the tracks evenly: 5 sectors come as 2, 2 and 1, and the 4
    // of the next track as 3 and 1. BINARY and WAVE samples are delivered as stored, while
    // MOTOROLA ones have the two bytes of each 16-bit sample exchanged.
    EXPECT_EQ(read_track(handle(), 0, 2352 * 2, true), binary);
    EXPECT_EQ(read_track(handle(), 1, 2352 * 3, true), swapped_pairs(motorola));
    EXPECT_EQ(read_track(handle(), 2, 2352, true), wave_samples);
    // The raw read keeps the stored byte order.
    EXPECT_EQ(read_track(handle(), 1, 2352), motorola);
    // The WAVE header is no audio: the track holds the data chunk's 3 sectors.
    uint64_t sectors = 0;
    // The sum is 5 + 4 + 3 sectors.
    EXPECT_EQ(kovra_handle_get_number_of_sectors(handle(), &sectors, nullptr), 1);
    EXPECT_EQ(sectors, 12u);
}

TEST_F(AccessRaw, SampleRefusals) {
    directory.write("data.bin", stored_sectors(sector_kind::mode1_2352, 0, 2));
    // These are bare sectors without any AIFF structure. Opening still succeeds, so the refusal
    // below comes from the file type in the cue sheet, not from the content.
    directory.write("sound.aiff", stored_sectors(sector_kind::audio, 2, 2));
    // The argument after the samples is the number of channels and the next one the sample rate.
    // One file departs from the accepted format in its channels, the other in its rate.
    directory.write("mono.wav", wave_file(stored_sectors(sector_kind::audio, 4, 2), 1));
    directory.write("fast.wav", wave_file(stored_sectors(sector_kind::audio, 6, 2), 2, 48000));
    // Opening accepts all four files; their format matters first when samples are asked for.
    open("FILE \"data.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"
         "FILE \"sound.aiff\" AIFF\nTRACK 02 AUDIO\nINDEX 01 00:00:02\n"
         "FILE \"mono.wav\" WAVE\nTRACK 03 AUDIO\nINDEX 01 00:00:04\n"
         "FILE \"fast.wav\" WAVE\nTRACK 04 AUDIO\nINDEX 01 00:00:06\n");
    std::vector<uint8_t> buffer(2352);
    // The number in the WAVE messages is the index of the data file. It equals the track here
    // because each track has a file of its own.
    const std::pair<int, const char *> cases[] = {
        {0, "kovra_handle_read_track_samples: unsupported track type."},
        {1, "kovra_handle_read_track_samples: unsupported data file type: AIFF."},
        {2, "kovra_handle_read_track_samples: unsupported WAVE data file: 2 - its samples are not "
            "16-bit stereo PCM at 44100 Hz."},
        {3, "kovra_handle_read_track_samples: unsupported WAVE data file: 3 - its samples are not "
            "16-bit stereo PCM at 44100 Hz."},
    };
    for (const auto &[track, message] : cases) {
        scoped_error error;
        EXPECT_EQ(kovra_handle_read_track_samples(handle(), track, 0, buffer.data(), buffer.size(),
                                                  out(error)),
                  -1)
            << track;
        EXPECT_EQ(error_message(error.get(), 0), message);
        // The raw read takes any of them as stored.
        EXPECT_EQ(kovra_handle_read_track_sectors(handle(), track, 0, buffer.data(), buffer.size(),
                                                  nullptr),
                  2352);
    }
}

TEST_F(AccessRaw, WaveSectorPositionsCountFromTheDataChunk) {
    // A data track in a WAVE file makes the positions visible in the disc
    // stream: its user data must come from the data chunk's sectors. The
    // chunk after the data holds a partial sector's worth of bytes, which
    // must not count.
    const auto sectors = stored_sectors(sector_kind::mode1_2352, 0, 6);
    // nullopt leaves the size stated in the data chunk at its true value, and the last argument
    // supplies the 1000 bytes of the chunk that follows.
    const auto file = wave_file(sectors, 2, 44100, std::nullopt, std::vector<uint8_t>(1000, 0x77));
    directory.write("data.wav", file);
    // The second track has no FILE line of its own, so it starts 4 sectors into the same data
    // chunk and runs to its end, which leaves it 2 sectors.
    open("FILE \"data.wav\" WAVE\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"
         "TRACK 02 MODE1/2352\nINDEX 01 00:00:04\n");
    uint64_t number_of_sectors = 0;
    EXPECT_EQ(kovra_handle_get_number_of_sectors(handle(), &number_of_sectors, nullptr), 1);
    EXPECT_EQ(number_of_sectors, 6u);
    // A MODE1 sector contributes 2048 bytes of user data to the disc stream, out of the 2352
    // stored.
    std::vector<uint8_t> stream(6 * 2048);
    EXPECT_EQ(kovra_handle_read_buffer(handle(), stream.data(), stream.size(), nullptr), 6 * 2048);
    EXPECT_EQ(stream, expected_stream(sector_kind::mode1_2352, 0, 6));
    // The request has room for 8 sectors, so a track end that took in the following chunk would
    // show up as extra bytes.
    EXPECT_EQ(read_track(handle(), 1, 2352 * 8), slice(sectors, 4 * 2352, 2 * 2352));

    uint64_t offset = 0;
    uint64_t size = 0;
    EXPECT_EQ(kovra_handle_get_data_file_area(handle(), 0, &offset, &size, nullptr), 1);
    EXPECT_EQ(offset, 12 + 8 + 16 + 8 + 16 + 8u); // RIFF header, LIST, fmt and data headers
    EXPECT_EQ(size, sectors.size());
    // Ties the reported offset to the file itself: the bytes found there must be the first stored
    // sector and those after it.
    EXPECT_TRUE(std::equal(sectors.begin(), sectors.end(),
                           file.begin() + static_cast<std::ptrdiff_t>(offset)));
}

TEST_F(AccessRaw, DataFileAreas) {
    const auto samples = stored_sectors(sector_kind::audio, 0, 2);
    directory.write("plain.bin", samples);
    // A data chunk that claims more than the file holds ends with the file.
    directory.write("long.wav", wave_file(samples, 2, 44100, 0xFFFFFFFFu));
    open("FILE \"plain.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
         "FILE \"long.wav\" WAVE\nTRACK 02 AUDIO\nINDEX 01 00:00:02\n");
    // The expected offset of a plain file is 0, so the variable starts at 1 to prove that the call
    // sets it.
    uint64_t offset = 1;
    uint64_t size = 0;
    EXPECT_EQ(kovra_handle_get_data_file_area(handle(), 0, &offset, &size, nullptr), 1);
    EXPECT_EQ(offset, 0u);
    EXPECT_EQ(size, samples.size());
    EXPECT_EQ(kovra_handle_get_data_file_area(handle(), 1, &offset, &size, nullptr), 1);
    EXPECT_EQ(offset, 68u);
    // The chunk header claims 4294967295 bytes, but after the 68 bytes of headers the file holds 2
    // * 2352 = 4704, and that is the size reported.
    EXPECT_EQ(size, samples.size());
    EXPECT_EQ(read_track(handle(), 1, 2352, true), samples);

    // The sheet names two data files, so 0 and 1 are the valid indexes and 2 is the first one
    // beyond them.
    const std::pair<int, const char *> cases[] = {
        {2, "kovra_handle_get_data_file_area: invalid data file index value out of bounds."},
        {-1, "kovra_handle_get_data_file_area: invalid data file index value out of bounds."},
    };
    for (const auto &[index, message] : cases) {
        scoped_error error;
        EXPECT_EQ(kovra_handle_get_data_file_area(handle(), index, &offset, &size, out(error)), -1);
        EXPECT_EQ(error_message(error.get(), 0), message);
    }
    scoped_error error;
    EXPECT_EQ(kovra_handle_get_data_file_area(handle(), 0, nullptr, &size, out(error)), -1);
    EXPECT_EQ(error_message(error.get(), 0), "kovra_handle_get_data_file_area: invalid offset.");
}

TEST_F(AccessRaw, WaveFilesWithoutTheirChunksAreRefused) {
    const auto samples = stored_sectors(sector_kind::audio, 0, 2);
    auto no_data = wave_file(samples);
    // These 60 bytes keep the RIFF header and two whole chunks, so the search for the data chunk
    // gets past a valid start and reaches the end of the file without finding it.
    no_data.resize(12 + 8 + 16 + 8 + 16); // up to the end of the format chunk
    // The first two files differ in length: one has plenty of bytes but no header, the other is 5
    // bytes long, too short for the 12-byte header. Both must give the same message.
    const std::pair<std::vector<uint8_t>, const char *> cases[] = {
        {samples, "kovra_handle_locate_data_file_areas: WAVE data file: 0 does not start with a "
                  "RIFF WAVE header."},
        {slice(samples, 0, 5), "kovra_handle_locate_data_file_areas: WAVE data file: 0 does not "
                               "start with a RIFF WAVE header."},
        {no_data, "kovra_handle_locate_data_file_areas: WAVE data file: 0 has no data chunk."},
    };
    for (const auto &[file, message] : cases) {
        directory.write("sound.wav", file);
        EXPECT_EQ(open_failure("FILE \"sound.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"),
                  message);
        // The failure concerns the data files alone, so the handle is still open on its cue sheet
        // and must be closed before the next round opens it again.
        ASSERT_EQ(kovra_handle_close(handle(), nullptr), 0);
    }
}

} // namespace
