// SPDX-License-Identifier: MIT
// Finding a disc's game in a datafile: the game whose roms match the most of
// the disc's track files (a rom matches a track file of its size whose SHA-1,
// or CRC32 where the rom gives no SHA-1, is the rom's, and whose other
// hashes agree with those the rom gives), then each track as ok or
// mismatched, and the game's roms that no track file matched as missing. A
// game's cue sheet roms are not compared: a sheet is rewritten too often.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "datafile.h"
#include "track_hashes.h"

namespace kovra_tool {

enum class TrackVerdict { ok, mismatch, unread };

struct TrackMatch {
    TrackVerdict verdict = TrackVerdict::mismatch;
    const DatafileRom *rom = nullptr; // the rom matched, or compared with; null for none
};

struct GameMatch {
    const DatafileGame *game = nullptr;       // null when no game matches: the disc is unknown
    std::vector<TrackMatch> tracks;           // one per track file, in order
    std::vector<const DatafileRom *> missing; // roms of the game that no track file matched
    bool ok() const;                          // a game, every track ok, nothing missing
};

// An index of the datafile's roms by size and hash, for many discs.
class DatafileIndex {
  public:
    explicit DatafileIndex(const Datafile &datafile);
    // The game of a disc whose track files have these hashes.
    GameMatch match(const std::vector<TrackHashes> &tracks) const;

  private:
    struct Entry {
        size_t game;
        const DatafileRom *rom;
    };
    std::vector<const Entry *> candidates(const TrackHashes &track) const;

    const Datafile &datafile_;
    std::vector<std::pair<std::string, Entry>> by_sha1_; // size:sha1, sorted
    std::vector<std::pair<std::string, Entry>> by_crc_;  // size:crc32, sorted
};

// Whether a track file's hashes are those of the rom.
bool rom_matches(const DatafileRom &rom, const TrackHashes &track);

} // namespace kovra_tool
