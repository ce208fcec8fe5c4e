// SPDX-License-Identifier: MIT
// Where a track's pregap goes when the track is written as a file of its own
// (read --raw or --wav, extract): with its own track as dump databases keep
// it, at the end of the track before as audio rippers do, or nowhere.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "image.h"

namespace kovra_tool {

enum class Gaps { own, previous, none };

// Reads the value of --gaps ("own", "previous" or "none") into gaps; returns
// the problem with a bad one, empty for a good one.
std::string parse_gaps(std::string_view text, Gaps &gaps);

// A run of stored sectors of one track's own extent: count sectors from
// sector first of the extent of track index (counted from 0).
struct TrackPiece {
    int index = 0;
    uint64_t first = 0;
    uint64_t count = 0;
};

// The runs that make up the file of track index: its own extent with gaps
// own; from its INDEX 01 with none; from its INDEX 01 (the first track from
// its first index, having no track before it) followed by the next track's
// pregap with previous. With samples, a pregap goes to the track before only
// when that one is an audio track too. The layout's tracks have their extents.
std::vector<TrackPiece> track_pieces(const Layout &layout, int index, Gaps gaps, bool samples);

// The stored bytes of the runs.
uint64_t stored_size_of(const Layout &layout, const std::vector<TrackPiece> &pieces);

} // namespace kovra_tool
