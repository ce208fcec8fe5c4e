// SPDX-License-Identifier: MIT
// Writes the seed inputs of the read path fuzz targets (see
// read_path_input.h) into a directory: the kinds of images the tests build,
// every sector size and type, single and multi-file sheets read either way,
// pregaps, lead-outs and sessions, WAVE data, audio data files that are
// decoded (written with libsndfile where the build has it) or refused, a
// limit of open data files, failing or short IO, data files and cue sheets
// that are no regular files, failing system calls, and each code path of the
// sector check over intact and damaged sectors.
//   kovra_make_read_seeds DIRECTORY
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#if KOVRA_SEEDS_WITH_SNDFILE
#include <sndfile.h>
#endif

#include "helpers/disc_image.h"

namespace {

struct seed {
    std::string name;
    std::string sheet;
    std::vector<std::vector<uint8_t>> files;
    uint8_t limit = 0; // the header's byte: (byte % 7) - 1 is the limit
    uint8_t options = 0;
    uint8_t extras = 0;                      // byte 42: the codepage and the calls out of range
    uint16_t kinds = 0;                      // what each data file is on disc, 4 bits each
    std::array<uint8_t, 4> system_call = {}; // the system call that fails
    uint16_t failing_allocation = 0;
    int misuse_from = -1;             // steps of kind 1 with these calls out of range, or -1
    std::vector<uint8_t> layout = {}; // with an empty sheet, the layout's records
};

std::vector<uint8_t> encode(const seed &input) {
    std::vector<uint8_t> bytes = {input.limit, input.options};
    for (size_t file = 0; file < 3; file++) {
        const size_t size = file < input.files.size() ? input.files[file].size() : 0;
        bytes.push_back(static_cast<uint8_t>(size));
        bytes.push_back(static_cast<uint8_t>(size >> 8));
    }
    // One step of every kind, with request sizes and positions spread out;
    // or eight calls out of range one after another.
    for (uint8_t kind = 0; kind < 8; kind++) {
        uint32_t position = kind * 0x2345u + 0x800u * kind;
        uint8_t step = static_cast<uint8_t>(kind << 5 | (kind * 3) % 8);
        if (input.misuse_from >= 0) {
            position = static_cast<uint32_t>(input.misuse_from + kind) | 0x1230u * kind;
            step = static_cast<uint8_t>(1 << 5 | kind);
        }
        bytes.push_back(step);
        bytes.push_back(static_cast<uint8_t>(position));
        bytes.push_back(static_cast<uint8_t>(position >> 8));
        bytes.push_back(static_cast<uint8_t>(position >> 16));
    }
    bytes.push_back(static_cast<uint8_t>(input.failing_allocation));
    bytes.push_back(static_cast<uint8_t>(input.failing_allocation >> 8));
    bytes.push_back(input.extras);
    bytes.push_back(static_cast<uint8_t>(input.kinds));
    bytes.push_back(static_cast<uint8_t>(input.kinds >> 8));
    bytes.insert(bytes.end(), input.system_call.begin(), input.system_call.end());
    bytes.insert(bytes.end(), input.sheet.begin(), input.sheet.end());
    bytes.push_back(0);
    append(bytes, input.layout);
    for (const auto &file : input.files) {
        append(bytes, file);
    }
    return bytes;
}

std::vector<uint8_t> sectors_of(uint32_t size, uint64_t count, uint8_t fill) {
    return std::vector<uint8_t>(size * count, fill);
}

std::vector<uint8_t> mixed_mode2(uint64_t first, uint64_t count) {
    std::vector<uint8_t> bytes;
    for (uint64_t sector = first; sector < first + count; sector++) {
        append(bytes, coded_mode2_sector(sector, sector % 2 == 0 ? 1 : 2, sector % 3 != 0));
    }
    return bytes;
}

#if KOVRA_SEEDS_WITH_SNDFILE
// An encoded audio file of frames frames of a tone, written by libsndfile
// through a scratch file beside the seeds; empty where the library cannot
// write the format.
std::vector<uint8_t> encoded_audio(const std::string &scratch, int format, int channels, int rate,
                                   int frames) {
    std::vector<uint8_t> bytes;
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE *sound = sf_open(scratch.c_str(), SFM_WRITE, &info);
    if (sound == nullptr) return bytes;
    std::vector<short> samples(static_cast<size_t>(frames * channels));
    for (size_t index = 0; index < samples.size(); index++) {
        samples[index] = static_cast<short>(9000 * std::sin(static_cast<double>(index) * 0.031));
    }
    sf_writef_short(sound, samples.data(), frames);
    sf_close(sound);
    std::ifstream file(scratch, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    std::remove(scratch.c_str());
    return bytes;
}
#endif

// Decoded audio data files: each codec, forms that are refused (another
// rate, channel count or sample width, a codec without a decoder), a stream
// cut short, two tracks in one file, and IO that fails or reads short while
// the stream is decoded.
void add_audio_seeds(std::vector<seed> &all, const std::string &scratch) {
#if KOVRA_SEEDS_WITH_SNDFILE
    constexpr int sector_frames = 588;
    const int frames = 2 * sector_frames + 100; // a last sector padded with silence
    const struct {
        const char *name;
        const char *keyword;
        int format;
        int channels;
        int rate;
    } files[] = {
        {"flac", "WAVE", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 44100},
        {"aiff", "AIFF", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 2, 44100},
        {"aifc", "AIFF", SF_FORMAT_AIFF | SF_FORMAT_ULAW, 2, 44100},
        {"ogg", "WAVE", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 44100},
        {"mp3", "MP3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 2, 44100},
        {"wave_float", "WAVE", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100},
        {"flac_mono", "WAVE", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 44100},
        {"flac_48000", "WAVE", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 48000},
        {"flac_24", "BINARY", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 2, 44100},
        {"opus", "WAVE", SF_FORMAT_OGG | SF_FORMAT_OPUS, 2, 48000},
    };
    for (const auto &file : files) {
        const std::vector<uint8_t> bytes =
            encoded_audio(scratch, file.format, file.channels, file.rate, frames);
        if (bytes.empty()) continue;
        all.push_back({std::string("audio_") + file.name,
                       std::string("FILE \"a.") + file.name + "\" " + file.keyword +
                           "\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
                       {bytes}});
    }
    const std::vector<uint8_t> flac =
        encoded_audio(scratch, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 44100, 4 * sector_frames);
    if (flac.empty()) return;
    const std::string two_tracks = "FILE \"a.flac\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                                   "TRACK 02 AUDIO\nINDEX 00 00:00:01\nINDEX 01 00:00:02\n";
    all.push_back({"audio_flac_two_tracks", two_tracks, {flac}});
    all.push_back({"audio_flac_misuse", two_tracks, {flac}, 0, 0, 8});
    // A stream damaged in its middle, and one that is no stream past its
    // signature.
    std::vector<uint8_t> damaged = flac;
    for (size_t at = damaged.size() / 2; at < damaged.size() / 2 + 64; at++)
        damaged[at] ^= 0xa5;
    all.push_back({"audio_flac_damaged", two_tracks, {damaged}});
    std::vector<uint8_t> garbage(flac.begin(), flac.begin() + 4);
    garbage.resize(4096, 0x5a);
    all.push_back({"audio_flac_garbage", two_tracks, {garbage}});
    // Ogg Vorbis, which is sought by decoding from the start.
    const std::vector<uint8_t> ogg =
        encoded_audio(scratch, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 44100, 4 * sector_frames);
    if (!ogg.empty()) all.push_back({"audio_ogg_two_tracks", two_tracks, {ogg}});
    all.push_back({"audio_flac_cut",
                   two_tracks,
                   {std::vector<uint8_t>(flac.begin(), flac.begin() + static_cast<std::ptrdiff_t>(
                                                                          flac.size() / 2))}});
    for (const uint8_t options :
         {uint8_t{1}, uint8_t{2}, uint8_t{4}, uint8_t{7}, uint8_t{0x83}, uint8_t{0x86}}) {
        all.push_back(
            {"audio_flac_failing_" + std::to_string(options), two_tracks, {flac}, 0, options});
    }
#else
    (void)scratch;
#endif
    // Codecs that are recognised and refused, decoder or not.
    for (const char *signature : {"MAC ", "wvpk", "tBaK"}) {
        std::vector<uint8_t> bytes(signature, signature + 4);
        bytes.resize(2352, 0x5a);
        all.push_back({std::string("audio_refused_") + signature[0],
                       "FILE \"a.bin\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
                       {bytes}});
    }
}

// Sectors that the check reads with each of its code paths (byte 42's
// high bits): intact ones of both modes, one of zeros, and others damaged
// in their data, EDC and parity.
void add_check_path_seeds(std::vector<seed> &all) {
    std::vector<uint8_t> image = coded_mode1_sectors(0, 4);
    append(image, mixed_mode2(4, 4));
    std::fill_n(image.begin(), 2352, uint8_t{0}); // a sector never written
    image[2352 + 100] ^= 1;                       // the data of a MODE1 sector
    image[2 * 2352 + 2100] ^= 0x80;               // the P parity of one
    image[3 * 2352 + 2300] ^= 4;                  // the Q parity of one
    image[5 * 2352 + 2073] ^= 0x10;               // the EDC of a form 1 sector
    const std::string sheet = "FILE \"disc.bin\" BINARY\nTRACK 01 MODE1/2352\n"
                              "INDEX 01 00:00:00\nTRACK 02 MODE2/2352\nINDEX 01 00:00:04\n";
    for (uint8_t path = 1; path <= 6; path++) {
        all.push_back({"check_path_" + std::to_string(path),
                       sheet,
                       {image},
                       0,
                       0,
                       static_cast<uint8_t>(path << 4)});
    }
}

std::vector<seed> seeds(const std::string &directory) {
    std::vector<seed> all;
    add_audio_seeds(all, directory + "/audio.scratch");
    add_check_path_seeds(all);
    all.push_back({"mode1_2352",
                   "FILE \"disc.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n",
                   {coded_mode1_sectors(0, 4)}});
    all.push_back({"mode1_2048",
                   "FILE \"disc.iso\" BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\n",
                   {stored_sectors(sector_kind::mode1_2048, 0, 3)}});
    all.push_back({"mode2_2352",
                   "FILE \"disc.bin\" BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\n",
                   {mixed_mode2(0, 4)}});
    all.push_back({"mode2_2336",
                   "FILE \"disc.bin\" BINARY\nTRACK 01 MODE2/2336\nINDEX 01 00:00:00\n",
                   {stored_sectors(sector_kind::mode2_2336, 0, 3)}});
    all.push_back({"audio",
                   "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
                   {stored_sectors(sector_kind::audio, 0, 3)}});
    all.push_back({"motorola",
                   "FILE \"a.bin\" MOTOROLA\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
                   {stored_sectors(sector_kind::audio, 0, 2)}});
    // WAVE data, also with the search for its data chunk failing or short
    // (its first IO operations, or system calls).
    const std::string wave = "FILE \"a.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n";
    const std::vector<uint8_t> wave_data = wave_file(stored_sectors(sector_kind::audio, 0, 2));
    all.push_back({"wave", wave, {wave_data}});
    for (const uint8_t options : {uint8_t{1}, uint8_t{2}, uint8_t{3}, uint8_t{0x82}}) {
        all.push_back({"wave_failing_" + std::to_string(options),
                       wave,
                       {wave_data},
                       0,
                       options,
                       0,
                       0,
                       {2, static_cast<uint8_t>(options & 3), 0, 0}});
    }
    // Tracks of a mixed-mode disc in one data file, the audio track with a
    // pregap, and a CD-TEXT style sheet around them.
    {
        std::vector<uint8_t> image = coded_mode1_sectors(0, 3);
        append(image, stored_sectors(sector_kind::audio, 3, 4));
        all.push_back(
            {"mixed_mode",
             "CATALOG 1234567890123\nPERFORMER \"p\"\nFILE \"disc.bin\" BINARY\n"
             "TRACK 01 MODE1/2352\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nFLAGS DCP\n"
             "ISRC USABC1234567\nINDEX 00 00:00:03\nINDEX 01 00:00:05\nPOSTGAP 00:00:01\n",
             {image}});
    }
    // Positions counted from the start of the first data file: the first
    // holds exactly the sectors placed in it.
    all.push_back({"absolute",
                   "FILE \"a.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"
                   "FILE \"b.bin\" BINARY\nTRACK 02 AUDIO\nINDEX 00 00:00:03\nINDEX 01 00:00:04\n",
                   {coded_mode1_sectors(0, 3), stored_sectors(sector_kind::audio, 3, 3)}});
    // Positions counted per data file, with pregaps at the start of the later
    // ones; a limit of one open data file.
    const std::string per_file =
        "FILE \"t1.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"
        "FILE \"t2.bin\" BINARY\nTRACK 02 MODE1/2352\nINDEX 00 00:00:00\nINDEX 01 00:00:01\n"
        "FILE \"t3.bin\" BINARY\nTRACK 03 AUDIO\nINDEX 00 00:00:00\nINDEX 01 00:00:01\n";
    const std::vector<std::vector<uint8_t>> per_file_data = {
        coded_mode1_sectors(0, 2), coded_mode1_sectors(2, 3),
        stored_sectors(sector_kind::audio, 5, 3)};
    all.push_back({"per_file", per_file, per_file_data, 2});
    all.push_back({"per_file_failing_read", per_file, per_file_data, 0, 9});
    all.push_back({"per_file_short_read", per_file, per_file_data, 0, 0x80 | 12});
    all.push_back({"per_file_full_names", per_file, per_file_data, 0, 8, 1 | 8});
    all.push_back({"per_file_wide_sheet", per_file, per_file_data, 0, 16, 2});
    all.push_back({"per_file_relative_sheet", per_file, per_file_data, 0, 32, 8});
    all.push_back({"per_file_sheet_fifo", per_file, per_file_data, 0, 6});
    all.push_back({"per_file_sheet_directory", per_file, per_file_data, 0, 7});
    // The third data file of each kind that is no plain regular file (the
    // kinds of read_path_input.h); the first is a link to one.
    for (const auto &[name, kind] :
         std::initializer_list<std::pair<const char *, uint8_t>>{{"missing", 8},
                                                                 {"directory", 9},
                                                                 {"fifo", 10},
                                                                 {"link", 11},
                                                                 {"empty", 12},
                                                                 {"shrinking", 13},
                                                                 {"socket", 14},
                                                                 {"character_device", 15}}) {
        all.push_back({std::string("per_file_") + name, per_file, per_file_data, 0, 0, 0,
                       static_cast<uint16_t>(11 | kind << 8)});
    }
    // The third data file cut short while the image is open, found so at
    // its reopen under a limit of one open data file.
    all.push_back({"per_file_shrinking_reopened", per_file, per_file_data, 2, 0, 0,
                   static_cast<uint16_t>(13 << 8)});
    // A failing system call of each kind: the first, a later one, or all
    // from the second on; short and interrupted transfers; the data files
    // read as block devices.
    for (const auto &[name, call] :
         std::initializer_list<std::pair<const char *, uint8_t>>{{"open", 1},
                                                                 {"pread", 2},
                                                                 {"pwrite", 3},
                                                                 {"lseek", 4},
                                                                 {"fstat", 5},
                                                                 {"stat", 6},
                                                                 {"close", 7},
                                                                 {"fcntl", 8},
                                                                 {"ioctl", 9}}) {
        for (const uint8_t nth : {uint8_t{1}, uint8_t{3}}) {
            all.push_back({std::string("system_call_") + name + "_" + std::to_string(nth),
                           per_file,
                           per_file_data,
                           0,
                           0,
                           0,
                           0,
                           {call, nth, 0, 0}});
        }
        all.push_back({std::string("system_call_") + name + "_persistent",
                       per_file,
                       per_file_data,
                       0,
                       0,
                       0,
                       0,
                       {call, 2, 0, 8 | 3}});
    }
    all.push_back({"system_call_pread_short", per_file, per_file_data, 0, 0, 0, 0, {2, 2, 0, 7}});
    all.push_back(
        {"system_call_pread_always_short", per_file, per_file_data, 0, 0, 0, 0, {2, 1, 0, 8 | 7}});
    all.push_back(
        {"system_call_pread_interrupted", per_file, per_file_data, 0, 0, 0, 0, {2, 2, 0, 1}});
    all.push_back(
        {"system_call_pwrite_short", per_file, per_file_data, 0, 0, 0, 0, {3, 1, 0, 8 | 7}});
    all.push_back({"devices", per_file, per_file_data, 0, 0, 0, 0, {0x80, 0, 0, 0}});
    all.push_back(
        {"devices_failing_ioctl", per_file, per_file_data, 0, 0, 0, 0, {0x80 | 9, 1, 0, 0}});
    all.push_back(
        {"devices_failing_lseek", per_file, per_file_data, 0, 0, 0, 0, {0x80 | 4, 2, 0, 8 | 6}});
    // Every other stored sector size, a data file each.
    all.push_back({"types",
                   "FILE \"g.bin\" BINARY\nTRACK 01 CDG\nINDEX 01 00:00:00\n"
                   "FILE \"x.bin\" BINARY\nTRACK 02 MODE2/2324\nINDEX 01 00:00:00\n"
                   "FILE \"c.bin\" BINARY\nTRACK 03 CDI/2352\nINDEX 01 00:00:00\n"
                   "FILE \"d.bin\" BINARY\nTRACK 04 CDI/2336\nINDEX 01 00:00:00\n",
                   {sectors_of(2448, 2, 0x11), sectors_of(2324, 2, 0x22), mixed_mode2(0, 2),
                    stored_sectors(sector_kind::mode2_2336, 2, 2)},
                   1});
    all.push_back({"types_2048",
                   "FILE \"m1.iso\" BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\n"
                   "FILE \"m2.iso\" BINARY\nTRACK 02 MODE2/2048\nINDEX 01 00:00:00\n"
                   "FILE \"a.bin\" MOTOROLA\nTRACK 03 AUDIO\nINDEX 01 00:00:00\n"
                   "FILE \"w.aiff\" AIFF\nTRACK 04 AUDIO\nINDEX 01 00:00:00\n"
                   "FILE \"m.mp3\" MP3\nTRACK 05 AUDIO\nINDEX 01 00:00:00\n",
                   {sectors_of(2048, 2, 0x33), sectors_of(2048, 2, 0x44),
                    stored_sectors(sector_kind::audio, 0, 2), sectors_of(2352, 1, 0x55)},
                   4});
    // Two sessions with the lead-out of the first between them: stored in
    // the first data file, missing from it (read as zeros), and after a
    // run-out, so that it does not start where the track ends.
    {
        const std::string lead_out =
            "REM SESSION 01\nFILE \"a.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"
            "REM LEAD-OUT 00:00:04\nREM SESSION 02\nFILE \"b.bin\" BINARY\n"
            "TRACK 02 MODE2/2352\nINDEX 01 00:00:06\n";
        std::vector<uint8_t> stored = coded_mode1_sectors(0, 4);
        append(stored, sectors_of(2352, 2, 0));
        all.push_back({"sessions", lead_out, {stored, mixed_mode2(6, 2)}});
        all.push_back({"sessions_lead_out_missing",
                       lead_out,
                       {coded_mode1_sectors(0, 4), mixed_mode2(6, 2)}});
        all.push_back(
            {"sessions_run_out",
             "REM SESSION 01\nFILE \"a.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"
             "REM RUN-OUT 00:00:02\nREM LEAD-OUT 00:00:03\nREM SESSION 02\nFILE \"b.bin\" BINARY\n"
             "TRACK 02 MODE2/2352\nINDEX 01 00:00:06\n",
             {stored, mixed_mode2(6, 2)}});
    }
    // The lenient reading of a sheet as rippers write it, with the calls out
    // of range too; data files found by the name's folders below the sheet's
    // directory, by a name in another case, and for a name that leads
    // outside it, by its final component.
    const std::string sloppy = "file \"Disc.bin\" binary\n  track 1 mode1/2352\n"
                               "    index 1 0:0:0\n  Track 02 Audio\n    Index 00 00:00:02\n"
                               "    INDEX 01 00:00:03\nSOMETHING else\n";
    std::vector<uint8_t> sloppy_data = coded_mode1_sectors(0, 2);
    append(sloppy_data, stored_sectors(sector_kind::audio, 2, 3));
    all.push_back({"lenient", sloppy, {sloppy_data}, 0, 0, 0x80});
    all.push_back({"lenient_misuse", sloppy, {sloppy_data}, 0, 0, 0x80 | 8});
    const std::string in_folders =
        "FILE \"sub/t1.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"
        "FILE \"sub\\deeper\\t2.bin\" BINARY\nTRACK 02 MODE1/2352\nINDEX 00 00:00:00\n"
        "INDEX 01 00:00:01\nFILE \"../t3.bin\" BINARY\nTRACK 03 AUDIO\nINDEX 00 00:00:00\n"
        "INDEX 01 00:00:01\n";
    all.push_back({"lookup_folders", in_folders, per_file_data, 0, 0, 0, 0x666});
    all.push_back({"lookup_other_case", per_file, per_file_data, 0, 0, 0x80, 0x777});
    // Layouts made by hand (the read path target's records after an empty
    // sheet): a data track with its session and lead-out, data and audio in
    // two data files, and records that the appends refuse.
    {
        const auto record = [](uint8_t kind, uint8_t type, int8_t file, uint16_t start,
                               uint16_t count, uint8_t file_start) {
            return std::vector<uint8_t>{kind,
                                        type,
                                        static_cast<uint8_t>(file),
                                        static_cast<uint8_t>(start),
                                        static_cast<uint8_t>(start >> 8),
                                        static_cast<uint8_t>(count),
                                        static_cast<uint8_t>(count >> 8),
                                        file_start};
        };
        const auto layout = [](std::initializer_list<std::vector<uint8_t>> records) {
            std::vector<uint8_t> bytes = {static_cast<uint8_t>(records.size())};
            for (const auto &one : records)
                append(bytes, one);
            return bytes;
        };
        seed one_track{"layout", "", {coded_mode1_sectors(0, 4)}};
        one_track.layout = layout({record(0, 1, 0, 0, 0, 0), record(3, 4, 0, 0, 4, 0),
                                   record(1, 0, 0, 0, 0, 0), record(2, 0, 0, 4, 2, 0)});
        all.push_back(one_track);
        seed two_files{"layout_two_files",
                       "",
                       {coded_mode1_sectors(0, 4), stored_sectors(sector_kind::audio, 4, 3)},
                       0,
                       0,
                       8};
        two_files.layout = layout({record(0, 1, 0, 0, 0, 0), record(0, 2, 0, 0, 0, 0),
                                   record(3, 4, 0, 0, 4, 0), record(3, 1, 1, 4, 3, 0)});
        all.push_back(two_files);
        seed refused{"layout_refused", "", {coded_mode1_sectors(0, 2)}};
        refused.layout = layout({record(0, 200, 0, 0, 0, 0), record(3, 99, 0, 0, 2, 0),
                                 record(3, 4, -1, 0, 2, 0), record(3, 4, 0, 1, 2, 9),
                                 record(3, 4, 0, 0xffff, 2, 0), record(3, 4, 0, 0, 0xffff, 0),
                                 record(1, 0, 0, 0xffff, 0, 0), record(2, 0, 0, 0, 0xffff, 0)});
        all.push_back(refused);
    }
    // The calls out of range, eight a seed, and allocations failing from the
    // open to the close.
    for (const int first : {0, 8}) {
        all.push_back(
            {"misuse_" + std::to_string(first), per_file, per_file_data, 0, 0, 0, 0, {}, 0, first});
    }
    for (const int failing : {3, 10, 25, 40, 60, 90, 130, 180, 250, 400}) {
        all.push_back({"failing_allocation_" + std::to_string(failing),
                       per_file,
                       per_file_data,
                       0,
                       0,
                       0,
                       0,
                       {},
                       static_cast<uint16_t>(failing)});
    }
    // Allocations failing, and IO operations failing or reading short, at
    // points spread over the run of a mixed-mode disc, the lenient reading,
    // a layout made by hand and decoded audio.
    std::vector<seed> faults;
    for (const seed &base : all) {
        if (base.name != "mixed_mode" && base.name != "lenient" &&
            base.name != "layout_two_files" && base.name != "audio_flac_two_tracks") {
            continue;
        }
        for (const uint16_t failing :
             std::initializer_list<uint16_t>{2, 6, 15, 30, 55, 85, 120, 200}) {
            seed faulty = base;
            faulty.name += "_failing_allocation_" + std::to_string(failing);
            faulty.failing_allocation = failing;
            faults.push_back(faulty);
        }
        for (const uint8_t options : std::initializer_list<uint8_t>{3, 6, 10, 16, 24, 0x85, 0x94}) {
            seed faulty = base;
            faulty.name += "_failing_io_" + std::to_string(options);
            faulty.options = options;
            faults.push_back(faulty);
        }
    }
    all.insert(all.end(), faults.begin(), faults.end());
    return all;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    for (const seed &input : seeds(argv[1])) {
        const std::vector<uint8_t> bytes = encode(input);
        std::ofstream file(std::string(argv[1]) + "/" + input.name + ".seed", std::ios::binary);
        file.write(reinterpret_cast<const char *>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        if (!file) {
            std::fprintf(stderr, "%s: unable to write %s\n", argv[0], input.name.c_str());
            return 1;
        }
    }
    return 0;
}
