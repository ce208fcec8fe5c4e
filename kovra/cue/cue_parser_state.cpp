// SPDX-License-Identifier: MIT
// The cue sheet actions: FILE appends a data file descriptor; TRACK, the
// session and lead-out remarks and INDEX record numbers and positions, and an
// INDEX 01 appends the session, lead-out and track that it completes. The
// track before the current one is appended only once the current one's INDEX
// 01 gives its end, so the last ones stay pending until the parse ends.
//
// Positions are absolute disc sectors counted from the start of the first data
// file. A data file named by a later FILE statement is taken to begin at the
// first index, 00 or 01, of the next track appended after it; the track before
// ends there, and the new track's pregap is stored in the new file. A track's
// pregap, from its INDEX 00 to its INDEX 01, stays counted in the area before
// the track but is read as the track's own.
//
// Parsed again with a placement of the data files, each FILE statement's
// positions count from the start of its own data file instead, and a data file
// begins where the placement puts it. A position outside its data file, or one
// before the start it is measured from, then ends the parse as a misfit, with
// no error: that reading does not fit the data files.
#include "kovra/cue/cue_parser_state.h"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

#include <kovra.h>

#include "kovra/kovra_handle.h"

namespace {

// Every message of the cue sheet reader carries this name.
constexpr char function[] = "cue_parser";

struct keyword_type {
    std::string_view keyword;
    uint8_t type;
};

constexpr std::array<keyword_type, 10> track_types = {{
    {"AUDIO", KOVRA_TRACK_TYPE_AUDIO},
    {"CDG", KOVRA_TRACK_TYPE_CDG},
    {"MODE1/2048", KOVRA_TRACK_TYPE_MODE1_2048},
    {"MODE1/2352", KOVRA_TRACK_TYPE_MODE1_2352},
    {"MODE2/2048", KOVRA_TRACK_TYPE_MODE2_2048},
    {"MODE2/2324", KOVRA_TRACK_TYPE_MODE2_2324},
    {"MODE2/2336", KOVRA_TRACK_TYPE_MODE2_2336},
    {"MODE2/2352", KOVRA_TRACK_TYPE_MODE2_2352},
    {"CDI/2336", KOVRA_TRACK_TYPE_CDI_2336},
    {"CDI/2352", KOVRA_TRACK_TYPE_CDI_2352},
}};

constexpr std::array<keyword_type, 5> file_types = {{
    {"BINARY", KOVRA_FILE_TYPE_BINARY},
    {"MOTOROLA", KOVRA_FILE_TYPE_MOTOROLA},
    {"AIFF", KOVRA_FILE_TYPE_AIFF},
    {"WAVE", KOVRA_FILE_TYPE_WAVE},
    {"MP3", KOVRA_FILE_TYPE_MP3},
}};

// The type of a whole keyword; 0 (undefined) for one that the table lacks.
uint8_t type_of_keyword(std::span<const keyword_type> table, const cue_token_value &value) {
    const std::string_view keyword(value.data, value.length);
    for (const keyword_type &entry : table) {
        if (entry.keyword == keyword) return entry.type;
    }
    return 0;
}

bool is_digit(char byte) {
    return byte >= '0' && byte <= '9';
}

int32_t digit_value(char byte) {
    return byte - '0';
}

// The outcome of reading a value: a missing one and a malformed one are
// reported differently.
enum class value_result { valid, missing, unsupported };

// A number of one or two decimal digits.
value_result read_number(const cue_token_value *value, int32_t *number) {
    if (value->data == nullptr || value->length == 0) return value_result::missing;
    if (!is_digit(value->data[0])) return value_result::unsupported;
    if (value->length == 1) {
        *number = digit_value(value->data[0]);
        return value_result::valid;
    }
    if (!is_digit(value->data[1])) return value_result::unsupported;
    *number = digit_value(value->data[0]) * 10 + digit_value(value->data[1]);
    return value_result::valid;
}

// A position mm:ss:ff as the sector (mm * 60 + ss) * 75 + ff. Seconds and
// frames are taken as they stand, without a range check.
value_result read_msf(const cue_token_value *value, uint64_t *sector) {
    if (value->data == nullptr || value->length != 8) return value_result::missing;
    const char *text = value->data;
    static constexpr std::array<size_t, 6> digit_indexes = {0, 1, 3, 4, 6, 7};
    for (const size_t index : digit_indexes) {
        if (!is_digit(text[index])) return value_result::unsupported;
    }
    if (text[2] != ':' || text[5] != ':') return value_result::unsupported;

    const auto pair = [text](size_t index) {
        return static_cast<uint64_t>(digit_value(text[index]) * 10 + digit_value(text[index + 1]));
    };
    *sector = (pair(0) * 60 + pair(3)) * 75 + pair(6);
    return value_result::valid;
}

// Reads a number token, reporting a missing value with invalid_message and a
// malformed one with unsupported_message.
int read_number_value(cue_parser_state *state, const cue_token_value *value, int32_t *number,
                      const char *invalid_message, const char *unsupported_message) {
    switch (read_number(value, number)) {
    case value_result::valid:
        return 1;
    case value_result::missing:
        return tesk_error_raise(state->error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_INVALID_VALUE, invalid_message, function);
    case value_result::unsupported:
        break;
    }
    return tesk_error_raise(state->error, TESK_ERROR_DOMAIN_ARGUMENTS,
                            TESK_ARGUMENT_ERROR_UNSUPPORTED_VALUE, unsupported_message, function);
}

int read_position_value(cue_parser_state *state, const cue_token_value *value, uint64_t *sector) {
    switch (read_msf(value, sector)) {
    case value_result::valid:
        return 1;
    case value_result::missing:
        return tesk_error_raise(state->error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_INVALID_VALUE, "%s: invalid index MSF.",
                                function);
    case value_result::unsupported:
        break;
    }
    return tesk_error_raise(state->error, TESK_ERROR_DOMAIN_ARGUMENTS,
                            TESK_ARGUMENT_ERROR_UNSUPPORTED_VALUE, "%s: unsupported index MSF.",
                            function);
}

// A number of a numbered sequence: 0 always, else one above the previous.
bool is_in_sequence(int32_t number, int32_t previous_number) {
    return number == 0 || number == previous_number + 1;
}

int raise_not_sequential(cue_parser_state *state, const char *format) {
    return tesk_error_raise(state->error, TESK_ERROR_DOMAIN_RUNTIME,
                            TESK_RUNTIME_ERROR_UNSUPPORTED_VALUE, format, function);
}

int misfit(cue_parser_state *state) {
    state->misfit = 1;
    return -1;
}

// *length = position - start, unless the position lies before the start.
int measure_from(cue_parser_state *state, uint64_t position, uint64_t start, uint64_t *length,
                 const char *precedes_format) {
    if (position < start) {
        if (state->placement != nullptr) return misfit(state);
        return tesk_error_raise(state->error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_VALUE_OUT_OF_BOUNDS, precedes_format, function);
    }
    *length = position - start;
    return 1;
}

// With a placement, a position of the latest FILE statement counts from the
// start of its data file: it must lie inside the file (a lead-out or run-out
// may also lie at its end) and becomes a disc sector. A position before the
// first FILE has no data file to count from.
int place_position(cue_parser_state *state, uint64_t *sector, bool may_end_data_file) {
    const cue_data_file_placement *placement = state->placement;
    if (placement == nullptr) return 1;
    if (state->last_data_file_index < 0 ||
        state->last_data_file_index >= placement->number_of_data_files) {
        return misfit(state);
    }
    const auto file = static_cast<size_t>(state->last_data_file_index);
    const uint64_t stored_sectors = placement->stored_sectors[file];
    if (*sector > stored_sectors || (*sector == stored_sectors && !may_end_data_file)) {
        return misfit(state);
    }
    *sector += placement->first_sectors[file];
    return 1;
}

kovra_error_t **exported_error(cue_parser_state *state) {
    return reinterpret_cast<kovra_error_t **>(state->error);
}

int append_session(cue_parser_state *state, uint64_t number_of_sectors) {
    if (kovra_handle_append_session(state->handle, state->session_start_sector, number_of_sectors,
                                    exported_error(state)) != 1) {
        return tesk_error_raise(state->error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_APPEND_FAILED, "%s: unable to append session.",
                                function);
    }
    return 1;
}

int append_lead_out(cue_parser_state *state, uint64_t number_of_sectors) {
    if (kovra_handle_append_lead_out(state->handle, state->lead_out_start_sector, number_of_sectors,
                                     exported_error(state)) != 1) {
        return tesk_error_raise(state->error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_APPEND_FAILED, "%s: unable to append lead-out.",
                                function);
    }
    return 1;
}

int append_track(cue_parser_state *state, uint64_t start_sector, uint64_t number_of_sectors,
                 uint8_t type, int32_t data_file_index, uint64_t data_file_start_sector) {
    // The first track starts at sector 0 and keeps where its INDEX 01 lies.
    uint64_t index_01_offset = 0;
    if (state->has_appended_track == 0 && state->has_first_index_01 != 0 &&
        state->first_index_01_sector > start_sector) {
        index_01_offset = state->first_index_01_sector - start_sector;
        if (number_of_sectors != 0 && index_01_offset > number_of_sectors) {
            index_01_offset = number_of_sectors;
        }
    }
    if (kovra_handle_append_track_with_pregap(state->handle, start_sector, number_of_sectors, type,
                                              data_file_index, data_file_start_sector,
                                              state->track_pregap_sectors, index_01_offset,
                                              state->error) != 1) {
        return tesk_error_raise(state->error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_APPEND_FAILED, "%s: unable to append track.",
                                function);
    }
    state->has_appended_track = 1;
    return 1;
}

} // namespace

void cue_parser_state_initialize(cue_parser_state *state, kovra_handle *handle, void *scanner,
                                 tesk_error **error) {
    *state = cue_parser_state{};
    state->handle = handle;
    state->error = error;
    state->current_data_file_index = -1;
    state->last_data_file_index = -1;
    state->scanner = scanner;
    state->track_data_file_index = -1;
}

int cue_parser_state_apply_file(cue_parser_state *state, const cue_token_value *name,
                                const cue_token_value *type) {
    if (name->data == nullptr) {
        return tesk_error_raise(state->error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_INVALID_VALUE, "%s: invalid filename.",
                                function);
    }
    if (type->data == nullptr) {
        return tesk_error_raise(state->error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_INVALID_VALUE, "%s: invalid file type.",
                                function);
    }
    state->file_type = type_of_keyword(file_types, *type);

    // Parsed again, the sheet's data files are those of its first parse.
    if (state->placement != nullptr) {
        if (state->last_data_file_index + 1 >= state->placement->number_of_data_files) {
            return misfit(state);
        }
        state->last_data_file_index += 1;
        return 1;
    }
    // The append converts the name together with the byte after it. That
    // byte is the closing quote or a blank before the type keyword, which the
    // scanner has long passed, so the name is terminated in place for the
    // append; the byte is put back, so that the text can be parsed again.
    const char following = name->data[name->length];
    name->data[name->length] = 0;
    const int appended = kovra_handle_append_data_file(state->handle, name->data, name->length,
                                                       state->file_type, exported_error(state));
    name->data[name->length] = following;
    if (appended != 1) {
        return tesk_error_raise(state->error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_APPEND_FAILED, "%s: unable to append data file.",
                                function);
    }
    state->last_data_file_index += 1;
    return 1;
}

int cue_parser_state_apply_track(cue_parser_state *state, const cue_token_value *number,
                                 const cue_token_value *type) {
    int32_t track_number = 0;
    if (read_number_value(state, number, &track_number, "%s: invalid track number.",
                          "%s: unsupported track number.") != 1) {
        return -1;
    }
    if (type->data == nullptr) {
        return tesk_error_raise(state->error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_INVALID_VALUE, "%s: invalid track type.",
                                function);
    }
    state->previous_track_number = state->current_track_number;
    state->current_track_number = track_number;
    if (!is_in_sequence(state->current_track_number, state->previous_track_number)) {
        return raise_not_sequential(state,
                                    "%s: unsupported track number - values are not sequential.");
    }
    state->number_of_tracks += 1;
    state->previous_track_type = state->current_track_type;
    state->previous_index_number = 0;
    state->current_index_number = 0;
    state->current_track_type = type_of_keyword(track_types, *type);
    state->has_index_00 = 0;
    // A data file without a track of its own cannot be placed per file.
    if (state->placement != nullptr &&
        state->last_data_file_index > state->track_data_file_index + 1) {
        return misfit(state);
    }
    state->track_data_file_index = state->last_data_file_index;
    return 1;
}

int cue_parser_state_apply_session(cue_parser_state *state, const cue_token_value *number) {
    int32_t session_number = 0;
    if (read_number_value(state, number, &session_number, "%s: invalid session number.",
                          "%s: unsupported session number.") != 1) {
        return -1;
    }
    state->previous_session_number = state->current_session_number;
    state->current_session_number = session_number;
    if (!is_in_sequence(state->current_session_number, state->previous_session_number)) {
        return raise_not_sequential(state,
                                    "%s: unsupported session number - values are not sequential.");
    }
    return 1;
}

int cue_parser_state_apply_lead_out(cue_parser_state *state, const cue_token_value *position) {
    uint64_t sector = 0;
    if (read_position_value(state, position, &sector) != 1) return -1;
    if (place_position(state, &sector, true) != 1) return -1;

    state->lead_out_start_sector = sector;
    if (state->track_number_of_sectors == 0 &&
        measure_from(state, sector, state->track_start_sector, &state->track_number_of_sectors,
                     "%s: invalid lead-out start sector value preceeds previous track start "
                     "sector.") != 1) {
        return -1;
    }
    state->number_of_lead_outs += 1;
    return 1;
}

int cue_parser_state_apply_run_out(cue_parser_state *state, const cue_token_value *position) {
    uint64_t sector = 0;
    if (read_position_value(state, position, &sector) != 1) return -1;
    if (place_position(state, &sector, true) != 1) return -1;

    // A run-out only ends the pending track; nothing is appended for it.
    state->current_sector = sector;
    if (state->track_number_of_sectors == 0 &&
        measure_from(state, sector, state->track_start_sector, &state->track_number_of_sectors,
                     "%s: invalid track start sector value preceeds previous.") != 1) {
        return -1;
    }
    return 1;
}

int cue_parser_state_apply_index(cue_parser_state *state, const cue_token_value *number,
                                 const cue_token_value *position) {
    int32_t index_number = 0;
    if (read_number_value(state, number, &index_number, "%s: invalid index number.",
                          "%s: unsupported index number.") != 1) {
        return -1;
    }
    uint64_t sector = 0;
    if (read_position_value(state, position, &sector) != 1) return -1;
    if (place_position(state, &sector, false) != 1) return -1;

    state->previous_index_number = state->current_index_number;
    state->current_index_number = index_number;
    if (!is_in_sequence(state->current_index_number, state->previous_index_number)) {
        return raise_not_sequential(state,
                                    "%s: unsupported index number - values are not sequential.");
    }
    state->current_sector = sector;

    // Lengths that are still unknown end here; after an audio track the
    // session and lead-out lengths follow every INDEX 00 and 01.
    if (sector != 0 && (index_number == 0 || index_number == 1)) {
        const bool after_audio = state->previous_track_type == KOVRA_TRACK_TYPE_AUDIO;
        if ((state->session_number_of_sectors == 0 || after_audio) &&
            measure_from(state, sector, state->session_start_sector,
                         &state->session_number_of_sectors,
                         "%s: invalid session start sector value preceeds previous.") != 1) {
            return -1;
        }
        if ((state->lead_out_number_of_sectors == 0 || after_audio) &&
            measure_from(state, sector, state->lead_out_start_sector,
                         &state->lead_out_number_of_sectors,
                         "%s: invalid lead-out start sector value preceeds previous.") != 1) {
            return -1;
        }
    }
    if (index_number == 0) {
        state->has_index_00 = 1;
        state->index_00_sector = sector;
    }
    if (index_number != 1) return 1;
    if (state->has_first_index_01 == 0) {
        state->has_first_index_01 = 1;
        state->first_index_01_sector = sector;
    }

    // The first track always starts at sector 0 and runs on past its own
    // INDEX 01; each later INDEX 01 completes the track before it, which ends
    // here, or where the data file begins when this track begins one. Tracks
    // are counted by their statements, not their numbers, so that a TRACK 00
    // is a track of the layout like any other.
    const bool completes_track = state->number_of_tracks > 1;
    const int32_t previous_data_file_index =
        state->current_data_file_index < 0 ? 0 : state->current_data_file_index;
    const bool begins_data_file =
        completes_track && previous_data_file_index < state->last_data_file_index;
    const uint64_t first_index = state->has_index_00 != 0 && state->index_00_sector <= sector
                                     ? state->index_00_sector
                                     : sector;
    uint64_t data_file_first_sector = first_index;
    if (begins_data_file && state->placement != nullptr) {
        data_file_first_sector =
            state->placement->first_sectors[static_cast<size_t>(previous_data_file_index) + 1];
    }
    if (completes_track && state->track_number_of_sectors == 0) {
        // Laid out per data file, the track ends with its data file, which
        // a gap that no data file stores may separate from the next.
        uint64_t end = begins_data_file ? data_file_first_sector : sector;
        if (begins_data_file && state->placement != nullptr) {
            const auto file = static_cast<size_t>(previous_data_file_index);
            end = std::min(end, state->placement->first_sectors[file] +
                                    state->placement->stored_sectors[file]);
        }
        if (end != 0 &&
            measure_from(state, end, state->track_start_sector, &state->track_number_of_sectors,
                         "%s: invalid track start sector value preceeds previous.") != 1) {
            return -1;
        }
    }

    if (state->current_session_number > 1) {
        if (append_session(state, state->session_number_of_sectors) != 1) return -1;
        state->session_start_sector = sector;
        state->session_number_of_sectors = 0;
    }
    if (state->number_of_lead_outs > state->number_of_appended_lead_outs) {
        if (append_lead_out(state, state->lead_out_number_of_sectors) != 1) return -1;
        state->lead_out_number_of_sectors = 0;
        state->number_of_appended_lead_outs = state->number_of_lead_outs;
    }
    if (!completes_track) return 1;

    if (state->current_data_file_index < 0) {
        state->data_file_first_sector = state->track_start_sector;
        state->current_data_file_index += 1;
    }
    state->track_data_file_start_sector = state->track_start_sector - state->data_file_first_sector;
    if (append_track(state, state->track_start_sector, state->track_number_of_sectors,
                     state->previous_track_type, state->current_data_file_index,
                     state->track_data_file_start_sector) != 1) {
        return -1;
    }
    if (begins_data_file) {
        state->data_file_first_sector = data_file_first_sector;
        state->current_data_file_index += 1;
    }
    // The pregap begins at the first index of a track in the same data file,
    // at the start of a data file that the track begins; it never reaches
    // back past the start of the track before or of the data file.
    uint64_t pregap_start = begins_data_file ? data_file_first_sector : first_index;
    pregap_start =
        std::max({pregap_start, state->track_start_sector, state->data_file_first_sector});
    state->track_pregap_sectors = sector > pregap_start ? sector - pregap_start : 0;
    state->track_number_of_sectors = 0;
    state->track_start_sector = sector;
    return 1;
}

int cue_parser_state_read_position(cue_parser_state *state, const cue_token_value *position,
                                   uint64_t *sector) {
    return read_position_value(state, position, sector);
}

int cue_parser_state_append_pending(cue_parser_state *state) {
    int result = 1;
    if (state->current_session_number > 0 && append_session(state, 0) != 1) result = -1;
    if (state->number_of_lead_outs > state->number_of_appended_lead_outs &&
        append_lead_out(state, 0) != 1) {
        result = -1;
    }
    if (state->number_of_tracks > 0) {
        const uint64_t data_file_first_sector = state->current_data_file_index < 0
                                                    ? state->track_start_sector
                                                    : state->data_file_first_sector;
        if (append_track(state, state->track_start_sector, 0, state->current_track_type,
                         state->last_data_file_index,
                         state->track_start_sector - data_file_first_sector) != 1) {
            result = -1;
        }
    }
    return result;
}
