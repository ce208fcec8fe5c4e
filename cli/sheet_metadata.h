// SPDX-License-Identifier: MIT
// What the cue sheet says beyond the layout, as the tool shows it: the disc's
// and each track's CD-TEXT values, CATALOG, CDTEXTFILE, ISRC, FLAGS, PREGAP and
// POSTGAP lengths, indexes and remarks, copied out of the handle's getters.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <kovra.h>

#include "json_writer.h"

namespace kovra_tool {

// The names of the CD-TEXT values in --json, by KOVRA_TEXT_*.
constexpr std::array<std::string_view, KOVRA_NUMBER_OF_TEXT_TYPES> text_names = {
    "title",   "performer", "songwriter", "composer",  "arranger",  "message",
    "disc_id", "genre",     "toc_info1",  "toc_info2", "size_info", "upc_ean"};

// Every CD-TEXT value, UTF-8, by KOVRA_TEXT_*; none where the sheet has none.
using Texts = std::array<std::optional<std::string>, KOVRA_NUMBER_OF_TEXT_TYPES>;

struct Remark {
    std::string name; // empty for a remark without one
    std::string value;
};

struct IndexPosition {
    int number = 0;
    uint64_t sector = 0; // as the sheet writes it
};

struct TrackMetadata {
    Texts texts;
    std::optional<std::string> isrc;
    std::vector<std::string> flags; // the FLAGS words: DCP, 4CH, PRE, SCMS, then the others
    bool pre_emphasis = false;      // FLAGS PRE
    uint64_t pregap_sectors = 0;    // of a PREGAP statement
    uint64_t postgap_sectors = 0;   // of a POSTGAP statement
    std::vector<IndexPosition> indexes;
    std::vector<Remark> remarks;
};

struct SheetMetadata {
    Texts texts;
    std::optional<std::string> catalog;
    std::optional<std::string> cdtext_file;
    std::vector<Remark> remarks;
    std::vector<TrackMetadata> tracks; // one per track of the layout
};

// Reads the metadata of the opened handle's number_of_tracks tracks. Returns
// false with the library's backtrace in error.
bool read_sheet_metadata(kovra_handle_t *handle, size_t number_of_tracks, SheetMetadata &metadata,
                         kovra_error_t **error);

// The members of the disc's object and of a track's object in --json.
void write_disc_metadata(JsonWriter &json, const SheetMetadata &metadata);
void write_track_metadata(JsonWriter &json, const TrackMetadata &metadata);

// The FLAGS words as the text output shows them, PRE as pre-emphasised.
std::string flags_text(const TrackMetadata &metadata);

} // namespace kovra_tool
