// SPDX-License-Identifier: MIT
#include "helpers/disc_image.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <unistd.h>

#include "kovra/kovra_sector_codes.h"

namespace {

constexpr uint8_t sync_pattern[12] = {0x00, 0xff, 0xff, 0xff, 0xff, 0xff,
                                      0xff, 0xff, 0xff, 0xff, 0xff, 0x00};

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

uint8_t bcd(uint64_t value) {
    return static_cast<uint8_t>((value / 10) << 4 | value % 10);
}

// Sync pattern and header of disc sector `sector` in the given mode.
std::vector<uint8_t> coded_frame(uint64_t sector, uint8_t mode) {
    std::vector<uint8_t> stored(2352, 0);
    std::copy(std::begin(sync_pattern), std::end(sync_pattern), stored.begin());
    const uint64_t address = sector + 150;
    stored[12] = bcd(address / (60 * 75));
    stored[13] = bcd(address / 75 % 60);
    stored[14] = bcd(address % 75);
    stored[15] = mode;
    return stored;
}

void put_edc(std::vector<uint8_t> &sector, size_t first, size_t end) {
    const uint32_t edc = kovra_sector_edc(sector.data() + first, end - first);
    for (size_t byte = 0; byte < 4; byte++) {
        sector[end + byte] = static_cast<uint8_t>(edc >> (8 * byte));
    }
}

void put_32(std::vector<uint8_t> &bytes, uint32_t value) {
    for (int byte = 0; byte < 4; byte++)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * byte)));
}

void put_chunk(std::vector<uint8_t> &file, const char *id, const std::vector<uint8_t> &body,
               uint32_t size) {
    file.insert(file.end(), id, id + 4);
    put_32(file, size);
    append(file, body);
    if (body.size() % 2 != 0) file.push_back(0);
}

} // namespace

void set_mode1_error_codes(std::vector<uint8_t> &sector) {
    put_edc(sector, 0, 2064);
    std::fill(sector.begin() + 2068, sector.begin() + 2076, 0);
    kovra_sector_ecc_p(sector.data(), sector.data() + kovra_sector_ecc_p_offset);
    kovra_sector_ecc_q(sector.data(), sector.data() + kovra_sector_ecc_q_offset);
}

std::vector<uint8_t> coded_mode1_sector(uint64_t sector) {
    std::vector<uint8_t> stored = coded_frame(sector, 1);
    const auto data = user_data(sector);
    std::copy(data.begin(), data.end(), stored.begin() + 16);
    set_mode1_error_codes(stored);
    return stored;
}

std::vector<uint8_t> coded_mode2_sector(uint64_t sector, int form, bool with_edc) {
    std::vector<uint8_t> stored = coded_frame(sector, 2);
    // File 1, channel 3, submode data (form 1) or data and form 2.
    const uint8_t submode = form == 2 ? 0x28 : 0x08;
    const uint8_t sub_header[8] = {1, 3, submode, 0, 1, 3, submode, 0};
    std::copy(std::begin(sub_header), std::end(sub_header), stored.begin() + 16);
    const auto data = user_data(sector);
    std::copy(data.begin(), data.end(), stored.begin() + 24);
    if (form == 2) {
        for (size_t index = 24 + 2048; index < 2348; index++)
            stored[index] = static_cast<uint8_t>(index * 3 + sector);
        if (with_edc) put_edc(stored, 16, 2348);
    } else {
        put_edc(stored, 16, 2072);
    }
    return stored;
}

std::vector<uint8_t> coded_mode1_sectors(uint64_t first_sector, uint64_t count) {
    std::vector<uint8_t> bytes;
    for (uint64_t sector = first_sector; sector < first_sector + count; sector++) {
        append(bytes, coded_mode1_sector(sector));
    }
    return bytes;
}

std::vector<uint8_t> wave_file(const std::vector<uint8_t> &samples, uint16_t channels,
                               uint32_t sample_rate, std::optional<uint32_t> data_size,
                               const std::vector<uint8_t> &trailing) {
    std::vector<uint8_t> chunks = {'W', 'A', 'V', 'E'};
    const std::vector<uint8_t> info = {'I', 'N', 'F', 'O', 'I', 'S', 'F', 'T',
                                       3,   0,   0,   0,   'k', 'v', 0};
    put_chunk(chunks, "LIST", info, static_cast<uint32_t>(info.size()));
    std::vector<uint8_t> format;
    const uint16_t block_align = static_cast<uint16_t>(channels * 2);
    const uint8_t format_head[4] = {1, 0, static_cast<uint8_t>(channels), 0};
    format.insert(format.end(), std::begin(format_head), std::end(format_head));
    put_32(format, sample_rate);
    put_32(format, sample_rate * block_align);
    const uint8_t format_tail[4] = {static_cast<uint8_t>(block_align), 0, 16, 0};
    format.insert(format.end(), std::begin(format_tail), std::end(format_tail));
    put_chunk(chunks, "fmt ", format, static_cast<uint32_t>(format.size()));
    put_chunk(chunks, "data", samples, data_size.value_or(static_cast<uint32_t>(samples.size())));
    if (!trailing.empty())
        put_chunk(chunks, "junk", trailing, static_cast<uint32_t>(trailing.size()));
    std::vector<uint8_t> file = {'R', 'I', 'F', 'F'};
    put_32(file, static_cast<uint32_t>(chunks.size()));
    append(file, chunks);
    return file;
}

std::vector<uint8_t> user_data(uint64_t sector) {
    std::vector<uint8_t> data(2048);
    for (size_t index = 0; index < data.size(); index++) {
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
    return std::vector<uint8_t>(full.begin() + 16, full.end());
}

std::vector<uint8_t> audio_sector(uint64_t sector) {
    std::vector<uint8_t> stored(2352);
    for (size_t index = 0; index < stored.size(); index++) {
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
    if (kind == sector_kind::audio) return std::vector<uint8_t>(count * 2048, 0);
    std::vector<uint8_t> bytes;
    for (uint64_t sector = first_sector; sector < first_sector + count; sector++) {
        append(bytes, user_data(sector));
    }
    return bytes;
}

temporary_directory::temporary_directory() {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("kovra-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

temporary_directory::~temporary_directory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path temporary_directory::write(const std::string &name,
                                                 const std::vector<uint8_t> &bytes) const {
    const auto file = (path_ / name).make_preferred();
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
