#include "support/disc_image.h"

#include <atomic>
#include <fstream>
#include <unistd.h>

namespace {

constexpr uint8_t sync_pattern[12] = {0x00, 0xff, 0xff, 0xff, 0xff, 0xff,
                                      0xff, 0xff, 0xff, 0xff, 0xff, 0x00};

// Lays out a raw sector: sync in bytes 0 to 11, address bytes 12 to 14 left zero, mode in byte 15,
// then user data at 16, or at 24 behind a sub-header. The noise fills the rest, 288 or 280 bytes.
std::vector<uint8_t> framed(uint64_t sector, uint8_t mode, bool with_sub_header) {
    std::vector<uint8_t> stored(2352, 0);
    std::copy(std::begin(sync_pattern), std::end(sync_pattern), stored.begin());
    stored[15] = mode;
    size_t data_start = 16;
    if (with_sub_header) {
        const uint8_t sub_header[8] = {0x01, 0x02, 0x08, 0x00, 0x01, 0x02, 0x08, 0x00};
        std::copy(std::begin(sub_header), std::end(sub_header), stored.begin() + 16);
        data_start = 24;
    }
    const auto data = user_data(sector);
    std::copy(data.begin(), data.end(), stored.begin() + static_cast<std::ptrdiff_t>(data_start));
    // Error correction areas hold noise, which must never reach the stream.
    for (size_t index = data_start + 2048; index < stored.size(); index++)
        stored[index] = 0xee;
    return stored;
}

} // namespace

std::vector<uint8_t> user_data(uint64_t sector) {
    std::vector<uint8_t> data(2048);
    for (size_t index = 0; index < data.size(); index++) {
        // Without index >> 8 the pattern would repeat every 256 bytes, as 13 * 256 is a multiple
        // of 256. For sector 1, index 44 gives 67 and index 300 gives 68.
        data[index] = static_cast<uint8_t>((sector * 7 + index * 13 + (index >> 8)) & 0xff);
    }
    // The first bytes spell the sector number, so a shifted sector shows.
    for (int byte = 0; byte < 8; byte++)
        data[static_cast<size_t>(byte)] = static_cast<uint8_t>(sector >> (8 * byte));
    return data;
}

std::vector<uint8_t> mode1_2352_sector(uint64_t sector) {
    return framed(sector, 1, false);
}

std::vector<uint8_t> mode2_2352_sector(uint64_t sector) {
    return framed(sector, 2, true);
}

std::vector<uint8_t> mode2_2336_sector(uint64_t sector) {
    auto full = framed(sector, 2, true);
    // Dropping the 16 bytes of sync and header leaves 2336, with the sub-header first and user
    // data at offset 8.
    return std::vector<uint8_t>(full.begin() + 16, full.end());
}

std::vector<uint8_t> audio_sector(uint64_t sector) {
    std::vector<uint8_t> stored(2352);
    for (size_t index = 0; index < stored.size(); index++) {
        // The lowest bit is set so that no byte is zero; audio that leaked through can't pass for
        // the zeros of expected_stream.
        stored[index] = static_cast<uint8_t>((sector + index) | 1);
    }
    return stored;
}

std::vector<uint8_t> stored_sectors(sector_kind kind, uint64_t first_sector, uint64_t count) {
    std::vector<uint8_t> bytes;
    for (uint64_t sector = first_sector; sector < first_sector + count; sector++) {
        switch (kind) {
        case sector_kind::mode1_2048:
            append(bytes, user_data(sector));
            break;
        case sector_kind::mode1_2352:
            append(bytes, mode1_2352_sector(sector));
            break;
        case sector_kind::mode2_2352:
            append(bytes, mode2_2352_sector(sector));
            break;
        case sector_kind::mode2_2336:
            append(bytes, mode2_2336_sector(sector));
            break;
        case sector_kind::audio:
            append(bytes, audio_sector(sector));
            break;
        }
    }
    return bytes;
}

std::vector<uint8_t> expected_stream(sector_kind kind, uint64_t first_sector, uint64_t count) {
    // Audio sectors are stored with 2352 bytes but stand for 2048 zeros each in the stream, so
    // offsets of later data stay in step.
    if (kind == sector_kind::audio) return std::vector<uint8_t>(count * 2048, 0);
    std::vector<uint8_t> bytes;
    for (uint64_t sector = first_sector; sector < first_sector + count; sector++) {
        append(bytes, user_data(sector));
    }
    return bytes;
}

temporary_directory::temporary_directory() {
    static std::atomic<int> counter{0};
    // The process id keeps parallel test programs apart, the counter the directories within one.
    // An id can come round again, so leftovers are removed before the directory is made.
    path_ = std::filesystem::temp_directory_path() /
            ("kovra-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

temporary_directory::~temporary_directory() {
    std::error_code ignored;
    // The overload with an error code is used because an exception leaving a destructor would end
    // the program.
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path temporary_directory::write(const std::string &name,
                                                 const std::vector<uint8_t> &bytes) const {
    const auto file = (path_ / name).make_preferred();
    // The name may hold subdirectories, which are made here since opening a file doesn't create
    // them. The stream closes on return, so the caller gets a complete file.
    std::filesystem::create_directories(file.parent_path());
    std::ofstream stream(file, std::ios::binary | std::ios::trunc);
    stream.write(reinterpret_cast<const char *>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()));
    return file;
}

std::filesystem::path temporary_directory::write(const std::string &name,
                                                 const std::string &text) const {
    return write(name, std::vector<uint8_t>(text.begin(), text.end()));
}
