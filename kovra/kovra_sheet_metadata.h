// SPDX-License-Identifier: MIT
// The sheet metadata record: what a cue sheet says about the disc and its
// tracks beyond the layout (CD-TEXT, CATALOG, CDTEXTFILE, ISRC, FLAGS, PREGAP
// and POSTGAP, every INDEX, remarks), kept as the sheet gives it. The cue
// sheet actions fill it while the layout is built; the handle owns it from
// the open to the close. Text is held as terminated UTF-16, decoded through
// the library-wide codepage when it is kept.
#pragma once

#include <cstddef>
#include <cstdint>

#include <kovra/metadata.h>
#include <kovra/types.h>

#include "tesk/tesk_error.h"

// One text of the sheet: terminated UTF-16, or none.
struct kovra_sheet_string {
    kovra_wide_char_t *text; // null when the sheet gives none
    size_t size;             // characters of text with the terminator; 0 without one
};

// A growable list of plain entries in memory of the allocation layer.
template <typename Entry>
struct kovra_sheet_list {
    Entry *entries;  // count of them, or null
    size_t count;    // entries in use
    size_t capacity; // entries allocated
};

struct kovra_sheet_index {
    int32_t number;  // 0 to 99
    uint64_t sector; // the position as the sheet writes it
};

struct kovra_sheet_remark {
    kovra_sheet_string name;  // empty (one terminator) for a remark without a name
    kovra_sheet_string value; // the rest of the line, without the quotes of a quoted value
};

struct kovra_sheet_track {
    kovra_sheet_string texts[KOVRA_NUMBER_OF_TEXT_TYPES]; // by KOVRA_TEXT_*
    kovra_sheet_string isrc;                              // the ISRC code
    uint32_t flags;                                       // KOVRA_TRACK_FLAG_* bits
    kovra_sheet_string other_flags;               // the other FLAGS words, one blank between them
    uint64_t pregap_sectors;                      // length of the PREGAP statement, 0 without one
    uint64_t postgap_sectors;                     // length of the POSTGAP statement, 0 without one
    kovra_sheet_list<kovra_sheet_index> indexes;  // in the order of the sheet
    kovra_sheet_list<kovra_sheet_remark> remarks; // in the order of the sheet
};

struct kovra_sheet_metadata {
    kovra_sheet_string texts[KOVRA_NUMBER_OF_TEXT_TYPES]; // the disc's, by KOVRA_TEXT_*
    kovra_sheet_string catalog;                           // the CATALOG number
    kovra_sheet_string cdtext_file;                       // the CDTEXTFILE name
    kovra_sheet_list<kovra_sheet_remark> remarks;         // before the first TRACK
    kovra_sheet_list<kovra_sheet_track> tracks;           // one per TRACK statement
};

// Creates an empty record in *metadata, which must hold null.
int kovra_sheet_metadata_initialize(kovra_sheet_metadata **metadata, tesk_error **error);

// Frees the record with everything it holds and sets the pointer to null;
// null is accepted.
int kovra_sheet_metadata_free(kovra_sheet_metadata **metadata, tesk_error **error);

// Appends an empty track, which the statements that follow describe.
int kovra_sheet_metadata_append_track(kovra_sheet_metadata *metadata, tesk_error **error);

// The latest track, or null before the first.
kovra_sheet_track *kovra_sheet_metadata_latest_track(kovra_sheet_metadata *metadata);

// The track at index, or null when the sheet has no such TRACK statement.
const kovra_sheet_track *kovra_sheet_metadata_track(const kovra_sheet_metadata *metadata,
                                                    int32_t index);

// Sets *target to the first length bytes of text decoded with the library-wide
// codepage, replacing what it held. Returns 1, 0 when the codepage cannot
// decode the bytes (target then keeps what it held), or -1 when memory runs out.
int kovra_sheet_string_set(kovra_sheet_string *target, const char *text, size_t length,
                           tesk_error **error);

// Appends a blank and the first length bytes of word to *target (only the
// word when it is empty). Returns 1, 0 or -1 as kovra_sheet_string_set.
int kovra_sheet_string_append_word(kovra_sheet_string *target, const char *word, size_t length,
                                   tesk_error **error);

// Appends an index to the latest track.
int kovra_sheet_track_append_index(kovra_sheet_track *track, int32_t number, uint64_t sector,
                                   tesk_error **error);

// Appends a remark to remarks, its name and value the first name_length and
// value_length bytes of name and value, decoded as by kovra_sheet_string_set.
// Returns 1, 0 when the codepage cannot decode them (nothing is appended),
// or -1 when memory runs out.
int kovra_sheet_remarks_append(kovra_sheet_list<kovra_sheet_remark> *remarks, const char *name,
                               size_t name_length, const char *value, size_t value_length,
                               tesk_error **error);
