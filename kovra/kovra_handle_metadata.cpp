// SPDX-License-Identifier: MIT
// The getters of the sheet metadata (<kovra/metadata.h>): each finds its
// value in the handle's sheet metadata record and gives it narrow, through
// the library-wide codepage at the time of the call, or wide as it is kept.
#include <kovra/metadata.h>

#include <algorithm>
#include <type_traits>

#include "glent/glent_codepage.h"
#include "kovra/kovra_handle.h"
#include "kovra/kovra_handle_checks.h"
#include "kovra/kovra_sheet_metadata.h"
#include "yarrel/yarrel_narrow_string.h"

namespace {

using remark_list = kovra_sheet_list<kovra_sheet_remark>;

int check_handle(const kovra_handle *handle, const char *function, tesk_error **error) {
    if (handle == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid handle.", function);
    }
    return 1;
}

int check_pointer(const void *pointer, const char *message, const char *function,
                  tesk_error **error) {
    if (pointer == nullptr) return tesk_error_invalid_argument(error, message, function);
    return 1;
}

// The sheet's record of a track of the layout; null when the sheet says
// nothing about it (a track that the caller appended).
int fetch_track(kovra_handle *handle, int32_t track_index, const kovra_sheet_track **track,
                const char *function, tesk_error **error) {
    kovra_track_value *layout_track = nullptr;
    if (kovra_handle_fetch_track(handle, track_index, &layout_track, function, error) != 1) {
        return -1;
    }
    *track = kovra_sheet_metadata_track(handle->sheet_metadata, track_index);
    return 1;
}

int check_text_type(int text_type, const char *function, tesk_error **error) {
    if (text_type < 0 || text_type >= KOVRA_NUMBER_OF_TEXT_TYPES) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_UNSUPPORTED_VALUE, "%s: unsupported text type.",
                                function);
    }
    return 1;
}

// The remarks of a track, or of the disc for KOVRA_DISC_REMARKS; null when
// the sheet has none.
int fetch_remarks(kovra_handle *handle, int32_t track_index, const remark_list **remarks,
                  const char *function, tesk_error **error) {
    *remarks = nullptr;
    if (track_index == KOVRA_DISC_REMARKS) {
        if (handle->sheet_metadata != nullptr) *remarks = &handle->sheet_metadata->remarks;
        return 1;
    }
    const kovra_sheet_track *track = nullptr;
    if (fetch_track(handle, track_index, &track, function, error) != 1) return -1;
    if (track != nullptr) *remarks = &track->remarks;
    return 1;
}

int fetch_remark(kovra_handle *handle, int32_t track_index, int32_t remark_index,
                 const kovra_sheet_remark **remark, const char *function, tesk_error **error) {
    const remark_list *remarks = nullptr;
    if (fetch_remarks(handle, track_index, &remarks, function, error) != 1) return -1;
    if (remark_index < 0 || remarks == nullptr ||
        static_cast<size_t>(remark_index) >= remarks->count) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_VALUE_OUT_OF_BOUNDS,
                                "%s: invalid remark index value out of bounds.", function);
    }
    *remark = &remarks->entries[remark_index];
    return 1;
}

// The size of a kept string, narrow in the current codepage or wide.
template <typename Char>
int string_size(const kovra_sheet_string &string, int32_t codepage, size_t *size,
                const char *function, tesk_error **error) {
    if constexpr (std::is_same_v<Char, kovra_wide_char_t>) {
        *size = string.size;
    } else if (yarrel_narrow_string_size_from_utf16(codepage, string.text, string.size, size,
                                                    error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_CONVERSION, TESK_CONVERSION_ERROR_GENERIC,
                                "%s: unable to determine text size.", function);
    }
    return 1;
}

template <typename Char>
int string_copy(const kovra_sheet_string &string, int32_t codepage, Char *text, size_t text_size,
                const char *function, tesk_error **error) {
    size_t size = 0;
    if (string_size<Char>(string, codepage, &size, function, error) != 1) return -1;
    if (text_size < size) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_VALUE_TOO_SMALL, "%s: text too small.",
                                function);
    }
    if constexpr (std::is_same_v<Char, kovra_wide_char_t>) {
        std::copy_n(string.text, string.size, text);
    } else if (yarrel_narrow_string_copy_from_utf16(codepage, reinterpret_cast<uint8_t *>(text),
                                                    size, string.text, string.size, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_CONVERSION, TESK_CONVERSION_ERROR_GENERIC,
                                "%s: unable to set text.", function);
    }
    return 1;
}

int current_codepage(int32_t *codepage, const char *function, tesk_error **error) {
    if (glent_codepage_get(codepage, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                "%s: unable to retrieve codepage.", function);
    }
    return 1;
}

// A getter of one string: locate(handle, &string, function, error) checks
// the getter's own arguments and finds the string, null when the sheet does
// not give it.
template <typename Char, typename Locate>
int get_string_size(kovra_handle *handle, Locate locate, size_t *size, const char *function,
                    tesk_error **error) {
    if (check_handle(handle, function, error) != 1) return -1;
    const kovra_sheet_string *string = nullptr;
    if (locate(handle, &string, function, error) != 1) return -1;
    if (check_pointer(size, "%s: invalid size.", function, error) != 1) return -1;
    if (string == nullptr || string->text == nullptr) return 0;
    int32_t codepage = 0;
    if (current_codepage(&codepage, function, error) != 1) return -1;
    return string_size<Char>(*string, codepage, size, function, error);
}

template <typename Char, typename Locate>
int get_string(kovra_handle *handle, Locate locate, Char *text, size_t text_size,
               const char *function, tesk_error **error) {
    if (check_handle(handle, function, error) != 1) return -1;
    const kovra_sheet_string *string = nullptr;
    if (locate(handle, &string, function, error) != 1) return -1;
    if (check_pointer(text, "%s: invalid text.", function, error) != 1) return -1;
    if (string == nullptr || string->text == nullptr) return 0;
    int32_t codepage = 0;
    if (current_codepage(&codepage, function, error) != 1) return -1;
    return string_copy(*string, codepage, text, text_size, function, error);
}

// The locators of the string getters.
auto disc_text(int text_type) {
    return [text_type](kovra_handle *handle, const kovra_sheet_string **string,
                       const char *function, tesk_error **error) {
        if (check_text_type(text_type, function, error) != 1) return -1;
        if (handle->sheet_metadata != nullptr) *string = &handle->sheet_metadata->texts[text_type];
        return 1;
    };
}

auto track_text(int32_t track_index, int text_type) {
    return [track_index, text_type](kovra_handle *handle, const kovra_sheet_string **string,
                                    const char *function, tesk_error **error) {
        const kovra_sheet_track *track = nullptr;
        if (fetch_track(handle, track_index, &track, function, error) != 1) return -1;
        if (check_text_type(text_type, function, error) != 1) return -1;
        if (track != nullptr) *string = &track->texts[text_type];
        return 1;
    };
}

// A string of the disc's record, chosen by its member.
auto disc_string(kovra_sheet_string kovra_sheet_metadata::*member) {
    return [member](kovra_handle *handle, const kovra_sheet_string **string, const char *,
                    tesk_error **) {
        if (handle->sheet_metadata != nullptr) *string = &(handle->sheet_metadata->*member);
        return 1;
    };
}

auto track_string(int32_t track_index, kovra_sheet_string kovra_sheet_track::*member) {
    return [track_index, member](kovra_handle *handle, const kovra_sheet_string **string,
                                 const char *function, tesk_error **error) {
        const kovra_sheet_track *track = nullptr;
        if (fetch_track(handle, track_index, &track, function, error) != 1) return -1;
        if (track != nullptr) *string = &(track->*member);
        return 1;
    };
}

template <typename Char>
int get_remark_size(kovra_handle *handle, int32_t track_index, int32_t remark_index,
                    size_t *name_size, size_t *value_size, const char *function,
                    tesk_error **error) {
    if (check_handle(handle, function, error) != 1) return -1;
    const kovra_sheet_remark *remark = nullptr;
    if (fetch_remark(handle, track_index, remark_index, &remark, function, error) != 1) return -1;
    if (check_pointer(name_size, "%s: invalid name size.", function, error) != 1) return -1;
    if (check_pointer(value_size, "%s: invalid value size.", function, error) != 1) return -1;
    int32_t codepage = 0;
    if (current_codepage(&codepage, function, error) != 1) return -1;
    if (string_size<Char>(remark->name, codepage, name_size, function, error) != 1) return -1;
    return string_size<Char>(remark->value, codepage, value_size, function, error);
}

template <typename Char>
int get_remark(kovra_handle *handle, int32_t track_index, int32_t remark_index, Char *name,
               size_t name_size, Char *value, size_t value_size, const char *function,
               tesk_error **error) {
    if (check_handle(handle, function, error) != 1) return -1;
    const kovra_sheet_remark *remark = nullptr;
    if (fetch_remark(handle, track_index, remark_index, &remark, function, error) != 1) return -1;
    if (check_pointer(name, "%s: invalid name.", function, error) != 1) return -1;
    if (check_pointer(value, "%s: invalid value.", function, error) != 1) return -1;
    int32_t codepage = 0;
    if (current_codepage(&codepage, function, error) != 1) return -1;
    if (string_copy(remark->name, codepage, name, name_size, function, error) != 1) return -1;
    return string_copy(remark->value, codepage, value, value_size, function, error);
}

// The sheet's record of a track for the getters of its numbers.
int fetch_track_values(kovra_handle *handle, int32_t track_index, const kovra_sheet_track **track,
                       const char *function, tesk_error **error) {
    if (check_handle(handle, function, error) != 1) return -1;
    return fetch_track(handle, track_index, track, function, error);
}

} // namespace

int kovra_handle_get_disc_text_size(kovra_handle_t *handle, int text_type, size_t *text_size,
                                    kovra_error_t **error) {
    static constexpr char function[] = "kovra_handle_get_disc_text_size";
    return get_string_size<char>(handle, disc_text(text_type), text_size, function,
                                 tesk_error_unwrap(error));
}

int kovra_handle_get_disc_text(kovra_handle_t *handle, int text_type, char *text, size_t text_size,
                               kovra_error_t **error) {
    static constexpr char function[] = "kovra_handle_get_disc_text";
    return get_string(handle, disc_text(text_type), text, text_size, function,
                      tesk_error_unwrap(error));
}

int kovra_handle_get_disc_text_size_wide(kovra_handle_t *handle, int text_type, size_t *text_size,
                                         kovra_error_t **error) {
    static constexpr char function[] = "kovra_handle_get_disc_text_size_wide";
    return get_string_size<kovra_wide_char_t>(handle, disc_text(text_type), text_size, function,
                                              tesk_error_unwrap(error));
}

int kovra_handle_get_disc_text_wide(kovra_handle_t *handle, int text_type, kovra_wide_char_t *text,
                                    size_t text_size, kovra_error_t **error) {
    static constexpr char function[] = "kovra_handle_get_disc_text_wide";
    return get_string(handle, disc_text(text_type), text, text_size, function,
                      tesk_error_unwrap(error));
}

int kovra_handle_get_track_text_size(kovra_handle_t *handle, int32_t track_index, int text_type,
                                     size_t *text_size, kovra_error_t **error) {
    static constexpr char function[] = "kovra_handle_get_track_text_size";
    return get_string_size<char>(handle, track_text(track_index, text_type), text_size, function,
                                 tesk_error_unwrap(error));
}

int kovra_handle_get_track_text(kovra_handle_t *handle, int32_t track_index, int text_type,
                                char *text, size_t text_size, kovra_error_t **error) {
    static constexpr char function[] = "kovra_handle_get_track_text";
    return get_string(handle, track_text(track_index, text_type), text, text_size, function,
                      tesk_error_unwrap(error));
}

int kovra_handle_get_track_text_size_wide(kovra_handle_t *handle, int32_t track_index,
                                          int text_type, size_t *text_size, kovra_error_t **error) {
    static constexpr char function[] = "kovra_handle_get_track_text_size_wide";
    return get_string_size<kovra_wide_char_t>(handle, track_text(track_index, text_type), text_size,
                                              function, tesk_error_unwrap(error));
}

int kovra_handle_get_track_text_wide(kovra_handle_t *handle, int32_t track_index, int text_type,
                                     kovra_wide_char_t *text, size_t text_size,
                                     kovra_error_t **error) {
    static constexpr char function[] = "kovra_handle_get_track_text_wide";
    return get_string(handle, track_text(track_index, text_type), text, text_size, function,
                      tesk_error_unwrap(error));
}

int kovra_handle_get_catalog_size(kovra_handle_t *handle, size_t *catalog_size,
                                  kovra_error_t **error) {
    static constexpr char function[] = "kovra_handle_get_catalog_size";
    return get_string_size<char>(handle, disc_string(&kovra_sheet_metadata::catalog), catalog_size,
                                 function, tesk_error_unwrap(error));
}

int kovra_handle_get_catalog(kovra_handle_t *handle, char *catalog, size_t catalog_size,
                             kovra_error_t **error) {
    static constexpr char function[] = "kovra_handle_get_catalog";
    return get_string(handle, disc_string(&kovra_sheet_metadata::catalog), catalog, catalog_size,
                      function, tesk_error_unwrap(error));
}

int kovra_handle_get_cdtext_file_size(kovra_handle_t *handle, size_t *name_size,
                                      kovra_error_t **error) {
    static constexpr char function[] = "kovra_handle_get_cdtext_file_size";
    return get_string_size<char>(handle, disc_string(&kovra_sheet_metadata::cdtext_file), name_size,
                                 function, tesk_error_unwrap(error));
}

int kovra_handle_get_cdtext_file(kovra_handle_t *handle, char *name, size_t name_size,
                                 kovra_error_t **error) {
    static constexpr char function[] = "kovra_handle_get_cdtext_file";
    return get_string(handle, disc_string(&kovra_sheet_metadata::cdtext_file), name, name_size,
                      function, tesk_error_unwrap(error));
}

int kovra_handle_get_cdtext_file_size_wide(kovra_handle_t *handle, size_t *name_size,
                                           kovra_error_t **error) {
    static constexpr char function[] = "kovra_handle_get_cdtext_file_size_wide";
    return get_string_size<kovra_wide_char_t>(handle,
                                              disc_string(&kovra_sheet_metadata::cdtext_file),
                                              name_size, function, tesk_error_unwrap(error));
}

int kovra_handle_get_cdtext_file_wide(kovra_handle_t *handle, kovra_wide_char_t *name,
                                      size_t name_size, kovra_error_t **error) {
    static constexpr char function[] = "kovra_handle_get_cdtext_file_wide";
    return get_string(handle, disc_string(&kovra_sheet_metadata::cdtext_file), name, name_size,
                      function, tesk_error_unwrap(error));
}

int kovra_handle_get_track_isrc_size(kovra_handle_t *handle, int32_t track_index, size_t *isrc_size,
                                     kovra_error_t **error) {
    static constexpr char function[] = "kovra_handle_get_track_isrc_size";
    return get_string_size<char>(handle, track_string(track_index, &kovra_sheet_track::isrc),
                                 isrc_size, function, tesk_error_unwrap(error));
}

int kovra_handle_get_track_isrc(kovra_handle_t *handle, int32_t track_index, char *isrc,
                                size_t isrc_size, kovra_error_t **error) {
    static constexpr char function[] = "kovra_handle_get_track_isrc";
    return get_string(handle, track_string(track_index, &kovra_sheet_track::isrc), isrc, isrc_size,
                      function, tesk_error_unwrap(error));
}

int kovra_handle_get_track_flags(kovra_handle_t *handle, int32_t track_index, uint32_t *flags,
                                 kovra_error_t **error_out) {
    static constexpr char function[] = "kovra_handle_get_track_flags";
    tesk_error **error = tesk_error_unwrap(error_out);
    const kovra_sheet_track *track = nullptr;
    if (fetch_track_values(handle, track_index, &track, function, error) != 1) return -1;
    if (check_pointer(flags, "%s: invalid flags.", function, error) != 1) return -1;
    *flags = track != nullptr ? track->flags : 0;
    return 1;
}

int kovra_handle_get_track_other_flags_size(kovra_handle_t *handle, int32_t track_index,
                                            size_t *flags_size, kovra_error_t **error) {
    static constexpr char function[] = "kovra_handle_get_track_other_flags_size";
    return get_string_size<char>(handle, track_string(track_index, &kovra_sheet_track::other_flags),
                                 flags_size, function, tesk_error_unwrap(error));
}

int kovra_handle_get_track_other_flags(kovra_handle_t *handle, int32_t track_index, char *flags,
                                       size_t flags_size, kovra_error_t **error) {
    static constexpr char function[] = "kovra_handle_get_track_other_flags";
    return get_string(handle, track_string(track_index, &kovra_sheet_track::other_flags), flags,
                      flags_size, function, tesk_error_unwrap(error));
}

int kovra_handle_get_track_gaps(kovra_handle_t *handle, int32_t track_index,
                                uint64_t *pregap_sectors, uint64_t *postgap_sectors,
                                kovra_error_t **error_out) {
    static constexpr char function[] = "kovra_handle_get_track_gaps";
    tesk_error **error = tesk_error_unwrap(error_out);
    const kovra_sheet_track *track = nullptr;
    if (fetch_track_values(handle, track_index, &track, function, error) != 1) return -1;
    if (check_pointer(pregap_sectors, "%s: invalid pregap sectors.", function, error) != 1 ||
        check_pointer(postgap_sectors, "%s: invalid postgap sectors.", function, error) != 1) {
        return -1;
    }
    *pregap_sectors = track != nullptr ? track->pregap_sectors : 0;
    *postgap_sectors = track != nullptr ? track->postgap_sectors : 0;
    return 1;
}

int kovra_handle_get_number_of_indexes(kovra_handle_t *handle, int32_t track_index,
                                       int32_t *number_of_indexes, kovra_error_t **error_out) {
    static constexpr char function[] = "kovra_handle_get_number_of_indexes";
    tesk_error **error = tesk_error_unwrap(error_out);
    const kovra_sheet_track *track = nullptr;
    if (fetch_track_values(handle, track_index, &track, function, error) != 1) return -1;
    if (check_pointer(number_of_indexes, "%s: invalid number of indexes.", function, error) != 1) {
        return -1;
    }
    // An index number runs to 99 and repeats only when the sheet restarts at
    // INDEX 00, so the count of one track stays far from the limit of int32.
    *number_of_indexes = track != nullptr ? static_cast<int32_t>(track->indexes.count) : 0;
    return 1;
}

int kovra_handle_get_index(kovra_handle_t *handle, int32_t track_index, int32_t index_position,
                           int32_t *index_number, uint64_t *sector, kovra_error_t **error_out) {
    static constexpr char function[] = "kovra_handle_get_index";
    tesk_error **error = tesk_error_unwrap(error_out);
    const kovra_sheet_track *track = nullptr;
    if (fetch_track_values(handle, track_index, &track, function, error) != 1) return -1;
    if (index_position < 0 || track == nullptr ||
        static_cast<size_t>(index_position) >= track->indexes.count) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_VALUE_OUT_OF_BOUNDS,
                                "%s: invalid index position value out of bounds.", function);
    }
    if (check_pointer(index_number, "%s: invalid index number.", function, error) != 1 ||
        check_pointer(sector, "%s: invalid sector.", function, error) != 1) {
        return -1;
    }
    const kovra_sheet_index &index = track->indexes.entries[index_position];
    *index_number = index.number;
    *sector = index.sector;
    return 1;
}

int kovra_handle_get_number_of_remarks(kovra_handle_t *handle, int32_t track_index,
                                       int32_t *number_of_remarks, kovra_error_t **error_out) {
    static constexpr char function[] = "kovra_handle_get_number_of_remarks";
    tesk_error **error = tesk_error_unwrap(error_out);
    if (check_handle(handle, function, error) != 1) return -1;
    const remark_list *remarks = nullptr;
    if (fetch_remarks(handle, track_index, &remarks, function, error) != 1) return -1;
    if (check_pointer(number_of_remarks, "%s: invalid number of remarks.", function, error) != 1) {
        return -1;
    }
    // A sheet read whole into memory holds fewer remarks than int32 counts:
    // each takes at least five bytes.
    *number_of_remarks = remarks != nullptr ? static_cast<int32_t>(remarks->count) : 0;
    return 1;
}

int kovra_handle_get_remark_size(kovra_handle_t *handle, int32_t track_index, int32_t remark_index,
                                 size_t *name_size, size_t *value_size, kovra_error_t **error) {
    static constexpr char function[] = "kovra_handle_get_remark_size";
    return get_remark_size<char>(handle, track_index, remark_index, name_size, value_size, function,
                                 tesk_error_unwrap(error));
}

int kovra_handle_get_remark(kovra_handle_t *handle, int32_t track_index, int32_t remark_index,
                            char *name, size_t name_size, char *value, size_t value_size,
                            kovra_error_t **error) {
    static constexpr char function[] = "kovra_handle_get_remark";
    return get_remark(handle, track_index, remark_index, name, name_size, value, value_size,
                      function, tesk_error_unwrap(error));
}

int kovra_handle_get_remark_size_wide(kovra_handle_t *handle, int32_t track_index,
                                      int32_t remark_index, size_t *name_size, size_t *value_size,
                                      kovra_error_t **error) {
    static constexpr char function[] = "kovra_handle_get_remark_size_wide";
    return get_remark_size<kovra_wide_char_t>(handle, track_index, remark_index, name_size,
                                              value_size, function, tesk_error_unwrap(error));
}

int kovra_handle_get_remark_wide(kovra_handle_t *handle, int32_t track_index, int32_t remark_index,
                                 kovra_wide_char_t *name, size_t name_size,
                                 kovra_wide_char_t *value, size_t value_size,
                                 kovra_error_t **error) {
    static constexpr char function[] = "kovra_handle_get_remark_wide";
    return get_remark(handle, track_index, remark_index, name, name_size, value, value_size,
                      function, tesk_error_unwrap(error));
}
