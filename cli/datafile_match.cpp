// SPDX-License-Identifier: MIT
// Matching a disc's track files with the games of a datafile.
#include "datafile_match.h"

#include <algorithm>
#include <cctype>

namespace kovra_tool {

namespace {

// The rom's name after its last '.' in lower case; empty without one.
std::string extension(const DatafileRom &rom) {
    const size_t separator = rom.name.find_last_of("/\\");
    const size_t dot = rom.name.rfind('.');
    if (dot == std::string::npos || (separator != std::string::npos && dot < separator)) return "";
    std::string suffix = rom.name.substr(dot + 1);
    for (char &letter : suffix)
        letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    return suffix;
}

std::string key(uint64_t size, const std::string &hash) {
    return std::to_string(size) + ":" + hash;
}

bool same_or_absent(const std::string &given, const std::string &computed) {
    return given.empty() || given == computed;
}

} // namespace

bool is_sheet_rom(const DatafileRom &rom) {
    return extension(rom) == "cue";
}

bool is_track_file_rom(const DatafileRom &rom) {
    static constexpr std::string_view track_file_extensions[] = {"",    "bin", "img",  "iso", "raw",
                                                                 "wav", "aif", "aiff", "mp3"};
    return std::find(std::begin(track_file_extensions), std::end(track_file_extensions),
                     extension(rom)) != std::end(track_file_extensions);
}

bool GameMatch::ok() const {
    return game != nullptr && missing.empty() &&
           std::all_of(tracks.begin(), tracks.end(),
                       [](const TrackMatch &track) { return track.verdict == TrackVerdict::ok; });
}

bool rom_matches(const DatafileRom &rom, const TrackHashes &file) {
    return file.ok() && rom.size == file.size && same_or_absent(rom.crc32, file.crc32) &&
           same_or_absent(rom.md5, file.md5) && same_or_absent(rom.sha1, file.sha1) &&
           same_or_absent(rom.sha256, file.sha256);
}

DatafileIndex::DatafileIndex(const Datafile &datafile) : datafile_(datafile) {
    for (size_t game = 0; game < datafile.games.size(); game++) {
        for (const DatafileRom &rom : datafile.games[game].roms) {
            if (is_sheet_rom(rom)) continue;
            if (!rom.sha1.empty()) {
                by_sha1_.push_back({key(rom.size, rom.sha1), {game, &rom}});
            } else {
                by_crc_.push_back({key(rom.size, rom.crc32), {game, &rom}});
            }
        }
    }
    const auto by_key = [](const auto &a, const auto &b) { return a.first < b.first; };
    std::stable_sort(by_sha1_.begin(), by_sha1_.end(), by_key);
    std::stable_sort(by_crc_.begin(), by_crc_.end(), by_key);
}

std::vector<const DatafileIndex::Entry *>
DatafileIndex::candidates(const TrackHashes &track) const {
    std::vector<const Entry *> found;
    if (!track.ok()) return found;
    const auto add = [&](const std::vector<std::pair<std::string, Entry>> &index,
                         const std::string &wanted) {
        auto at = std::lower_bound(
            index.begin(), index.end(), wanted,
            [](const auto &entry, const std::string &value) { return entry.first < value; });
        for (; at != index.end() && at->first == wanted; ++at) {
            if (rom_matches(*at->second.rom, track)) found.push_back(&at->second);
        }
    };
    add(by_sha1_, key(track.size, track.sha1));
    add(by_crc_, key(track.size, track.crc32));
    return found;
}

GameMatch DatafileIndex::match(const std::vector<TrackHashes> &tracks,
                               const std::string &cue_sheet) const {
    GameMatch result;
    result.tracks.resize(tracks.size());
    // The game that most track files match; the first such game in the file.
    std::vector<size_t> votes(datafile_.games.size(), 0);
    std::vector<std::vector<const Entry *>> found(tracks.size());
    for (size_t index = 0; index < tracks.size(); index++) {
        found[index] = candidates(tracks[index]);
        std::vector<size_t> games;
        for (const Entry *entry : found[index])
            games.push_back(entry->game);
        std::sort(games.begin(), games.end());
        games.erase(std::unique(games.begin(), games.end()), games.end());
        for (const size_t game : games)
            votes[game]++;
    }
    const auto best = std::max_element(votes.begin(), votes.end());
    for (size_t index = 0; index < tracks.size(); index++) {
        if (!tracks[index].ok()) result.tracks[index].verdict = TrackVerdict::unread;
    }
    if (best == votes.end() || *best == 0) return result;
    const auto game_index = static_cast<size_t>(best - votes.begin());
    const DatafileGame &game = datafile_.games[game_index];
    result.game = &game;
    result.sheet = match_sheet(game, cue_sheet);
    std::vector<const DatafileRom *> unused;
    for (const DatafileRom &rom : game.roms) {
        if (!is_sheet_rom(rom)) unused.push_back(&rom);
    }
    const auto take = [&](const DatafileRom *rom) {
        const auto at = std::find(unused.begin(), unused.end(), rom);
        if (at == unused.end()) return false;
        unused.erase(at);
        return true;
    };
    // First the track files that match a rom of the game, then the others,
    // each compared with the game's track file rom at its place when that
    // one is left, else with the first one left.
    std::vector<size_t> unmatched;
    for (size_t index = 0; index < tracks.size(); index++) {
        bool matched = false;
        for (const Entry *entry : found[index]) {
            if (entry->game == game_index && take(entry->rom)) {
                result.tracks[index] = {TrackVerdict::ok, entry->rom};
                matched = true;
                break;
            }
        }
        if (!matched) unmatched.push_back(index);
    }
    std::vector<const DatafileRom *> in_order;
    for (const DatafileRom &rom : game.roms) {
        if (is_track_file_rom(rom)) in_order.push_back(&rom);
    }
    for (const size_t index : unmatched) {
        const DatafileRom *at_place = index < in_order.size() ? in_order[index] : nullptr;
        if (at_place != nullptr && take(at_place)) {
            result.tracks[index].rom = at_place;
            continue;
        }
        const auto first_left = std::find_if(
            unused.begin(), unused.end(), [](const auto *rom) { return is_track_file_rom(*rom); });
        if (first_left != unused.end()) {
            result.tracks[index].rom = *first_left;
            unused.erase(first_left);
        }
    }
    for (const DatafileRom &rom : game.roms) {
        const bool left = std::find(unused.begin(), unused.end(), &rom) != unused.end();
        if (left && is_track_file_rom(rom)) {
            result.missing.push_back(&rom);
        } else if (left || (is_sheet_rom(rom) && &rom != result.sheet.rom)) {
            result.unchecked.push_back(&rom);
        }
    }
    return result;
}

} // namespace kovra_tool
