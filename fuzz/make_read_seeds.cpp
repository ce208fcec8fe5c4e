// SPDX-License-Identifier: MIT
// Writes the seed inputs of the read path fuzz targets (see
// read_path_input.h) into a directory: the kinds of images the tests build,
// every sector size and type, single and multi-file sheets read either way,
// pregaps, lead-outs and sessions, WAVE data, a limit of open data files, and
// failing or short IO.
//   kovra_make_read_seeds DIRECTORY
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "support/disc_image.h"

namespace {

struct seed {
    std::string name;
    std::string sheet;
    std::vector<std::vector<uint8_t>> files;
    uint8_t limit = 0; // the header's byte: (byte % 7) - 1 is the limit
    uint8_t options = 0;
    uint8_t extras = 0; // byte 42: the codepage and the calls out of range
};

std::vector<uint8_t> encode(const seed &input) {
    std::vector<uint8_t> bytes = {input.limit, input.options};
    for (size_t file = 0; file < 3; file++) {
        const size_t size = file < input.files.size() ? input.files[file].size() : 0;
        bytes.push_back(static_cast<uint8_t>(size));
        bytes.push_back(static_cast<uint8_t>(size >> 8));
    }
    // One step of every kind, with request sizes and positions spread out.
    for (uint8_t kind = 0; kind < 8; kind++) {
        const uint32_t position = kind * 0x2345u + 0x800u * kind;
        bytes.push_back(static_cast<uint8_t>(kind << 5 | (kind * 3) % 8));
        bytes.push_back(static_cast<uint8_t>(position));
        bytes.push_back(static_cast<uint8_t>(position >> 8));
        bytes.push_back(static_cast<uint8_t>(position >> 16));
    }
    bytes.push_back(0); // no allocation fails
    bytes.push_back(0);
    bytes.push_back(input.extras);
    bytes.insert(bytes.end(), input.sheet.begin(), input.sheet.end());
    bytes.push_back(0);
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

std::vector<seed> seeds() {
    std::vector<seed> all;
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
    all.push_back({"wave",
                   "FILE \"a.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
                   {wave_file(stored_sectors(sector_kind::audio, 0, 2))}});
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
    all.push_back({"per_file_fifo", per_file, per_file_data, 0, 1});
    all.push_back({"per_file_directory", per_file, per_file_data, 0, 2});
    all.push_back({"per_file_shrinking", per_file, per_file_data, 0, 4});
    all.push_back({"per_file_full_names", per_file, per_file_data, 0, 8, 1 | 8});
    all.push_back({"per_file_wide_sheet", per_file, per_file_data, 0, 16, 2});
    all.push_back({"per_file_relative_sheet", per_file, per_file_data, 0, 32, 8});
    all.push_back({"per_file_socket", per_file, per_file_data, 0, 64});
    all.push_back({"per_file_character_device", per_file, per_file_data, 0, 128});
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
    // Two sessions with the lead-out of the first between them.
    {
        std::vector<uint8_t> image = coded_mode1_sectors(0, 4);
        append(image, sectors_of(2352, 2, 0));
        append(image, mixed_mode2(6, 2));
        all.push_back({"sessions",
                       "REM SESSION 01\nFILE \"disc.bin\" BINARY\nTRACK 01 MODE1/2352\n"
                       "INDEX 01 00:00:00\nREM LEAD-OUT 00:00:04\nREM SESSION 02\n"
                       "TRACK 02 MODE2/2352\nINDEX 01 00:00:06\nREM RUN-OUT 00:00:01\n",
                       {image}});
    }
    return all;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    for (const seed &input : seeds()) {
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
