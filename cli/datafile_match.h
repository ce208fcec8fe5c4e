// SPDX-License-Identifier: MIT
// Finding a disc's game in a datafile: the game whose roms match the most of
// the disc's track files (a rom matches a track file of its size whose SHA-1,
// or CRC32 where the rom gives no SHA-1, is the rom's, and whose other
// hashes agree with those the rom gives), then each track as ok or
// mismatched, the game's track file roms that no track file matched as
// missing, and the cue sheet's own file compared with the game's sheet rom.
// The game is found by the track files alone: a sheet is rewritten too often
// (other line ends, other file names) to tell a disc. A rom that is neither a
// sheet nor, by its name, a file that a sheet names for its tracks (a
// subchannel file, a log) is not checked.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "datafile.h"
#include "track_hashes.h"

namespace kovra_tool {

enum class TrackVerdict { ok, mismatch, unread };

// How the cue sheet's file compares with the game's sheet rom.
enum class SheetVerdict { ok, mismatch, unread, not_listed };

struct SheetMatch {
    SheetVerdict verdict = SheetVerdict::not_listed;
    const DatafileRom *rom = nullptr; // the sheet rom compared with; null when the game lists none
    TrackHashes hashes;               // of the cue sheet's file; failure says why it is unread
    bool only_line_ends = false;      // a mismatch that the rom's line ends would mend
};

struct TrackMatch {
    TrackVerdict verdict = TrackVerdict::mismatch;
    const DatafileRom *rom = nullptr; // the rom matched, or compared with; null for none
};

struct GameMatch {
    const DatafileGame *game = nullptr;       // null when no game matches: the disc is unknown
    std::vector<TrackMatch> tracks;           // one per track file, in order
    std::vector<const DatafileRom *> missing; // track file roms of the game that nothing matched
    SheetMatch sheet;                         // the cue sheet itself; compared when there is a game
    std::vector<const DatafileRom *> unchecked; // roms of the game left out: neither tracks nor
                                                // the sheet compared
    // A game, every track ok, nothing missing: the disc's data is the game's,
    // whatever its sheet.
    bool ok() const;
};

// An index of the datafile's roms by size and hash, for many discs.
class DatafileIndex {
  public:
    explicit DatafileIndex(const Datafile &datafile);
    // The game of a disc whose track files have these hashes, with the cue
    // sheet's file (read again) compared with the game's sheet rom.
    GameMatch match(const std::vector<TrackHashes> &tracks, const std::string &cue_sheet) const;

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

// Whether a file's hashes are those of the rom.
bool rom_matches(const DatafileRom &rom, const TrackHashes &file);

// Whether a rom is a cue sheet (named *.cue), and whether it is named like a
// file that a sheet names for its tracks (*.bin, *.img, *.iso, *.raw, *.wav,
// *.aif, *.aiff, *.mp3, or without an extension).
bool is_sheet_rom(const DatafileRom &rom);
bool is_track_file_rom(const DatafileRom &rom);

// The cue sheet's file compared with the game's sheet roms: the one that it
// matches, else one that it matches but for its line ends (CR LF or LF
// throughout), else the one of its file name (letter case aside), else the
// first.
SheetMatch match_sheet(const DatafileGame &game, const std::string &cue_sheet);

} // namespace kovra_tool
