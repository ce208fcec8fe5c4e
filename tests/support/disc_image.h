// Builders of small disc images for tests: stored sectors in the layouts the
// library reads, each carrying user data that names its disc sector, and a
// temporary directory to write cue sheets and data files into.
#pragma once

#include <cstdint>
#include <filesystem>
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

// Stored sectors first_sector .. first_sector + count - 1, one after another.
enum class sector_kind { mode1_2048, mode1_2352, mode2_2352, mode2_2336, audio };
std::vector<uint8_t> stored_sectors(sector_kind kind, uint64_t first_sector, uint64_t count);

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
