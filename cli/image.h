// SPDX-License-Identifier: MIT
// The disc image as the tool sees it: an opened kovra handle, its error
// backtraces as text, and the disc layout copied out of the handle's getters.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <kovra.h>

#include "platform.h"

namespace kovra_tool {

constexpr uint64_t sector_size = 2048;

// Owns one error object of the library; out() hands the library a fresh slot.
class Error {
  public:
    Error() = default;
    Error(const Error &) = delete;
    Error &operator=(const Error &) = delete;
    ~Error() { kovra_error_free(&error_); }

    kovra_error_t **out() {
        kovra_error_free(&error_);
        return &error_;
    }
    // Every message of the backtrace, innermost first, one per line, without a
    // final newline.
    std::string backtrace() const;
    // The innermost message: the failure itself, without the callers' frames.
    std::string innermost() const;
    // Whether the innermost failure has this domain and code
    // (KOVRA_ERROR_DOMAIN_*, and a code of that domain).
    bool is(int32_t domain, int32_t code) const;
    // The domain of the innermost failure, 0 without an error.
    int32_t domain() const;
    // The system's error number of the failure, when a system call's it was.
    std::optional<uint32_t> system_error_code() const;

  private:
    kovra_error_t *error_ = nullptr;
};

struct DataFile {
    std::string name; // as the cue sheet gives it, UTF-8
    uint8_t type = 0;
    std::string path;             // where the library looks for it, as it says
    std::optional<uint64_t> size; // of the file at path, when it exists
    // Of the file at path when the image opened: a copy that opens the file
    // again reads it only while the name still leads to that file.
    std::optional<FileIdentity> identity;
    // The bytes that hold its sectors (a WAVE file's data chunk), when the
    // data files are open.
    std::optional<uint64_t> sector_bytes;
    uint64_t sector_offset = 0; // where those bytes begin in the file
    // How a data file of encoded audio is decoded (KOVRA_DECODED_CODEC_*, 0
    // for one read as stored), when the data files are open.
    int decoded_codec = 0;
    uint64_t decoded_samples = 0;
};

struct SectorRange {
    uint64_t start_sector = 0;
    uint64_t number_of_sectors = 0;
};

struct Track {
    uint64_t start_sector = 0;
    uint64_t number_of_sectors = 0;
    uint8_t type = 0;
    int data_file_index = 0;
    uint64_t data_file_start_sector = 0;
    uint64_t pregap_sectors = 0; // before start_sector, counted in the area before
    // The track's own extent, known once the data files are open: from its
    // first index (first_sector) over own_sectors sectors, of which the first
    // pregap lie before its INDEX 01. It is the track's file as dump
    // databases cut it.
    bool has_extent = false;
    uint64_t first_sector = 0;
    uint64_t own_sectors = 0;
    uint64_t pregap = 0;
    // The first sector of the track's INDEX 01 within its extent onwards.
    uint64_t index_01_sector() const { return first_sector + pregap; }
    // The stored sector of its data file where the extent begins: the
    // sectors of the extent before the track's start lie before the start
    // in the same data file.
    uint64_t extent_data_file_sector() const {
        return data_file_start_sector - (start_sector - first_sector);
    }
};

struct Layout {
    std::vector<DataFile> data_files;
    std::vector<SectorRange> sessions;
    std::vector<SectorRange> lead_outs;
    std::vector<Track> tracks;
    uint64_t number_of_sectors = 0;
    uint64_t media_size = 0;
};

struct SheetMetadata;

// Where a cue sheet stops making sense: its token's place in the file.
struct SyntaxErrorPlace {
    uint64_t line = 0;   // from 1
    uint64_t column = 0; // from 1, in characters
    uint64_t offset = 0; // of the token's first byte
    uint64_t length = 0; // bytes of the token, 0 at the end of the text
};

// One cue sheet opened read-only through a kovra handle, freed with the object.
class Image {
  public:
    Image() = default;
    Image(const Image &) = delete;
    Image &operator=(const Image &) = delete;
    ~Image();

    // Each returns false with the library's backtrace in error.
    // The library's own lines on standard error (a syntax error's) are kept
    // in library_lines(), not shown.
    bool open(const std::string &cue_sheet, Error &error);
    // Keeps at most settings().max_open_files of them open at once.
    bool open_data_files(Error &error);
    bool read_layout(Layout &layout, Error &error) const;
    // What the cue sheet says beyond the layout, for its number_of_tracks tracks.
    bool read_metadata(size_t number_of_tracks, SheetMetadata &metadata, Error &error) const;
    bool seek(uint64_t offset, Error &error);
    // The number of bytes read (0 at the end of the disc stream), or -1.
    int64_t read(void *buffer, size_t size, Error &error);
    // Whole stored sectors of a track's own extent (the track counted from 0,
    // the sector from its first index) from sector on, as stored or as PCM
    // samples of an audio track: the number of bytes read (0 at the end of
    // the extent), or -1.
    int64_t read_extent_sectors(int track, uint64_t sector, void *buffer, size_t size,
                                Error &error);
    int64_t read_extent_samples(int track, uint64_t sector, void *buffer, size_t size,
                                Error &error);
    const std::string &cue_sheet() const { return cue_sheet_; }
    const std::string &library_lines() const { return library_lines_; }
    // Whether the last open gave the library the path as UTF-16.
    bool opened_by_wide_path() const { return opened_by_wide_path_; }
    // Where the last open met a syntax error, when it did.
    std::optional<SyntaxErrorPlace> syntax_error() const;
    // The library's reading of the positions, KOVRA_POSITIONS_*.
    int positions_reading() const;
    // What the library assumed in reading the cue sheet leniently and in
    // finding its data files, one warning each, its line as SHEET:LINE.
    const std::vector<std::string> &reading_warnings() const { return reading_warnings_; }
    void add_reading_warning(std::string warning) {
        reading_warnings_.push_back(std::move(warning));
    }

  private:
    // Runs step with the library's warnings captured into reading_warnings_.
    bool capture_warnings(const std::function<bool()> &step);

    kovra_handle_t *handle_ = nullptr;
    std::string cue_sheet_;
    std::string library_lines_;
    bool opened_by_wide_path_ = false;
    std::vector<std::string> reading_warnings_;
};

// The keyword that names a track type or a data file type in a cue sheet.
std::string_view track_type_name(uint8_t type);
std::string_view file_type_name(uint8_t type);

// The name of a decoded data file's codec (KOVRA_DECODED_CODEC_*).
std::string_view decoded_codec_name(int codec);
// The bytes that a sector of a track type takes in its data file; 0 for a type
// without a known size.
uint32_t stored_sector_size(uint8_t type);

// A sector number as minutes:seconds:frames of 75 sectors per second.
std::string msf(uint64_t sector);

} // namespace kovra_tool
