// SPDX-License-Identifier: MIT
// Builders of small disc images for tests: stored sectors in the layouts the
// library reads, each carrying user data that names its disc sector, and a
// temporary directory to write cue sheets and data files into.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The 2048 bytes of user data of disc sector `sector`: distinct for every
// sector and every byte position.
std::vector<uint8_t> user_data(uint64_t sector);

// One stored sector of the given kind holding user_data(sector).
std::vector<uint8_t> mode1_2352_sector(uint64_t sector);
std::vector<uint8_t> mode2_2352_sector(uint64_t sector);
std::vector<uint8_t> mode2_2336_sector(uint64_t sector);
std::vector<uint8_t> audio_sector(uint64_t sector);

// Raw 2352-byte sectors with a valid header (the BCD address of disc sector
// `sector` after the 150 sectors before the data area) and valid error codes,
// made with the library's own encoder. Mode 1 holds user_data(sector) with
// its EDC and P and Q parity. Mode 2 holds a sub-header for the form, then in
// form 1 user_data(sector) and its EDC (the ECC area is left zero), in form 2
// 2324 bytes that begin with user_data(sector) and an EDC, or 0 for none.
std::vector<uint8_t> coded_mode1_sector(uint64_t sector);
std::vector<uint8_t> coded_mode2_sector(uint64_t sector, int form, bool with_edc = true);

// Writes the EDC and the P and Q parity of a raw mode 1 sector.
void set_mode1_error_codes(std::vector<uint8_t> &sector);

// Stored sectors first_sector .. first_sector + count - 1, one after another.
enum class sector_kind { mode1_2048, mode1_2352, mode2_2352, mode2_2336, audio };
std::vector<uint8_t> stored_sectors(sector_kind kind, uint64_t first_sector, uint64_t count);

// Raw mode 1 sectors first_sector .. first_sector + count - 1 with valid error codes.
std::vector<uint8_t> coded_mode1_sectors(uint64_t first_sector, uint64_t count);

// A RIFF WAVE file of 16-bit PCM (channels, sample_rate) holding samples in its
// data chunk; an "INFO" LIST chunk stands before the format chunk so that the
// data does not start at byte 44. data_size, when given, is what the data
// chunk's header claims instead of the size of samples; trailing bytes follow
// the data chunk as another chunk.
std::vector<uint8_t> wave_file(const std::vector<uint8_t> &samples, uint16_t channels = 2,
                               uint32_t sample_rate = 44100,
                               std::optional<uint32_t> data_size = std::nullopt,
                               const std::vector<uint8_t> &trailing = {});

// The disc stream the library should deliver for those sectors.
std::vector<uint8_t> expected_stream(sector_kind kind, uint64_t first_sector, uint64_t count);

// A fresh directory under the system's temporary directory, removed at the end.
class temporary_directory {
  public:
    temporary_directory();
    ~temporary_directory();
    temporary_directory(const temporary_directory &) = delete;
    temporary_directory &operator=(const temporary_directory &) = delete;

    const std::filesystem::path &path() const { return path_; }
    // Writes a file and returns its path, with the host's separators
    // ("sub/x.bin" names a file in a subdirectory on every host).
    std::filesystem::path write(const std::string &name, const std::vector<uint8_t> &bytes) const;
    std::filesystem::path write(const std::string &name, const std::string &text) const;

  private:
    std::filesystem::path path_;
};

// Appends b to a.
inline void append(std::vector<uint8_t> &a, const std::vector<uint8_t> &b) {
    a.insert(a.end(), b.begin(), b.end());
}
