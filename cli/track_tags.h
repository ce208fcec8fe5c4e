// SPDX-License-Identifier: MIT
// The texts that tag an extracted audio track's file, chosen once from the
// sheet for both forms of tags: a WAV file's LIST/INFO chunk and a FLAC
// file's Vorbis comments.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sheet_metadata.h"

namespace kovra_tool {

struct TrackTags {
    std::optional<std::string> title;     // the track's TITLE
    std::optional<std::string> performer; // the track's PERFORMER, else the disc's
    std::optional<std::string> album;     // the disc's TITLE
    std::optional<std::string> comment;   // REM COMMENT of the track, else of the disc
    std::optional<std::string> isrc;      // the track's ISRC
    std::optional<std::string> date;      // REM DATE of the track, else of the disc
    std::optional<std::string> genre;     // REM GENRE of the track, else of the disc
    std::string number;                   // the track's number, counted from 1
};

// The tags of track index (counted from 0); all empty past the last track.
TrackTags track_tags(const SheetMetadata &metadata, size_t index);

struct VorbisComment {
    std::string_view name; // a field name of the common Vorbis comment set
    std::string value;     // UTF-8
};

// A FLAC file's comments: TITLE, ARTIST, ALBUM, TRACKNUMBER, ISRC, DATE and
// GENRE, each only where the sheet gives it, and none at all (not even the
// track number) when the sheet gives none of the others.
std::vector<VorbisComment> vorbis_comments(const TrackTags &tags);

} // namespace kovra_tool
