// SPDX-License-Identifier: MIT
// The datafile part of verify's report.
#include "datafile_report.h"

#include <algorithm>

#include "text.h"

namespace kovra_tool {

namespace {

const char *verdict_name(TrackVerdict verdict) {
    switch (verdict) {
    case TrackVerdict::ok:
        return "ok";
    case TrackVerdict::mismatch:
        return "mismatch";
    case TrackVerdict::unread:
        return "unread";
    }
    return "mismatch";
}

std::string values(uint64_t size, const std::string &crc32, const std::string &sha1) {
    return "size " + std::to_string(size) + ", CRC32 " + (crc32.empty() ? "-" : crc32) +
           ", SHA-1 " + (sha1.empty() ? "-" : sha1);
}

const char *sheet_verdict_name(SheetVerdict verdict) {
    switch (verdict) {
    case SheetVerdict::ok:
        return "ok";
    case SheetVerdict::mismatch:
        return "mismatch";
    case SheetVerdict::unread:
        return "unread";
    case SheetVerdict::not_listed:
        return "not listed";
    }
    return "mismatch";
}

// The sheet's line below the tracks: its verdict, the rom, and how it
// differs.
std::string sheet_line(const SheetMatch &sheet) {
    std::string line = std::string("  Sheet: ") + sheet_verdict_name(sheet.verdict);
    if (sheet.rom == nullptr) return line + ", the game lists no cue sheet";
    line += ", " + printable(sheet.rom->name);
    if (sheet.verdict == SheetVerdict::unread) {
        line += ": " + printable(sheet.hashes.failure);
    } else if (sheet.verdict == SheetVerdict::mismatch) {
        line += sheet.only_line_ends
                    ? ": it differs from the datafile's only in its line ends"
                    : ": the datafile has " +
                          values(sheet.rom->size, sheet.rom->crc32, sheet.rom->sha1) +
                          "; the cue sheet has " +
                          values(sheet.hashes.size, sheet.hashes.crc32, sheet.hashes.sha1);
    }
    return line;
}

void write_rom_names(JsonWriter &json, const std::vector<const DatafileRom *> &roms) {
    json.begin_array();
    for (const DatafileRom *rom : roms) {
        json.string(rom->name);
    }
    json.end_array();
}

const char *match_status(const GameMatch &match) {
    if (match.game == nullptr) return "unknown";
    return match.ok() ? "ok" : "mismatch";
}

void write_values(JsonWriter &json, uint64_t size, const std::string &crc32, const std::string &md5,
                  const std::string &sha1) {
    json.begin_object();
    json.key("size");
    json.number(size);
    for (const auto &[name, value] : {std::pair{"crc32", &crc32}, {"md5", &md5}, {"sha1", &sha1}}) {
        json.key(name);
        if (value->empty()) {
            json.null();
        } else {
            json.string(*value);
        }
    }
    json.end_object();
}

} // namespace

void print_game_match(FILE *stream, const GameMatch &match,
                      const std::vector<TrackHashes> &tracks) {
    if (match.game == nullptr) {
        std::fprintf(stream, "\nGame: unknown, no game of the datafile matches the track files\n");
        return;
    }
    std::fprintf(stream, "\nGame: %s\n", printable(match.game->name).c_str());
    for (size_t index = 0; index < match.tracks.size(); index++) {
        const TrackMatch &track = match.tracks[index];
        const TrackHashes &hashes = tracks[index];
        std::string line =
            "  Track " + std::to_string(index + 1) + ": " + verdict_name(track.verdict);
        if (track.rom != nullptr) line += ", " + printable(track.rom->name);
        if (track.verdict == TrackVerdict::unread) {
            line += ": " + printable(hashes.failure);
        } else if (track.verdict == TrackVerdict::mismatch) {
            line += track.rom == nullptr
                        ? ": the game has no more roms"
                        : ": the datafile has " +
                              values(track.rom->size, track.rom->crc32, track.rom->sha1);
            line += "; the track file has " + values(hashes.size, hashes.crc32, hashes.sha1);
        }
        std::fprintf(stream, "%s\n", line.c_str());
    }
    for (const DatafileRom *rom : match.missing) {
        std::fprintf(stream, "  Missing: %s\n", printable(rom->name).c_str());
    }
    std::fprintf(stream, "%s\n", sheet_line(match.sheet).c_str());
    for (const DatafileRom *rom : match.unchecked) {
        std::fprintf(stream, "  Not checked: %s\n", printable(rom->name).c_str());
    }
}

void write_game_match(JsonWriter &json, const GameMatch &match,
                      const std::vector<TrackHashes> &tracks) {
    json.begin_object();
    json.key("game");
    if (match.game == nullptr) {
        json.null();
    } else {
        json.string(match.game->name);
    }
    json.key("status");
    json.string(match_status(match));
    json.key("tracks");
    json.begin_array();
    for (size_t index = 0; index < match.tracks.size(); index++) {
        const TrackMatch &track = match.tracks[index];
        const TrackHashes &hashes = tracks[index];
        json.begin_object();
        json.key("number");
        json.number(static_cast<uint64_t>(index + 1));
        json.key("status");
        json.string(match.game == nullptr && track.verdict != TrackVerdict::unread
                        ? "unknown"
                        : verdict_name(track.verdict));
        json.key("rom");
        if (track.rom == nullptr) {
            json.null();
        } else {
            json.string(track.rom->name);
        }
        json.key("datafile");
        if (track.rom == nullptr) {
            json.null();
        } else {
            write_values(json, track.rom->size, track.rom->crc32, track.rom->md5, track.rom->sha1);
        }
        json.key("image");
        if (hashes.ok()) {
            write_values(json, hashes.size, hashes.crc32, hashes.md5, hashes.sha1);
        } else {
            json.null();
        }
        json.end_object();
    }
    json.end_array();
    json.key("missing");
    write_rom_names(json, match.missing);
    json.key("sheet");
    if (match.game == nullptr) {
        json.null();
    } else {
        const SheetMatch &sheet = match.sheet;
        json.begin_object();
        json.key("status");
        json.string(sheet.verdict == SheetVerdict::not_listed ? "not_listed"
                                                              : sheet_verdict_name(sheet.verdict));
        json.key("rom");
        if (sheet.rom == nullptr) {
            json.null();
        } else {
            json.string(sheet.rom->name);
        }
        json.key("only_line_ends");
        json.boolean(sheet.only_line_ends);
        json.key("datafile");
        if (sheet.rom == nullptr) {
            json.null();
        } else {
            write_values(json, sheet.rom->size, sheet.rom->crc32, sheet.rom->md5, sheet.rom->sha1);
        }
        json.key("image");
        if (sheet.verdict == SheetVerdict::ok || sheet.verdict == SheetVerdict::mismatch) {
            write_values(json, sheet.hashes.size, sheet.hashes.crc32, sheet.hashes.md5,
                         sheet.hashes.sha1);
        } else {
            json.null();
        }
        json.key("error");
        if (sheet.verdict == SheetVerdict::unread) {
            json.string(sheet.hashes.failure);
        } else {
            json.null();
        }
        json.end_object();
    }
    json.key("not_checked");
    write_rom_names(json, match.unchecked);
    json.end_object();
}

std::string game_match_failure(const GameMatch &match, const std::string &cue_sheet) {
    if (match.game == nullptr) {
        return "no game of the datafile matches the track files of " + cue_sheet;
    }
    if (match.ok()) return "";
    const auto failed = static_cast<uint64_t>(
        std::count_if(match.tracks.begin(), match.tracks.end(),
                      [](const TrackMatch &track) { return track.verdict != TrackVerdict::ok; }));
    std::string line = "the track files of " + cue_sheet + " do not match the datafile's \"" +
                       match.game->name + "\": ";
    if (failed > 0) line += counted(failed, "track differs", "tracks differ");
    if (failed > 0 && !match.missing.empty()) line += ", ";
    if (!match.missing.empty()) line += counted(match.missing.size(), "rom", "roms") + " missing";
    if (match.sheet.verdict == SheetVerdict::mismatch) line += "; the cue sheet differs as well";
    return line;
}

std::vector<std::string> game_match_warnings(const GameMatch &match, const std::string &cue_sheet) {
    const SheetMatch &sheet = match.sheet;
    if (!match.ok() || sheet.rom == nullptr) return {};
    const std::string rom = "the datafile's \"" + sheet.rom->name + "\"";
    if (sheet.verdict == SheetVerdict::unread) {
        return {"the cue sheet " + cue_sheet + " cannot be read again to compare it with " + rom +
                ": " + sheet.hashes.failure};
    }
    if (sheet.verdict != SheetVerdict::mismatch) return {};
    return {"the cue sheet " + cue_sheet + " differs from " + rom +
            (sheet.only_line_ends ? " only in its line ends" : "") +
            "; its track files are those of \"" + match.game->name + "\""};
}

} // namespace kovra_tool
