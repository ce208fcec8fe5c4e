// SPDX-License-Identifier: MIT
// The runs of stored sectors that make up a track's file.
#include "track_gaps.h"

#include <utility>

#include <kovra.h>

namespace kovra_tool {

std::string parse_gaps(std::string_view text, Gaps &gaps) {
    constexpr std::pair<std::string_view, Gaps> values[] = {
        {"own", Gaps::own}, {"previous", Gaps::previous}, {"none", Gaps::none}};
    for (const auto &[name, value] : values) {
        if (text == name) {
            gaps = value;
            return {};
        }
    }
    return "invalid value '" + std::string(text) + "' for --gaps; use own, previous or none";
}

std::vector<TrackPiece> track_pieces(const Layout &layout, int index, Gaps gaps, bool samples) {
    const auto at = static_cast<size_t>(index);
    const Track &track = layout.tracks[at];
    // A first track keeps its pregap under previous: no track comes before it.
    const uint64_t skipped = gaps == Gaps::none || (gaps == Gaps::previous && index > 0)
                                 ? std::min(track.pregap, track.own_sectors)
                                 : 0;
    std::vector<TrackPiece> pieces;
    if (track.own_sectors > skipped) {
        pieces.push_back({index, skipped, track.own_sectors - skipped});
    }
    if (gaps == Gaps::previous && at + 1 < layout.tracks.size()) {
        const Track &next = layout.tracks[at + 1];
        const bool fits = !samples || next.type == KOVRA_TRACK_TYPE_AUDIO;
        const uint64_t pregap = std::min(next.pregap, next.own_sectors);
        if (fits && pregap > 0) {
            pieces.push_back({index + 1, 0, pregap});
        }
    }
    return pieces;
}

uint64_t stored_size_of(const Layout &layout, const std::vector<TrackPiece> &pieces) {
    uint64_t size = 0;
    for (const TrackPiece &piece : pieces) {
        size +=
            piece.count * stored_sector_size(layout.tracks[static_cast<size_t>(piece.index)].type);
    }
    return size;
}

} // namespace kovra_tool
