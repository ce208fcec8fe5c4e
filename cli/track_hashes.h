// SPDX-License-Identifier: MIT
// Per-track hashes of the stored bytes of each track's file (its own extent,
// pregap included), in the form that dump databases list: size, CRC32
// (zlib), MD5, SHA-1 and SHA-256 (the host's cryptography).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "image.h"
#include "json_writer.h"

namespace kovra_tool {

struct TrackHashes {
    uint64_t size = 0;   // stored bytes of the track's file
    std::string crc32;   // eight lower-case hexadecimal digits
    std::string md5;     // lower-case hexadecimal, like md5sum
    std::string sha1;    // lower-case hexadecimal, like sha1sum
    std::string sha256;  // lower-case hexadecimal, like sha256sum
    std::string failure; // why the hashes are missing; empty when they are there
    bool ok() const { return failure.empty(); }
};

// Reads every track's file and hashes it, with a progress bar on
// standard error when show_progress is set.
std::vector<TrackHashes> hash_tracks(Image &image, const Layout &layout, bool show_progress);

// The hashes as a table, one row per track, after a "Hashes of the stored
// bytes:" line.
void print_track_hashes(FILE *stream, const Layout &layout, const std::vector<TrackHashes> &hashes);

// One track's hashes as a JSON object: size, crc32, md5, sha1 (null when the
// track cannot be read) and error (null, or why).
void write_track_hashes(JsonWriter &json, const TrackHashes &hashes);

// Why a track's file has no hashes: its sector (counted in the file) cannot
// be read, for the reason message.
std::string unreadable_sector_of_file(const Track &track, uint64_t sector,
                                      const std::string &message);

// The number of tracks whose hashes are missing.
size_t failed_hashes(const std::vector<TrackHashes> &hashes);

} // namespace kovra_tool
