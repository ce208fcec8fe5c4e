// SPDX-License-Identifier: MIT
// The sheet metadata record, its tracks, strings and lists.
#include "kovra/kovra_sheet_metadata.h"

#include <algorithm>

#include "glent/glent_codepage.h"
#include "tesk/tesk_memory.h"
#include "yarrel/yarrel_narrow_string.h"

namespace {

constexpr char function[] = "kovra_sheet_metadata";

void free_string(kovra_sheet_string *string) {
    tesk_memory_free(string->text);
    *string = kovra_sheet_string{};
}

void free_remarks(kovra_sheet_list<kovra_sheet_remark> *remarks) {
    for (size_t index = 0; index < remarks->count; index++) {
        free_string(&remarks->entries[index].name);
        free_string(&remarks->entries[index].value);
    }
    tesk_memory_free(remarks->entries);
    *remarks = {};
}

void free_track(kovra_sheet_track *track) {
    for (kovra_sheet_string &text : track->texts)
        free_string(&text);
    free_string(&track->isrc);
    free_string(&track->other_flags);
    tesk_memory_free(track->indexes.entries);
    free_remarks(&track->remarks);
}

int raise_memory(tesk_error **error, const char *message) {
    return tesk_error_raise(error, TESK_ERROR_DOMAIN_MEMORY, TESK_MEMORY_ERROR_INSUFFICIENT,
                            message, function);
}

// Makes room for one more entry, at the end of the list.
template <typename Entry>
int reserve_entry(kovra_sheet_list<Entry> *list, tesk_error **error) {
    if (list->count < list->capacity) return 1;
    const size_t capacity = std::max<size_t>(4, list->capacity * 2);
    Entry *entries = tesk_memory_reallocate_array(list->entries, capacity);
    if (entries == nullptr) return raise_memory(error, "%s: unable to resize list.");
    list->entries = entries;
    list->capacity = capacity;
    return 1;
}

// Decodes length bytes of text into a new terminated UTF-16 string. Returns
// 1, 0 when the codepage cannot decode them, -1 when memory runs out.
int decode(const char *text, size_t length, kovra_sheet_string *decoded, tesk_error **error) {
    static constexpr yarrel_narrow_conversion_messages messages = {
        "%s: unable to determine text size.", "%s: unable to create text.",
        "%s: unable to set text."};
    int32_t codepage = 0;
    if (glent_codepage_get(&codepage, error) != 1) return -1;
    tesk_error *conversion_error = nullptr;
    kovra_wide_char_t *converted = nullptr;
    size_t converted_size = 0;
    const int result = yarrel_utf16_string_create_from_narrow(
        function, messages, codepage, reinterpret_cast<const uint8_t *>(text), length, &converted,
        &converted_size, &conversion_error);
    if (result == 1) {
        *decoded = kovra_sheet_string{converted, converted_size};
        return 1;
    }
    // Without an error object the failure was one of memory, too.
    const bool undecodable =
        conversion_error != nullptr && conversion_error->domain != TESK_ERROR_DOMAIN_MEMORY;
    tesk_error_free(&conversion_error);
    if (undecodable) return 0;
    return raise_memory(error, "%s: unable to create text.");
}

} // namespace

int kovra_sheet_metadata_initialize(kovra_sheet_metadata **metadata, tesk_error **error) {
    if (metadata == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid metadata.", function);
    }
    if (*metadata != nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_VALUE_ALREADY_SET,
                                "%s: invalid metadata value already set.", function);
    }
    *metadata = tesk_memory_new<kovra_sheet_metadata>();
    if (*metadata == nullptr) return raise_memory(error, "%s: unable to create metadata.");
    return 1;
}

int kovra_sheet_metadata_free(kovra_sheet_metadata **metadata, tesk_error **error) {
    if (metadata == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid metadata.", function);
    }
    kovra_sheet_metadata *record = *metadata;
    if (record == nullptr) return 1;
    for (kovra_sheet_string &text : record->texts)
        free_string(&text);
    free_string(&record->catalog);
    free_string(&record->cdtext_file);
    free_remarks(&record->remarks);
    for (size_t index = 0; index < record->tracks.count; index++)
        free_track(&record->tracks.entries[index]);
    tesk_memory_free(record->tracks.entries);
    tesk_memory_delete(record);
    *metadata = nullptr;
    return 1;
}

int kovra_sheet_metadata_append_track(kovra_sheet_metadata *metadata, tesk_error **error) {
    if (reserve_entry(&metadata->tracks, error) != 1) return -1;
    metadata->tracks.entries[metadata->tracks.count++] = kovra_sheet_track{};
    return 1;
}

kovra_sheet_track *kovra_sheet_metadata_latest_track(kovra_sheet_metadata *metadata) {
    if (metadata->tracks.count == 0) return nullptr;
    return &metadata->tracks.entries[metadata->tracks.count - 1];
}

const kovra_sheet_track *kovra_sheet_metadata_track(const kovra_sheet_metadata *metadata,
                                                    int32_t index) {
    if (metadata == nullptr || index < 0 || static_cast<size_t>(index) >= metadata->tracks.count) {
        return nullptr;
    }
    return &metadata->tracks.entries[index];
}

int kovra_sheet_string_set(kovra_sheet_string *target, const char *text, size_t length,
                           tesk_error **error) {
    kovra_sheet_string decoded{};
    const int result = decode(text, length, &decoded, error);
    if (result != 1) return result;
    free_string(target);
    *target = decoded;
    return 1;
}

int kovra_sheet_string_append_word(kovra_sheet_string *target, const char *word, size_t length,
                                   tesk_error **error) {
    kovra_sheet_string decoded{};
    const int result = decode(word, length, &decoded, error);
    if (result != 1 || target->text == nullptr) {
        if (result == 1) *target = decoded;
        return result;
    }
    tesk_buffer<kovra_wide_char_t> owned_word(decoded.text);
    // Both sizes count a terminator: one of them becomes the blank.
    const size_t size = target->size + decoded.size;
    kovra_wide_char_t *joined = tesk_memory_reallocate_array(target->text, size);
    if (joined == nullptr) return raise_memory(error, "%s: unable to resize text.");
    joined[target->size - 1] = static_cast<kovra_wide_char_t>(' ');
    std::copy_n(decoded.text, decoded.size, joined + target->size);
    *target = kovra_sheet_string{joined, size};
    return 1;
}

int kovra_sheet_track_append_index(kovra_sheet_track *track, int32_t number, uint64_t sector,
                                   tesk_error **error) {
    if (reserve_entry(&track->indexes, error) != 1) return -1;
    track->indexes.entries[track->indexes.count++] = kovra_sheet_index{number, sector};
    return 1;
}

int kovra_sheet_remarks_append(kovra_sheet_list<kovra_sheet_remark> *remarks, const char *name,
                               size_t name_length, const char *value, size_t value_length,
                               tesk_error **error) {
    kovra_sheet_string decoded_name{};
    int result = decode(name, name_length, &decoded_name, error);
    if (result != 1) return result;
    tesk_buffer<kovra_wide_char_t> owned_name(decoded_name.text);
    kovra_sheet_string decoded_value{};
    result = decode(value, value_length, &decoded_value, error);
    if (result != 1) return result;
    tesk_buffer<kovra_wide_char_t> owned_value(decoded_value.text);
    if (reserve_entry(remarks, error) != 1) return -1;
    owned_name.release();
    owned_value.release();
    remarks->entries[remarks->count++] = kovra_sheet_remark{decoded_name, decoded_value};
    return 1;
}
