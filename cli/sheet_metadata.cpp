// SPDX-License-Identifier: MIT
// Reading the cue sheet's metadata out of a handle, and its JSON members.
#include "sheet_metadata.h"

#include <algorithm>

#include "text.h"

namespace kovra_tool {

namespace {

struct FlagWord {
    uint32_t flag;
    std::string_view word;
};

constexpr std::array<FlagWord, 4> flag_words = {{{KOVRA_TRACK_FLAG_DCP, "DCP"},
                                                 {KOVRA_TRACK_FLAG_4CH, "4CH"},
                                                 {KOVRA_TRACK_FLAG_PRE, "PRE"},
                                                 {KOVRA_TRACK_FLAG_SCMS, "SCMS"}}};

// A wide text through its size query and its getter: none when the getter
// finds nothing.
template <typename Size, typename Get>
bool read_wide(Size size_of, Get get, std::optional<std::string> &text, kovra_error_t **error) {
    size_t size = 0;
    const int found = size_of(&size, error);
    if (found != 1) return found == 0;
    WideString wide(size, 0);
    if (get(wide.data(), size, error) != 1) return false;
    wide.resize(size - 1);
    text = utf8_from_utf16(wide);
    return true;
}

// The same for the narrow getters of ASCII values (ISRC, CATALOG, FLAGS words).
template <typename Size, typename Get>
bool read_ascii(Size size_of, Get get, std::optional<std::string> &text, kovra_error_t **error) {
    size_t size = 0;
    const int found = size_of(&size, error);
    if (found != 1) return found == 0;
    std::string narrow(size, 0);
    if (get(narrow.data(), size, error) != 1) return false;
    narrow.resize(size - 1);
    text = narrow;
    return true;
}

bool read_remarks(kovra_handle_t *handle, int32_t track_index, std::vector<Remark> &remarks,
                  kovra_error_t **error) {
    int32_t count = 0;
    if (kovra_handle_get_number_of_remarks(handle, track_index, &count, error) != 1) return false;
    for (int32_t index = 0; index < count; index++) {
        size_t name_size = 0;
        size_t value_size = 0;
        if (kovra_handle_get_remark_size_wide(handle, track_index, index, &name_size, &value_size,
                                              error) != 1) {
            return false;
        }
        WideString name(name_size, 0);
        WideString value(value_size, 0);
        if (kovra_handle_get_remark_wide(handle, track_index, index, name.data(), name_size,
                                         value.data(), value_size, error) != 1) {
            return false;
        }
        name.resize(name_size - 1);
        value.resize(value_size - 1);
        remarks.push_back({utf8_from_utf16(name), utf8_from_utf16(value)});
    }
    return true;
}

bool read_track(kovra_handle_t *handle, int32_t track, TrackMetadata &metadata,
                kovra_error_t **error) {
    for (int type = 0; type < KOVRA_NUMBER_OF_TEXT_TYPES; type++) {
        const auto size_of = [&](size_t *size, kovra_error_t **out) {
            return kovra_handle_get_track_text_size_wide(handle, track, type, size, out);
        };
        const auto get = [&](kovra_wide_char_t *text, size_t size, kovra_error_t **out) {
            return kovra_handle_get_track_text_wide(handle, track, type, text, size, out);
        };
        if (!read_wide(size_of, get, metadata.texts[static_cast<size_t>(type)], error)) {
            return false;
        }
    }
    const bool read_isrc = read_ascii(
        [&](size_t *size, kovra_error_t **out) {
            return kovra_handle_get_track_isrc_size(handle, track, size, out);
        },
        [&](char *text, size_t size, kovra_error_t **out) {
            return kovra_handle_get_track_isrc(handle, track, text, size, out);
        },
        metadata.isrc, error);
    if (!read_isrc) return false;

    uint32_t flags = 0;
    if (kovra_handle_get_track_flags(handle, track, &flags, error) != 1) return false;
    for (const FlagWord &each : flag_words) {
        if ((flags & each.flag) != 0) metadata.flags.emplace_back(each.word);
    }
    metadata.pre_emphasis = (flags & KOVRA_TRACK_FLAG_PRE) != 0;
    std::optional<std::string> others;
    const bool read_others = read_ascii(
        [&](size_t *size, kovra_error_t **out) {
            return kovra_handle_get_track_other_flags_size(handle, track, size, out);
        },
        [&](char *text, size_t size, kovra_error_t **out) {
            return kovra_handle_get_track_other_flags(handle, track, text, size, out);
        },
        others, error);
    if (!read_others) return false;
    for (size_t start = 0; others && start < others->size();) {
        const size_t end = std::min(others->find(' ', start), others->size());
        metadata.flags.push_back(others->substr(start, end - start));
        start = end + 1;
    }

    if (kovra_handle_get_track_gaps(handle, track, &metadata.pregap_sectors,
                                    &metadata.postgap_sectors, error) != 1) {
        return false;
    }
    int32_t number_of_indexes = 0;
    if (kovra_handle_get_number_of_indexes(handle, track, &number_of_indexes, error) != 1) {
        return false;
    }
    for (int32_t position = 0; position < number_of_indexes; position++) {
        int32_t number = 0;
        uint64_t sector = 0;
        if (kovra_handle_get_index(handle, track, position, &number, &sector, error) != 1) {
            return false;
        }
        metadata.indexes.push_back({number, sector});
    }
    return read_remarks(handle, track, metadata.remarks, error);
}

void write_text_or_null(JsonWriter &json, std::string_view name,
                        const std::optional<std::string> &text) {
    json.key(name);
    if (text) {
        json.string(*text);
    } else {
        json.null();
    }
}

void write_texts(JsonWriter &json, const Texts &texts) {
    for (size_t type = 0; type < texts.size(); type++)
        write_text_or_null(json, text_names[type], texts[type]);
}

void write_remarks(JsonWriter &json, const std::vector<Remark> &remarks) {
    json.key("remarks");
    json.begin_array();
    for (const Remark &remark : remarks) {
        json.begin_object();
        json.key("name");
        json.string(remark.name);
        json.key("value");
        json.string(remark.value);
        json.end_object();
    }
    json.end_array();
}

} // namespace

bool read_sheet_metadata(kovra_handle_t *handle, size_t number_of_tracks, SheetMetadata &metadata,
                         kovra_error_t **error) {
    metadata = SheetMetadata{};
    for (int type = 0; type < KOVRA_NUMBER_OF_TEXT_TYPES; type++) {
        const auto size_of = [&](size_t *size, kovra_error_t **out) {
            return kovra_handle_get_disc_text_size_wide(handle, type, size, out);
        };
        const auto get = [&](kovra_wide_char_t *text, size_t size, kovra_error_t **out) {
            return kovra_handle_get_disc_text_wide(handle, type, text, size, out);
        };
        if (!read_wide(size_of, get, metadata.texts[static_cast<size_t>(type)], error)) {
            return false;
        }
    }
    const bool read_catalog = read_ascii(
        [&](size_t *size, kovra_error_t **out) {
            return kovra_handle_get_catalog_size(handle, size, out);
        },
        [&](char *text, size_t size, kovra_error_t **out) {
            return kovra_handle_get_catalog(handle, text, size, out);
        },
        metadata.catalog, error);
    const bool read_cdtext_file =
        read_catalog && read_wide(
                            [&](size_t *size, kovra_error_t **out) {
                                return kovra_handle_get_cdtext_file_size_wide(handle, size, out);
                            },
                            [&](kovra_wide_char_t *text, size_t size, kovra_error_t **out) {
                                return kovra_handle_get_cdtext_file_wide(handle, text, size, out);
                            },
                            metadata.cdtext_file, error);
    if (!read_cdtext_file || !read_remarks(handle, KOVRA_DISC_REMARKS, metadata.remarks, error)) {
        return false;
    }
    metadata.tracks.resize(number_of_tracks);
    for (size_t track = 0; track < number_of_tracks; track++) {
        if (!read_track(handle, static_cast<int32_t>(track), metadata.tracks[track], error)) {
            return false;
        }
    }
    return true;
}

void write_disc_metadata(JsonWriter &json, const SheetMetadata &metadata) {
    write_texts(json, metadata.texts);
    write_text_or_null(json, "catalog", metadata.catalog);
    write_text_or_null(json, "cdtextfile", metadata.cdtext_file);
    write_remarks(json, metadata.remarks);
}

void write_track_metadata(JsonWriter &json, const TrackMetadata &metadata) {
    write_texts(json, metadata.texts);
    write_text_or_null(json, "isrc", metadata.isrc);
    json.key("flags");
    json.begin_array();
    for (const std::string &word : metadata.flags)
        json.string(word);
    json.end_array();
    json.key("sheet_pregap");
    json.number(metadata.pregap_sectors);
    json.key("sheet_postgap");
    json.number(metadata.postgap_sectors);
    json.key("indexes");
    json.begin_array();
    for (const IndexPosition &index : metadata.indexes) {
        json.begin_object();
        json.key("number");
        json.number(static_cast<int64_t>(index.number));
        json.key("sector");
        json.number(index.sector);
        json.end_object();
    }
    json.end_array();
    write_remarks(json, metadata.remarks);
}

std::string flags_text(const TrackMetadata &metadata) {
    std::string text;
    for (const std::string &word : metadata.flags) {
        if (!text.empty()) text += ' ';
        text += word == "PRE" ? "PRE (pre-emphasised)" : word;
    }
    return text;
}

} // namespace kovra_tool
