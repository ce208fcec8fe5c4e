// SPDX-License-Identifier: MIT
// How verify --dat reports a disc's game: as text below the sheet's report,
// and as the "datafile" member of its JSON object.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "datafile_match.h"
#include "json_writer.h"
#include "track_hashes.h"

namespace kovra_tool {

// "Game: NAME" (or "Game: unknown, ...") and a line per track file and per
// missing rom, the cue sheet's line and a line per rom not checked.
void print_game_match(FILE *stream, const GameMatch &match, const std::vector<TrackHashes> &tracks);

// The match as a JSON object: game (null when unknown), status ("ok",
// "mismatch" or "unknown"), tracks (number, status, rom, datafile and image
// values), missing (rom names), sheet (null when unknown; status "ok",
// "mismatch", "unread" or "not_listed", rom, only_line_ends, datafile and
// image values, error) and not_checked (rom names). The status is the
// tracks': a sheet that differs leaves it "ok".
void write_game_match(JsonWriter &json, const GameMatch &match,
                      const std::vector<TrackHashes> &tracks);

// The line of a failure for a sheet whose game does not match; empty when it
// does.
std::string game_match_failure(const GameMatch &match, const std::string &cue_sheet);

// The warning for a disc whose tracks match its game but whose cue sheet
// differs from the game's (or cannot be read again); none otherwise.
std::vector<std::string> game_match_warnings(const GameMatch &match, const std::string &cue_sheet);

} // namespace kovra_tool
