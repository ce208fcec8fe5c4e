// SPDX-License-Identifier: MIT
// Building the LIST/INFO chunk of a WAV file.
#include "wav_info.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kovra_tool {

namespace {

void append_number(std::vector<unsigned char> &bytes, uint32_t value) {
    for (int byte = 0; byte < 4; byte++) {
        bytes.push_back(static_cast<unsigned char>(value >> (8 * byte)));
    }
}

// A subchunk: its id, size, the terminated value and a pad byte to an even size.
void append_text(std::vector<unsigned char> &bytes, std::string_view id, const std::string &value) {
    bytes.insert(bytes.end(), id.begin(), id.end());
    append_number(bytes, static_cast<uint32_t>(value.size() + 1));
    bytes.insert(bytes.end(), value.begin(), value.end());
    bytes.push_back(0);
    if (bytes.size() % 2 != 0) bytes.push_back(0);
}

std::optional<std::string> comment_of(const std::vector<Remark> &remarks) {
    for (const Remark &remark : remarks) {
        if (remark.name == "COMMENT") return remark.value;
    }
    return std::nullopt;
}

} // namespace

std::vector<unsigned char> wav_info_chunk(const SheetMetadata &metadata, size_t index) {
    if (index >= metadata.tracks.size()) return {};
    const TrackMetadata &track = metadata.tracks[index];
    const auto &title = track.texts[KOVRA_TEXT_TITLE];
    const auto &performer = track.texts[KOVRA_TEXT_PERFORMER]
                                ? track.texts[KOVRA_TEXT_PERFORMER]
                                : metadata.texts[KOVRA_TEXT_PERFORMER];
    const auto &album = metadata.texts[KOVRA_TEXT_TITLE];
    auto comment = comment_of(track.remarks);
    if (!comment) comment = comment_of(metadata.remarks);
    if (!title && !performer && !album && !comment) return {};
    std::vector<unsigned char> bytes;
    const std::string_view list = "LIST";
    bytes.insert(bytes.end(), list.begin(), list.end());
    append_number(bytes, 0); // the size, set below
    const std::string_view info = "INFO";
    bytes.insert(bytes.end(), info.begin(), info.end());
    if (title) append_text(bytes, "INAM", *title);
    if (performer) append_text(bytes, "IART", *performer);
    if (album) append_text(bytes, "IPRD", *album);
    if (comment) append_text(bytes, "ICMT", *comment);
    append_text(bytes, "ITRK", std::to_string(index + 1));
    const auto size = static_cast<uint32_t>(bytes.size() - 8);
    for (int byte = 0; byte < 4; byte++) {
        bytes[4 + static_cast<size_t>(byte)] = static_cast<unsigned char>(size >> (8 * byte));
    }
    return bytes;
}

} // namespace kovra_tool
