// SPDX-License-Identifier: MIT
// Choosing an extracted track's tags from the sheet's metadata.
#include "track_tags.h"

#include <utility>

namespace kovra_tool {

namespace {

std::optional<std::string> remark(const std::vector<Remark> &remarks, std::string_view name) {
    for (const Remark &candidate : remarks) {
        if (candidate.name == name) return candidate.value;
    }
    return std::nullopt;
}

// A remark of the track, else the disc's of that name.
std::optional<std::string> track_remark(const SheetMetadata &metadata, const TrackMetadata &track,
                                        std::string_view name) {
    auto value = remark(track.remarks, name);
    return value ? value : remark(metadata.remarks, name);
}

} // namespace

TrackTags track_tags(const SheetMetadata &metadata, size_t index) {
    if (index >= metadata.tracks.size()) return {};
    const TrackMetadata &track = metadata.tracks[index];
    TrackTags tags;
    tags.title = track.texts[KOVRA_TEXT_TITLE];
    tags.performer = track.texts[KOVRA_TEXT_PERFORMER] ? track.texts[KOVRA_TEXT_PERFORMER]
                                                       : metadata.texts[KOVRA_TEXT_PERFORMER];
    tags.album = metadata.texts[KOVRA_TEXT_TITLE];
    tags.comment = track_remark(metadata, track, "COMMENT");
    tags.isrc = track.isrc;
    tags.date = track_remark(metadata, track, "DATE");
    tags.genre = track_remark(metadata, track, "GENRE");
    tags.number = std::to_string(index + 1);
    return tags;
}

std::vector<VorbisComment> vorbis_comments(const TrackTags &tags) {
    if (!tags.title && !tags.performer && !tags.album && !tags.isrc && !tags.date && !tags.genre) {
        return {};
    }
    const std::optional<std::string> number = tags.number;
    const std::pair<std::string_view, const std::optional<std::string> *> fields[] = {
        {"TITLE", &tags.title},   {"ARTIST", &tags.performer}, {"ALBUM", &tags.album},
        {"TRACKNUMBER", &number}, {"ISRC", &tags.isrc},        {"DATE", &tags.date},
        {"GENRE", &tags.genre}};
    std::vector<VorbisComment> comments;
    for (const auto &[name, value] : fields) {
        if (*value) comments.push_back({name, **value});
    }
    return comments;
}

} // namespace kovra_tool
