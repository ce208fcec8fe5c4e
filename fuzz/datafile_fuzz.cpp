// SPDX-License-Identifier: MIT
// Reads a dump database's datafile from the input as verify --dat reads it
// (expat, loaded at run time as the tool loads it), then matches a disc
// against it and reports the match as text and as JSON.
//
// The input is the datafile's XML text up to the first zero byte; each byte
// after it, up to the next zero byte, is one of the disc's track files; the
// bytes after that are the disc's cue sheet, written to a file in a
// temporary directory. A track byte names a rom of the datafile, counted
// over every game (its value shifted right by two, modulo the number of
// roms) and, in its two low bits, how the track file compares: 0 with the
// rom's values, 1 one byte longer, 2 with other hashes, 3 not read. A hash
// that the rom does not give is one of zeros in the track file.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "datafile.h"
#include "datafile_match.h"
#include "datafile_report.h"
#include "json_writer.h"
#include "track_hashes.h"

namespace {

constexpr size_t maximum_tracks = 99;

std::string sheet_path; // the disc's cue sheet, in a directory of its own

void remove_sheet() {
    unlink(sheet_path.c_str());
    rmdir(sheet_path.substr(0, sheet_path.rfind('/')).c_str());
}

// A hash of the track file: the rom's own, or zeros of its length where the
// rom gives none; with its first digit changed for other hashes.
std::string track_hash(const std::string &given, size_t digits, bool other) {
    std::string hash = given.empty() ? std::string(digits, '0') : given;
    if (other) hash[0] = hash[0] == 'f' ? '0' : 'f';
    return hash;
}

kovra_tool::TrackHashes track_file(const kovra_tool::DatafileRom &rom, uint8_t plan) {
    kovra_tool::TrackHashes track;
    const unsigned how = plan & 3u;
    if (how == 3) {
        track.failure = "sector 0 cannot be read";
        return track;
    }
    track.size = rom.size + (how == 1 ? 1 : 0);
    track.crc32 = track_hash(rom.crc32, 8, how == 2);
    track.md5 = track_hash(rom.md5, 32, how == 2);
    track.sha1 = track_hash(rom.sha1, 40, how == 2);
    track.sha256 = track_hash(rom.sha256, 64, how == 2);
    return track;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    char name[] = "/tmp/kovra-datafile-fuzz-XXXXXX";
    if (mkdtemp(name) == nullptr) std::abort();
    sheet_path = std::string(name) + "/Disc (Europe).cue";
    std::atexit(remove_sheet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string input(reinterpret_cast<const char *>(data), size);
    const size_t end_of_text = std::min(input.find('\0'), input.size());
    const std::string text = input.substr(0, end_of_text);
    const std::string rest = end_of_text < input.size() ? input.substr(end_of_text + 1) : "";
    const size_t end_of_plans = std::min(rest.find('\0'), rest.size());
    const std::string plans = rest.substr(0, end_of_plans);
    std::ofstream(sheet_path, std::ios::binary | std::ios::trunc)
        << (end_of_plans < rest.size() ? rest.substr(end_of_plans + 1) : "");

    kovra_tool::Datafile datafile;
    std::string message;
    if (!kovra_tool::parse_datafile(text, "fuzz.dat", datafile, message)) return 0;

    std::vector<const kovra_tool::DatafileRom *> roms;
    for (const kovra_tool::DatafileGame &game : datafile.games) {
        for (const kovra_tool::DatafileRom &rom : game.roms)
            roms.push_back(&rom);
    }
    const kovra_tool::DatafileRom no_rom;
    std::vector<kovra_tool::TrackHashes> tracks;
    for (size_t index = 0; index < plans.size() && index < maximum_tracks; index++) {
        const auto plan = static_cast<uint8_t>(plans[index]);
        const kovra_tool::DatafileRom &rom =
            roms.empty() ? no_rom : *roms[static_cast<size_t>(plan >> 2) % roms.size()];
        tracks.push_back(track_file(rom, plan));
    }

    const kovra_tool::DatafileIndex index(datafile);
    const kovra_tool::GameMatch match = index.match(tracks, sheet_path);
    static FILE *const sink = std::fopen("/dev/null", "w");
    if (sink != nullptr) kovra_tool::print_game_match(sink, match, tracks);
    kovra_tool::JsonWriter json;
    kovra_tool::write_game_match(json, match, tracks);
    kovra_tool::game_match_failure(match, sheet_path);
    kovra_tool::game_match_warnings(match, sheet_path);
    return 0;
}
