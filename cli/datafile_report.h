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
// missing rom.
void print_game_match(FILE *stream, const GameMatch &match, const std::vector<TrackHashes> &tracks);

// The match as a JSON object: game (null when unknown), status ("ok",
// "mismatch" or "unknown"), tracks (number, status, rom, datafile and image
// values) and missing (rom names).
void write_game_match(JsonWriter &json, const GameMatch &match,
                      const std::vector<TrackHashes> &tracks);

// The line of a failure for a sheet whose game does not match; empty when it
// does.
std::string game_match_failure(const GameMatch &match, const std::string &cue_sheet);

} // namespace kovra_tool
