// SPDX-License-Identifier: MIT
// The cue sheet actions that keep the sheet's metadata beside its layout.
//
// CD-TEXT values, CATALOG and CDTEXTFILE before the first TRACK statement
// are the disc's; every statement after a TRACK describes that track. A
// remark's text is taken from the sheet as it stands, between the blanks
// after REM and its line end, without a trailing comment or blanks: the
// grammar skips such a remark token by token, so its tokens carry nothing.
#include "kovra/cue/cue_parser_metadata.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <span>
#include <string_view>

#include "kovra/cue/cue_parser_state.h"
#include "kovra/cue/cue_scanner.h"
#include "kovra/kovra_handle.h"
#include "kovra/kovra_handle_reading.h"
#include "kovra/kovra_sheet_metadata.h"

namespace {

constexpr char function[] = "cue_parser";

struct keyword_value {
    std::string_view keyword;
    int value;
};

constexpr std::array<keyword_value, KOVRA_NUMBER_OF_TEXT_TYPES> text_types = {{
    {"TITLE", KOVRA_TEXT_TITLE},
    {"PERFORMER", KOVRA_TEXT_PERFORMER},
    {"SONGWRITER", KOVRA_TEXT_SONGWRITER},
    {"COMPOSER", KOVRA_TEXT_COMPOSER},
    {"ARRANGER", KOVRA_TEXT_ARRANGER},
    {"MESSAGE", KOVRA_TEXT_MESSAGE},
    {"DISC_ID", KOVRA_TEXT_DISC_ID},
    {"GENRE", KOVRA_TEXT_GENRE},
    {"TOC_INFO1", KOVRA_TEXT_TOC_INFO1},
    {"TOC_INFO2", KOVRA_TEXT_TOC_INFO2},
    {"SIZE_INFO", KOVRA_TEXT_SIZE_INFO},
    {"UPC_EAN", KOVRA_TEXT_UPC_EAN},
}};

constexpr std::array<keyword_value, 4> track_flags = {{
    {"DCP", KOVRA_TRACK_FLAG_DCP},
    {"4CH", KOVRA_TRACK_FLAG_4CH},
    {"PRE", KOVRA_TRACK_FLAG_PRE},
    {"SCMS", KOVRA_TRACK_FLAG_SCMS},
}};

// The value of keyword in table, or -1.
int value_of_keyword(std::span<const keyword_value> table, std::string_view keyword) {
    for (const keyword_value &entry : table) {
        if (entry.keyword == keyword) return entry.value;
    }
    return -1;
}

std::string_view text_of(const cue_token_value *value) {
    if (value->data == nullptr) return {};
    return {value->data, value->length};
}

// The record that the statements of this parse fill, made at the first one;
// null when the parse keeps nothing.
int metadata_of(cue_parser_state *state, kovra_sheet_metadata **metadata) {
    *metadata = nullptr;
    if (state->placement != nullptr) return 1;
    kovra_handle *handle = state->handle;
    if (handle->sheet_metadata == nullptr &&
        kovra_sheet_metadata_initialize(&handle->sheet_metadata, state->error) != 1) {
        return tesk_error_raise(state->error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_INITIALIZE_FAILED,
                                "%s: unable to create sheet metadata.", function);
    }
    *metadata = handle->sheet_metadata;
    return 1;
}

// The latest track of the record, or null when there is none to fill.
int track_of(cue_parser_state *state, kovra_sheet_track **track) {
    kovra_sheet_metadata *metadata = nullptr;
    if (metadata_of(state, &metadata) != 1) return -1;
    *track = metadata == nullptr ? nullptr : kovra_sheet_metadata_latest_track(metadata);
    return 1;
}

// A keep that failed for want of memory; one that could not decode the
// value of its statement keeps nothing, says so in a warning of the open,
// and lets the parse go on.
int kept(cue_parser_state *state, int result, std::string_view statement = {}) {
    if (result == 0 && !statement.empty()) {
        char message[128];
        std::snprintf(message, sizeof(message),
                      "a %.*s value that is not text in the codepage of the cue sheet was left out",
                      static_cast<int>(statement.size()), statement.data());
        kovra_handle_warn(state->handle, message);
    }
    if (result != -1) return 1;
    return tesk_error_raise(state->error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_SET_FAILED,
                            "%s: unable to keep sheet metadata.", function);
}

int keep_string(cue_parser_state *state, kovra_sheet_string *target, const cue_token_value *value,
                std::string_view statement) {
    const std::string_view text = text_of(value);
    return kept(state, kovra_sheet_string_set(target, text.data(), text.size(), state->error),
                statement);
}

int keep_gap(cue_parser_state *state, const cue_token_value *length, bool postgap) {
    kovra_sheet_track *track = nullptr;
    if (track_of(state, &track) != 1) return -1;
    if (track == nullptr) return 1;
    uint64_t sectors = 0;
    if (cue_parser_state_read_position(state, length, &sectors) != 1) return -1;
    (postgap ? track->postgap_sectors : track->pregap_sectors) = sectors;
    return 1;
}

bool is_blank(char byte) {
    return byte == ' ' || byte == '\t' || byte == '\a' || byte == '\b' || byte == '\v' ||
           byte == '\f';
}

bool is_line_end(char byte) {
    return byte == '\n' || byte == '\r';
}

// The length of the token that the scanner would take at the start of text:
// the longer of a quoted string and a run of bytes other than blanks.
size_t token_length(std::string_view text) {
    size_t run = 0;
    while (run < text.size() && !is_blank(text[run]) && !is_line_end(text[run]))
        run++;
    const char quote = text[0];
    if (quote != '"' && quote != '\'') return run;
    for (size_t index = 1; index < text.size(); index++) {
        if (text[index] == '\\' && index + 1 < text.size() && text[index + 1] == quote) {
            index++;
        } else if (text[index] == quote) {
            return std::max(run, index + 1);
        }
    }
    return run;
}

// The text of a remark up to its line end, without the comment that ends it
// and without the blanks around it.
std::string_view remark_text(std::string_view text) {
    size_t end = 0;
    for (size_t index = 0; index < text.size();) {
        const size_t length = token_length(text.substr(index));
        if (is_blank(text[index])) {
            index++;
        } else if (is_line_end(text[index]) || (text[index] == '|' && length == 1) ||
                   text.substr(index, 2) == "; ") {
            break;
        } else {
            index += length;
            end = index;
        }
    }
    text = text.substr(0, end);
    while (!text.empty() && is_blank(text.front()))
        text.remove_prefix(1);
    return text;
}

// A remark's name: a capital letter, then capital letters, digits, '_' and '-'.
bool is_remark_name(std::string_view word) {
    if (word.empty() || word[0] < 'A' || word[0] > 'Z') return false;
    for (const char byte : word) {
        const bool allowed = (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
                             byte == '_' || byte == '-';
        if (!allowed) return false;
    }
    return true;
}

} // namespace

int cue_parser_state_keep_track(cue_parser_state *state) {
    kovra_sheet_metadata *metadata = nullptr;
    if (metadata_of(state, &metadata) != 1) return -1;
    if (metadata == nullptr) return 1;
    return kept(state, kovra_sheet_metadata_append_track(metadata, state->error));
}

int cue_parser_state_keep_index(cue_parser_state *state) {
    kovra_sheet_track *track = nullptr;
    if (track_of(state, &track) != 1) return -1;
    if (track == nullptr) return 1;
    return kept(state, kovra_sheet_track_append_index(track, state->current_index_number,
                                                      state->current_sector, state->error));
}

int cue_parser_state_keep_text(cue_parser_state *state, const cue_token_value *keyword,
                               const cue_token_value *text) {
    kovra_sheet_metadata *metadata = nullptr;
    if (metadata_of(state, &metadata) != 1) return -1;
    const int type = value_of_keyword(text_types, text_of(keyword));
    if (metadata == nullptr || type < 0) return 1;
    kovra_sheet_track *track = kovra_sheet_metadata_latest_track(metadata);
    kovra_sheet_string *texts = track != nullptr ? track->texts : metadata->texts;
    return keep_string(state, &texts[type], text, text_of(keyword));
}

int cue_parser_state_keep_catalog(cue_parser_state *state, const cue_token_value *number) {
    kovra_sheet_metadata *metadata = nullptr;
    if (metadata_of(state, &metadata) != 1) return -1;
    if (metadata == nullptr) return 1;
    return keep_string(state, &metadata->catalog, number, "CATALOG");
}

int cue_parser_state_keep_cdtext_file(cue_parser_state *state, const cue_token_value *name) {
    kovra_sheet_metadata *metadata = nullptr;
    if (metadata_of(state, &metadata) != 1) return -1;
    if (metadata == nullptr) return 1;
    return keep_string(state, &metadata->cdtext_file, name, "CDTEXTFILE");
}

int cue_parser_state_keep_flag(cue_parser_state *state, const cue_token_value *keyword) {
    kovra_sheet_track *track = nullptr;
    if (track_of(state, &track) != 1) return -1;
    if (track == nullptr) return 1;
    const std::string_view word = text_of(keyword);
    const int flag = value_of_keyword(track_flags, word);
    if (flag >= 0) {
        track->flags |= static_cast<uint32_t>(flag);
        return 1;
    }
    return kept(
        state,
        kovra_sheet_string_append_word(&track->other_flags, word.data(), word.size(), state->error),
        "FLAGS");
}

int cue_parser_state_keep_isrc(cue_parser_state *state, const cue_token_value *code) {
    kovra_sheet_track *track = nullptr;
    if (track_of(state, &track) != 1) return -1;
    if (track == nullptr) return 1;
    return keep_string(state, &track->isrc, code, "ISRC");
}

int cue_parser_state_keep_pregap(cue_parser_state *state, const cue_token_value *length) {
    return keep_gap(state, length, false);
}

int cue_parser_state_keep_postgap(cue_parser_state *state, const cue_token_value *length) {
    return keep_gap(state, length, true);
}

int cue_parser_state_keep_remark(cue_parser_state *state, const cue_token_value *remark) {
    kovra_sheet_metadata *metadata = nullptr;
    if (metadata_of(state, &metadata) != 1) return -1;
    if (metadata == nullptr || remark->data == nullptr) return 1;
    // The scanner's current text is the line end, or at the end of the text
    // the end marker at the first of the two zero bytes; the remark's text
    // also stops at the first line end between.
    const char *begin = remark->data + remark->length;
    const char *end = cue_scanner_get_text(state->scanner);
    if (end < begin) return 1;
    const std::string_view text = remark_text({begin, static_cast<size_t>(end - begin)});

    std::string_view name = text.substr(0, text.empty() ? 0 : token_length(text));
    std::string_view value = text;
    if (is_remark_name(name)) {
        value = remark_text(text.substr(name.size()));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
    } else {
        name = {};
    }
    kovra_sheet_track *track = kovra_sheet_metadata_latest_track(metadata);
    return kept(state,
                kovra_sheet_remarks_append(track != nullptr ? &track->remarks : &metadata->remarks,
                                           name.data(), name.size(), value.data(), value.size(),
                                           state->error),
                "REM");
}
