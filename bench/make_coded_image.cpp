// SPDX-License-Identifier: MIT
// Writes a MODE1/2352 disc image whose sectors all carry valid headers, EDC
// and ECC, made with the library's encoder, for the verify benchmark:
//
//     kovra_make_coded_image DIRECTORY MEGABYTES
//
// writes DIRECTORY/bench.bin (MEGABYTES * 10^6 bytes rounded down to whole
// sectors) and DIRECTORY/bench.cue.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "kovra/kovra_sector_codes.h"

namespace {

// Builds MODE1 sectors in a reused memory block, writes them out block by block and adds a cue
// sheet with one track. main turns the size argument into a sector count, and make_sector fills
// one slot of the block per sector number. Inside a sector the order is fixed: header and user
// data, then EDC, then P, then Q, because each code covers bytes stored before it.
constexpr size_t raw_sector_size = 2352;
constexpr uint8_t sync_pattern[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

// Holds two decimal digits, so value must be below 100: 42 becomes 0x42.
uint8_t bcd(uint64_t value) {
    return static_cast<uint8_t>((value / 10) << 4 | value % 10);
}

void make_sector(uint64_t sector, uint8_t *stored) {
    std::memset(stored, 0, raw_sector_size);
    std::memcpy(stored, sync_pattern, sizeof(sync_pattern));
    // Addresses start at 00:02:00, so sector 0 has address 150, which splits into 0 minutes, 2
    // seconds and 0 frames.
    const uint64_t address = sector + 150;
    stored[12] = bcd(address / (60 * 75));
    stored[13] = bcd(address / 75 % 60);
    stored[14] = bcd(address % 75);
    stored[15] = 1;
    for (size_t index = 0; index < 2048; index++) {
        stored[16 + index] = static_cast<uint8_t>(sector * 31 + index * 7);
    }
    const uint32_t edc = kovra_sector_edc(stored, 2064);
    for (size_t byte = 0; byte < 4; byte++) {
        stored[2064 + byte] = static_cast<uint8_t>(edc >> (8 * byte));
    }
    kovra_sector_ecc_p(stored, stored + kovra_sector_ecc_p_offset);
    kovra_sector_ecc_q(stored, stored + kovra_sector_ecc_q_offset);
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s DIRECTORY MEGABYTES\n", argv[0]);
        return 2;
    }
    const std::string directory = argv[1];
    // The division drops a partial sector: 1 megabyte gives 1000000 / 2352 = 425 sectors.
    const uint64_t sectors = std::strtoull(argv[2], nullptr, 10) * 1000 * 1000 / raw_sector_size;
    std::ofstream image(directory + "/bench.bin", std::ios::binary | std::ios::trunc);
    std::vector<uint8_t> block(1024 * raw_sector_size);
    for (uint64_t sector = 0; sector < sectors;) {
        size_t count = 0;
        // The inner loop advances sector for both loops, and count stays below 1024 only in a
        // final short block.
        for (; count < 1024 && sector < sectors; count++, sector++) {
            make_sector(sector, block.data() + count * raw_sector_size);
        }
        image.write(reinterpret_cast<const char *>(block.data()),
                    static_cast<std::streamsize>(count * raw_sector_size));
    }
    std::ofstream sheet(directory + "/bench.cue", std::ios::trunc);
    sheet << "FILE \"bench.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n";
    // Closing flushes buffered data, so a late write failure is caught by the stream test below.
    image.close();
    sheet.close();
    if (!image || !sheet) {
        std::fprintf(stderr, "cannot write the image in %s\n", directory.c_str());
        return 1;
    }
    std::printf("%llu sectors, %llu bytes\n", static_cast<unsigned long long>(sectors),
                static_cast<unsigned long long>(sectors * raw_sector_size));
    return 0;
}
