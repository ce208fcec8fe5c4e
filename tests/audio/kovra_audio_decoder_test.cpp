// SPDX-License-Identifier: MIT
// Data files of encoded audio, decoded to the disc's samples. The tests write
// their audio files with libsndfile from known samples: a counting pattern
// for the lossless formats, whose samples must come back exactly, and a sine
// for the lossy ones, whose samples must come back close.
#include <gtest/gtest.h>

#include <kovra.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "helpers/error_text.h"
#include "helpers/fault_injection.h"
#include "helpers/handle_owner.h"
#include "helpers/temporary_directory.h"

#if KOVRA_TEST_WITH_SNDFILE
#include <sndfile.h>
#endif

namespace {

constexpr uint64_t sector_size = 2352;
constexpr uint64_t samples_per_sector = 588;

// Opens sheet (a cue sheet's text) beside the files of directory and its data
// files, with at most open_files of them open at once (0: no limit).
int open_image(kovra_handle_t *handle, const temporary_directory &directory,
               const std::string &sheet, scoped_error &error, int open_files = 0) {
    const auto cue = directory.write("disc.cue", sheet).string();
    if (kovra_handle_open(handle, cue.c_str(), KOVRA_ACCESS_FLAG_READ, out(error)) != 1) {
        return -1;
    }
    if (kovra_handle_set_maximum_number_of_open_handles(handle, open_files, out(error)) != 1) {
        return -1;
    }
    return kovra_handle_open_data_files(handle, out(error));
}

// A file whose start carries a signature and nothing a decoder could read.
std::string signature_file(const std::string &signature) {
    return signature + std::string(4096, '\x11');
}

#if KOVRA_TEST_WITH_SNDFILE

// Interleaved stereo samples, 16 bits.
using samples = std::vector<int16_t>;

samples counting(uint64_t count) {
    samples result(count * 2);
    for (uint64_t index = 0; index < count; index++) {
        result[index * 2] = static_cast<int16_t>(index * 7);
        result[index * 2 + 1] = static_cast<int16_t>(-static_cast<int64_t>(index * 3) - 1);
    }
    return result;
}

samples sine(uint64_t count) {
    samples result(count * 2);
    for (uint64_t index = 0; index < count; index++) {
        const double x = static_cast<double>(index);
        result[index * 2] = static_cast<int16_t>(std::lround(9000 * std::sin(x * 0.031)));
        result[index * 2 + 1] = static_cast<int16_t>(std::lround(7000 * std::sin(x * 0.017)));
    }
    return result;
}

// Writes the samples (interleaved over channels) through libsndfile.
std::filesystem::path write_sound(const temporary_directory &directory, const std::string &name,
                                  int format, const samples &data, int channels = 2,
                                  int rate = 44100) {
    const auto path = directory.path / name;
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE *sound = sf_open(path.string().c_str(), SFM_WRITE, &info);
    EXPECT_NE(sound, nullptr) << name << ": " << sf_strerror(nullptr);
    if (sound == nullptr) return path;
    const sf_count_t frames = static_cast<sf_count_t>(data.size()) / channels;
    EXPECT_EQ(sf_writef_short(sound, data.data(), frames), frames);
    sf_close(sound);
    return path;
}

// The bytes a decoded data file gives for samples: little-endian, the last
// sector padded with silence.
std::vector<uint8_t> disc_bytes(const samples &data, uint64_t first_sample, uint64_t count) {
    const uint64_t sectors = (count + samples_per_sector - 1) / samples_per_sector;
    std::vector<uint8_t> bytes(sectors * sector_size, 0);
    for (uint64_t index = 0; index < count * 2; index++) {
        const auto value = static_cast<uint16_t>(data[first_sample * 2 + index]);
        bytes[index * 2] = static_cast<uint8_t>(value);
        bytes[index * 2 + 1] = static_cast<uint8_t>(value >> 8);
    }
    return bytes;
}

samples as_samples(const std::vector<uint8_t> &bytes) {
    samples result(bytes.size() / 2);
    for (size_t index = 0; index < result.size(); index++) {
        result[index] = static_cast<int16_t>(bytes[index * 2] | bytes[index * 2 + 1] << 8);
    }
    return result;
}

uint64_t track_sectors(kovra_handle_t *handle, int track) {
    uint64_t start = 0, sectors = 0, file_start = 0;
    uint8_t type = 0;
    int32_t data_file = 0;
    EXPECT_EQ(kovra_handle_get_track(handle, track, &start, &sectors, &type, &data_file,
                                     &file_start, nullptr),
              1);
    return sectors;
}

// Data file 0's decoding: the result of the getter, its codec and number of
// samples.
void expect_decoding(kovra_handle_t *handle, int result, int codec, uint64_t count) {
    int found_codec = -1;
    uint64_t found_samples = 1;
    EXPECT_EQ(kovra_handle_get_data_file_decoding(handle, 0, &found_codec, &found_samples, nullptr),
              result);
    EXPECT_EQ(found_codec, codec);
    EXPECT_EQ(found_samples, count);
}

// The samples of a whole track, read in one call.
std::vector<uint8_t> read_track(kovra_handle_t *handle, int track, scoped_error &error) {
    std::vector<uint8_t> bytes(track_sectors(handle, track) * sector_size);
    const int64_t count =
        kovra_handle_read_track_samples(handle, track, 0, bytes.data(), bytes.size(), out(error));
    EXPECT_EQ(count, static_cast<int64_t>(bytes.size())) << error_backtrace(error.get());
    return bytes;
}

// Reads sector by sector in a scattered order, each read a seek of the
// decoder, and puts the sectors where they belong.
std::vector<uint8_t> read_track_scattered(kovra_handle_t *handle, int track) {
    const uint64_t sectors = track_sectors(handle, track);
    std::vector<uint8_t> bytes(sectors * sector_size);
    for (uint64_t step = 0; step < sectors; step++) {
        const uint64_t sector = (step * 7 + 3) % sectors;
        scoped_error error;
        EXPECT_EQ(kovra_handle_read_track_samples(handle, track, sector,
                                                  bytes.data() + sector * sector_size, sector_size,
                                                  out(error)),
                  static_cast<int64_t>(sector_size))
            << error_backtrace(error.get());
    }
    return bytes;
}

TEST(AudioDecoder, OneFlacWithFourTracksNamedAsWave) {
    temporary_directory directory;
    const uint64_t count = samples_per_sector * 40 + 100; // a partial last sector
    const samples data = counting(count);
    write_sound(directory, "album.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, data);
    handle_owner owner;
    scoped_error error;
    ASSERT_EQ(open_image(owner.handle, directory,
                         "FILE \"album.flac\" WAVE\n"
                         "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                         "  TRACK 02 AUDIO\n    INDEX 01 00:00:10\n"
                         "  TRACK 03 AUDIO\n    INDEX 01 00:00:25\n"
                         "  TRACK 04 AUDIO\n    INDEX 01 00:00:33\n",
                         error),
              1)
        << error_backtrace(error.get());
    uint64_t sectors = 0;
    ASSERT_EQ(kovra_handle_get_number_of_sectors(owner.handle, &sectors, nullptr), 1);
    EXPECT_EQ(sectors, 41u);
    const uint64_t lengths[] = {10, 15, 8, 8};
    const uint64_t starts[] = {0, 10, 25, 33};
    const std::vector<uint8_t> expected = disc_bytes(data, 0, count);
    for (int track = 0; track < 4; track++) {
        EXPECT_EQ(track_sectors(owner.handle, track), lengths[track]) << track;
        const std::vector<uint8_t> bytes = read_track(owner.handle, track, error);
        const auto from = expected.begin() + static_cast<int64_t>(starts[track] * sector_size);
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), from)) << track;
        EXPECT_EQ(read_track_scattered(owner.handle, track), bytes) << track;
        // The stored sectors of an audio track are its samples.
        std::vector<uint8_t> raw(bytes.size());
        EXPECT_EQ(kovra_handle_read_track_sectors(owner.handle, track, 0, raw.data(), raw.size(),
                                                  nullptr),
                  static_cast<int64_t>(raw.size()));
        EXPECT_EQ(raw, bytes) << track;
    }
    expect_decoding(owner.handle, 1, KOVRA_DECODED_CODEC_FLAC, count);
    // The disc stream gives audio as zeros, to its end.
    std::vector<uint8_t> stream(sectors * 2048 + 1, 1);
    EXPECT_EQ(kovra_handle_read_buffer(owner.handle, stream.data(), stream.size(), nullptr),
              static_cast<int64_t>(sectors * 2048));
    EXPECT_TRUE(std::all_of(stream.begin(), stream.end() - 1, [](uint8_t b) { return b == 0; }));
}

TEST(AudioDecoder, PerTrackFlacFilesWithinTheOpenFileLimit) {
    temporary_directory directory;
    const uint64_t counts[] = {samples_per_sector * 12, samples_per_sector * 7 + 5,
                               samples_per_sector * 9};
    std::string sheet;
    std::vector<samples> tracks;
    for (int index = 0; index < 3; index++) {
        samples data = counting(counts[index]);
        for (int16_t &value : data)
            value = static_cast<int16_t>(value + index * 1000);
        const std::string name = "track" + std::to_string(index + 1) + ".flac";
        write_sound(directory, name, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, data);
        sheet += "FILE \"" + name + "\" WAVE\n  TRACK 0" + std::to_string(index + 1) +
                 " AUDIO\n    INDEX 01 00:00:00\n";
        tracks.push_back(data);
    }
    handle_owner owner;
    scoped_error error;
    ASSERT_EQ(open_image(owner.handle, directory, sheet, error, 1), 1)
        << error_backtrace(error.get());
    const uint64_t lengths[] = {12, 8, 9};
    for (size_t track : {2u, 0u, 1u, 0u, 2u}) {
        EXPECT_EQ(track_sectors(owner.handle, static_cast<int>(track)), lengths[track]);
        EXPECT_EQ(read_track(owner.handle, static_cast<int>(track), error),
                  disc_bytes(tracks[track], 0, counts[track]))
            << track;
    }
    EXPECT_EQ(read_track_scattered(owner.handle, 1), disc_bytes(tracks[1], 0, counts[1]));
}

// Lossless formats other than FLAC, and FLAC under other keywords.
struct lossless_case {
    const char *file;
    const char *keyword;
    int format;
    int codec;
};

TEST(AudioDecoder, LosslessFormatsWhateverTheKeyword) {
    const lossless_case cases[] = {
        {"a.aiff", "AIFF", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, KOVRA_DECODED_CODEC_AIFF},
        {"a.aiff", "WAVE", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, KOVRA_DECODED_CODEC_AIFF},
        {"a.flac", "BINARY", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, KOVRA_DECODED_CODEC_FLAC},
        {"a.flac", "MOTOROLA", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, KOVRA_DECODED_CODEC_FLAC},
    };
    for (const lossless_case &entry : cases) {
        SCOPED_TRACE(std::string(entry.file) + " " + entry.keyword);
        temporary_directory directory;
        const uint64_t count = samples_per_sector * 6 + 1;
        const samples data = counting(count);
        write_sound(directory, entry.file, entry.format, data);
        handle_owner owner;
        scoped_error error;
        ASSERT_EQ(open_image(owner.handle, directory,
                             std::string("FILE \"") + entry.file + "\" " + entry.keyword +
                                 "\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n",
                             error),
                  1)
            << error_backtrace(error.get());
        EXPECT_EQ(read_track(owner.handle, 0, error), disc_bytes(data, 0, count));
        expect_decoding(owner.handle, 1, entry.codec, count);
    }
}

// The largest difference between two sample sequences.
int largest_difference(const samples &a, const samples &b) {
    int largest = 0;
    for (size_t index = 0; index < std::min(a.size(), b.size()); index++) {
        largest = std::max(largest, std::abs(a[index] - b[index]));
    }
    return largest;
}

// Debian's libsndfile writes MP3 files that no decoder reads back as their
// samples, so the MP3 file is made by the lame encoder from a WAVE file;
// without lame that case is skipped.
bool encode_mp3(const temporary_directory &directory, const samples &data) {
    if (std::system("lame --version > /dev/null 2>&1") != 0) return false;
    write_sound(directory, "a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, data);
    const std::string command = "lame --quiet '" + (directory.path / "a.wav").string() + "' '" +
                                (directory.path / "a.mp3").string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return true;
}

TEST(AudioDecoder, LossyFormatsKeepTheLengthAndCloseSamples) {
    const lossless_case cases[] = {
        {"a.ogg", "WAVE", SF_FORMAT_OGG | SF_FORMAT_VORBIS, KOVRA_DECODED_CODEC_VORBIS},
        {"a.mp3", "MP3", 0, KOVRA_DECODED_CODEC_MP3},
        {"a.mp3", "WAVE", 0, KOVRA_DECODED_CODEC_MP3},
    };
    for (const lossless_case &entry : cases) {
        SCOPED_TRACE(std::string(entry.file) + " " + entry.keyword);
        temporary_directory directory;
        const uint64_t count = samples_per_sector * 150 + 300; // two seconds
        const samples data = sine(count);
        if (entry.format != 0) {
            write_sound(directory, entry.file, entry.format, data);
        } else if (!encode_mp3(directory, data)) {
            GTEST_SKIP() << "the lame encoder is not installed";
        }
        handle_owner owner;
        scoped_error error;
        ASSERT_EQ(open_image(owner.handle, directory,
                             std::string("FILE \"") + entry.file + "\" " + entry.keyword +
                                 "\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                 "  TRACK 02 AUDIO\n    INDEX 01 00:01:00\n",
                             error),
                  1)
            << error_backtrace(error.get());
        EXPECT_EQ(track_sectors(owner.handle, 0), 75u);
        EXPECT_EQ(track_sectors(owner.handle, 1), 76u);
        expect_decoding(owner.handle, 1, entry.codec, count);
        std::vector<uint8_t> whole = read_track(owner.handle, 0, error);
        const std::vector<uint8_t> second = read_track(owner.handle, 1, error);
        whole.insert(whole.end(), second.begin(), second.end());
        const samples expected = as_samples(disc_bytes(data, 0, count));
        // Amplitudes of 9000 and 7000: a lossy codec at its default quality
        // stays within a few hundred.
        EXPECT_LT(largest_difference(as_samples(whole), expected), 1500);
        // Reads after seeks give the samples of a decoding from the start.
        EXPECT_EQ(read_track_scattered(owner.handle, 1), second);
    }
}

TEST(AudioDecoder, BareMpegFramesUnderBinaryAreReadAsStored) {
    temporary_directory directory;
    const auto path = write_sound(directory, "a.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III,
                                  sine(samples_per_sector * 75));
    handle_owner owner;
    scoped_error error;
    ASSERT_EQ(open_image(owner.handle, directory,
                         "FILE \"a.mp3\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n", error),
              1)
        << error_backtrace(error.get());
    EXPECT_EQ(track_sectors(owner.handle, 0), std::filesystem::file_size(path) / sector_size);
    expect_decoding(owner.handle, 0, 0, 0);
}

struct refused_case {
    const char *name;
    int format;
    int channels;
    int rate;
    const char *cause;
};

TEST(AudioDecoder, OtherWidthsChannelsAndRatesAreRefusedByName) {
    const refused_case cases[] = {
        {"deep.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 2, 44100,
         "its samples are 24-bit; only 16-bit samples are read, without conversion."},
        {"mono.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 44100,
         "its channel count is 1; only stereo is read, without conversion."},
        {"dat.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 48000,
         "its sample rate is 48000 Hz; only 44100 Hz is read, without resampling."},
        {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100,
         "its samples are 32-bit floating-point; only 16-bit samples are read, without "
         "conversion."},
    };
    for (const refused_case &entry : cases) {
        SCOPED_TRACE(entry.name);
        temporary_directory directory;
        samples data = counting(samples_per_sector * 3);
        data.resize(data.size() / 2 * static_cast<size_t>(entry.channels));
        const auto path =
            write_sound(directory, entry.name, entry.format, data, entry.channels, entry.rate);
        handle_owner owner;
        scoped_error error;
        ASSERT_EQ(open_image(owner.handle, directory,
                             std::string("FILE \"") + entry.name +
                                 "\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n",
                             error),
                  -1);
        const std::string innermost = error_message(error.get(), 0);
        EXPECT_NE(innermost.find(path.string()), std::string::npos) << innermost;
        EXPECT_NE(innermost.find(entry.cause), std::string::npos) << innermost;
    }
}

TEST(AudioDecoder, DamagedFlacFailsAtTheSectorWhereDecodingStops) {
    temporary_directory directory;
    const uint64_t count = samples_per_sector * 100;
    const samples data = counting(count);
    const auto path = write_sound(directory, "cut.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, data);
    std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
    handle_owner owner;
    scoped_error error;
    ASSERT_EQ(open_image(owner.handle, directory,
                         "FILE \"cut.flac\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n",
                         error),
              1)
        << error_backtrace(error.get());
    // The stream's header still counts every sample.
    EXPECT_EQ(track_sectors(owner.handle, 0), 100u);
    const std::vector<uint8_t> expected = disc_bytes(data, 0, count);
    uint64_t failing = 0;
    std::vector<uint8_t> sector(sector_size);
    for (; failing < 100; failing++) {
        if (kovra_handle_read_track_samples(owner.handle, 0, failing, sector.data(), sector.size(),
                                            nullptr) != static_cast<int64_t>(sector_size)) {
            break;
        }
        ASSERT_TRUE(std::equal(sector.begin(), sector.end(),
                               expected.begin() + static_cast<int64_t>(failing * sector_size)))
            << failing;
    }
    EXPECT_GT(failing, 30u);
    EXPECT_LT(failing, 70u);
    const std::string cause = "unable to decode FLAC data file: " + path.string() +
                              " at sector: " + std::to_string(failing);
    std::vector<uint8_t> whole(100 * sector_size);
    EXPECT_EQ(
        kovra_handle_read_track_samples(owner.handle, 0, 0, whole.data(), whole.size(), out(error)),
        -1);
    EXPECT_NE(error_backtrace(error.get()).find(cause), std::string::npos)
        << error_backtrace(error.get());
}

TEST(AudioDecoder, AllocationFailuresWhileOpeningAndReadingFlacFiles) {
    temporary_directory directory;
    const samples data = counting(samples_per_sector * 4 + 9);
    write_sound(directory, "one.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, data);
    write_sound(directory, "two.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, data);
    const std::string sheet = "FILE \"one.flac\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                              "FILE \"two.flac\" WAVE\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n";
    const std::vector<uint8_t> expected = disc_bytes(data, 0, samples_per_sector * 4 + 9);
    const int allocations = for_each_allocation_failure([&] {
        kovra_handle_t *handle = nullptr;
        if (kovra_handle_initialize(&handle, nullptr) != 1) return false;
        scoped_error error;
        bool succeeded = open_image(handle, directory, sheet, error, 1) == 1;
        std::vector<uint8_t> bytes(expected.size());
        for (int track : {1, 0, 1}) {
            succeeded =
                succeeded &&
                kovra_handle_read_track_samples(handle, track, 0, bytes.data(), bytes.size(),
                                                nullptr) == static_cast<int64_t>(bytes.size()) &&
                bytes == expected;
        }
        kovra_handle_free(&handle, nullptr);
        return succeeded;
    });
    EXPECT_GT(allocations, 0);
}

#else

TEST(AudioDecoder, EncodedAudioIsRefusedWithoutLibsndfile) {
    temporary_directory directory;
    directory.write("album.flac", signature_file("fLaC"));
    handle_owner owner;
    scoped_error error;
    ASSERT_EQ(open_image(owner.handle, directory,
                         "FILE \"album.flac\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n",
                         error),
              -1);
    EXPECT_EQ(error_message(error.get(), 0),
              "kovra_audio_decoder_initialize: unsupported FLAC data file - this build of kovra "
              "decodes no compressed audio (it was built without libsndfile).");
}

#endif

TEST(AudioDecoder, FormatsWithoutADecoderAreRefusedByName) {
    const std::pair<const char *, const char *> cases[] = {
        {"MAC ", "APE"}, {"wvpk", "WavPack"}, {"tBaK", "TAK"}};
    for (const auto &[signature, name] : cases) {
        SCOPED_TRACE(name);
        temporary_directory directory;
        directory.write("album.x", signature_file(signature));
        handle_owner owner;
        scoped_error error;
        ASSERT_EQ(open_image(owner.handle, directory,
                             "FILE \"album.x\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n",
                             error),
                  -1);
        const std::string innermost = error_message(error.get(), 0);
        EXPECT_EQ(innermost.find("kovra_handle_open_data_file_wide: unsupported " +
                                 std::string(name) + " data file: "),
                  0u)
            << innermost;
        EXPECT_NE(innermost.find("album.x - kovra has no decoder for this format."),
                  std::string::npos)
            << innermost;
    }
}

} // namespace
