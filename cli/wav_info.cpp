// SPDX-License-Identifier: MIT
// Building the LIST/INFO chunk of a WAV file.
#include "wav_info.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "track_tags.h"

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

} // namespace

std::vector<unsigned char> wav_info_chunk(const SheetMetadata &metadata, size_t index) {
    const TrackTags tags = track_tags(metadata, index);
    if (!tags.title && !tags.performer && !tags.album && !tags.comment) return {};
    std::vector<unsigned char> bytes;
    const std::string_view list = "LIST";
    bytes.insert(bytes.end(), list.begin(), list.end());
    append_number(bytes, 0); // the size, set below
    const std::string_view info = "INFO";
    bytes.insert(bytes.end(), info.begin(), info.end());
    if (tags.title) append_text(bytes, "INAM", *tags.title);
    if (tags.performer) append_text(bytes, "IART", *tags.performer);
    if (tags.album) append_text(bytes, "IPRD", *tags.album);
    if (tags.comment) append_text(bytes, "ICMT", *tags.comment);
    append_text(bytes, "ITRK", tags.number);
    const auto size = static_cast<uint32_t>(bytes.size() - 8);
    for (int byte = 0; byte < 4; byte++) {
        bytes[4 + static_cast<size_t>(byte)] = static_cast<unsigned char>(size >> (8 * byte));
    }
    return bytes;
}

} // namespace kovra_tool
