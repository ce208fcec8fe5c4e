// SPDX-License-Identifier: MIT
/* Beside the layout: what the cue sheet says about the disc and its tracks
 * that the layout does not need. Its CD-TEXT values (TITLE, PERFORMER and the
 * other ten), CATALOG, CDTEXTFILE and remarks for the disc; and for each
 * track its CD-TEXT values, ISRC, FLAGS, PREGAP and POSTGAP lengths, every
 * INDEX and its remarks.
 *
 * The values are kept as the cue sheet gives them, read when it is opened and
 * forgotten when the handle is closed. Text is decoded with the library-wide
 * codepage of the open (kovra_set_codepage; 0 for UTF-8) and kept as UTF-16.
 * The narrow getters give it in the library-wide codepage at the time of the
 * call, the _wide getters as UTF-16, each with a size query that counts the
 * terminator (bytes for narrow, characters for wide). A value that the
 * codepage of the open cannot decode is not kept.
 *
 * Tracks are counted from 0 as in kovra_handle_get_track; track i is the one
 * of the cue sheet's (i + 1)th TRACK statement. The remarks and CD-TEXT
 * values before the first TRACK statement are the disc's; those after it
 * belong to the latest track. A remark is "REM NAME VALUE" where NAME is a
 * word of capital letters, digits, '_' and '-' that begins with a letter (a
 * quoted VALUE is given without its quotes), otherwise it has no name and its
 * value is its whole text. The remarks that the layout reads (REM SESSION,
 * REM LEAD-OUT, REM RUN-OUT, REM ORIGINAL MEDIA-TYPE:) are not among them.
 *
 * Every getter returns 1, 0 when the cue sheet does not give the value (the
 * out-parameters are then left as they are), or -1 on error: a null handle or
 * out-parameter, a track, index or remark that does not exist, an unknown
 * text type, a buffer too small for the value, or a value that the current
 * library-wide codepage cannot express. */
#ifndef KOVRA_METADATA_H
#define KOVRA_METADATA_H

#include <stddef.h>
#include <stdint.h>

#include <kovra/extern.h>
#include <kovra/types.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The CD-TEXT statements of a cue sheet, as the text_type of the text getters. */
enum KOVRA_TEXT_TYPES {
    KOVRA_TEXT_TITLE = 0,
    KOVRA_TEXT_PERFORMER = 1,
    KOVRA_TEXT_SONGWRITER = 2,
    KOVRA_TEXT_COMPOSER = 3,
    KOVRA_TEXT_ARRANGER = 4,
    KOVRA_TEXT_MESSAGE = 5,
    KOVRA_TEXT_DISC_ID = 6,
    KOVRA_TEXT_GENRE = 7,
    KOVRA_TEXT_TOC_INFO1 = 8,
    KOVRA_TEXT_TOC_INFO2 = 9,
    KOVRA_TEXT_SIZE_INFO = 10,
    KOVRA_TEXT_UPC_EAN = 11
};

/* The number of text types. */
#define KOVRA_NUMBER_OF_TEXT_TYPES 12

/* The words of a FLAGS statement that kovra_handle_get_track_flags gives as bits. */
enum KOVRA_TRACK_FLAGS {
    KOVRA_TRACK_FLAG_DCP = 0x01, /* DCP: digital copy permitted */
    KOVRA_TRACK_FLAG_4CH = 0x02, /* 4CH: four-channel audio */
    KOVRA_TRACK_FLAG_PRE = 0x04, /* PRE: audio recorded with pre-emphasis */
    KOVRA_TRACK_FLAG_SCMS = 0x08 /* SCMS: serial copy management system */
};

/* The track_index of the remark getters that selects the disc's remarks. */
#define KOVRA_DISC_REMARKS (-1)

/* *text_size receives the size of the disc's CD-TEXT value of text_type (a
 * KOVRA_TEXT_* value) in the current library-wide codepage, terminator
 * included.
 * @param handle the handle of an opened cue sheet
 * @param text_type the CD-TEXT statement, a KOVRA_TEXT_* value
 * @param text_size receives the size in bytes
 * @param error receives an error object on failure; may be null
 * @return 1, 0 when the cue sheet gives no such value, or -1 on error. */
KOVRA_EXTERN int kovra_handle_get_disc_text_size(kovra_handle_t *handle, int text_type,
                                                 size_t *text_size, kovra_error_t **error);

/* Writes the disc's CD-TEXT value of text_type into text, terminated, in the
 * current library-wide codepage.
 * @param handle the handle of an opened cue sheet
 * @param text_type the CD-TEXT statement, a KOVRA_TEXT_* value
 * @param text receives the value
 * @param text_size the bytes of text; at least the size of the value
 * @param error receives an error object on failure; may be null
 * @return 1, 0 when the cue sheet gives no such value, or -1 on error. */
KOVRA_EXTERN int kovra_handle_get_disc_text(kovra_handle_t *handle, int text_type, char *text,
                                            size_t text_size, kovra_error_t **error);

/* As kovra_handle_get_disc_text_size, in UTF-16 characters.
 * @param handle the handle of an opened cue sheet
 * @param text_type the CD-TEXT statement, a KOVRA_TEXT_* value
 * @param text_size receives the size in characters
 * @param error receives an error object on failure; may be null
 * @return 1, 0 when the cue sheet gives no such value, or -1 on error. */
KOVRA_EXTERN int kovra_handle_get_disc_text_size_wide(kovra_handle_t *handle, int text_type,
                                                      size_t *text_size, kovra_error_t **error);

/* As kovra_handle_get_disc_text, as UTF-16.
 * @param handle the handle of an opened cue sheet
 * @param text_type the CD-TEXT statement, a KOVRA_TEXT_* value
 * @param text receives the value
 * @param text_size the characters of text; at least the size of the value
 * @param error receives an error object on failure; may be null
 * @return 1, 0 when the cue sheet gives no such value, or -1 on error. */
KOVRA_EXTERN int kovra_handle_get_disc_text_wide(kovra_handle_t *handle, int text_type,
                                                 kovra_wide_char_t *text, size_t text_size,
                                                 kovra_error_t **error);

/* As kovra_handle_get_disc_text_size, for the value of track track_index.
 * @param handle the handle of an opened cue sheet
 * @param track_index the track, from 0
 * @param text_type the CD-TEXT statement, a KOVRA_TEXT_* value
 * @param text_size receives the size in bytes
 * @param error receives an error object on failure; may be null
 * @return 1, 0 when the cue sheet gives no such value, or -1 on error. */
KOVRA_EXTERN int kovra_handle_get_track_text_size(kovra_handle_t *handle, int32_t track_index,
                                                  int text_type, size_t *text_size,
                                                  kovra_error_t **error);

/* As kovra_handle_get_disc_text, for the value of track track_index.
 * @param handle the handle of an opened cue sheet
 * @param track_index the track, from 0
 * @param text_type the CD-TEXT statement, a KOVRA_TEXT_* value
 * @param text receives the value
 * @param text_size the bytes of text; at least the size of the value
 * @param error receives an error object on failure; may be null
 * @return 1, 0 when the cue sheet gives no such value, or -1 on error. */
KOVRA_EXTERN int kovra_handle_get_track_text(kovra_handle_t *handle, int32_t track_index,
                                             int text_type, char *text, size_t text_size,
                                             kovra_error_t **error);

/* As kovra_handle_get_track_text_size, in UTF-16 characters.
 * @param handle the handle of an opened cue sheet
 * @param track_index the track, from 0
 * @param text_type the CD-TEXT statement, a KOVRA_TEXT_* value
 * @param text_size receives the size in characters
 * @param error receives an error object on failure; may be null
 * @return 1, 0 when the cue sheet gives no such value, or -1 on error. */
KOVRA_EXTERN int kovra_handle_get_track_text_size_wide(kovra_handle_t *handle, int32_t track_index,
                                                       int text_type, size_t *text_size,
                                                       kovra_error_t **error);

/* As kovra_handle_get_track_text, as UTF-16.
 * @param handle the handle of an opened cue sheet
 * @param track_index the track, from 0
 * @param text_type the CD-TEXT statement, a KOVRA_TEXT_* value
 * @param text receives the value
 * @param text_size the characters of text; at least the size of the value
 * @param error receives an error object on failure; may be null
 * @return 1, 0 when the cue sheet gives no such value, or -1 on error. */
KOVRA_EXTERN int kovra_handle_get_track_text_wide(kovra_handle_t *handle, int32_t track_index,
                                                  int text_type, kovra_wide_char_t *text,
                                                  size_t text_size, kovra_error_t **error);

/* *catalog_size receives the size of the CATALOG number (13 digits),
 * terminator included.
 * @param handle the handle of an opened cue sheet
 * @param catalog_size receives the size in bytes
 * @param error receives an error object on failure; may be null
 * @return 1, 0 when the cue sheet has no CATALOG, or -1 on error. */
KOVRA_EXTERN int kovra_handle_get_catalog_size(kovra_handle_t *handle, size_t *catalog_size,
                                               kovra_error_t **error);

/* Writes the CATALOG number into catalog, terminated.
 * @param handle the handle of an opened cue sheet
 * @param catalog receives the number
 * @param catalog_size the bytes of catalog; at least 14
 * @param error receives an error object on failure; may be null
 * @return 1, 0 when the cue sheet has no CATALOG, or -1 on error. */
KOVRA_EXTERN int kovra_handle_get_catalog(kovra_handle_t *handle, char *catalog,
                                          size_t catalog_size, kovra_error_t **error);

/* *name_size receives the size of the CDTEXTFILE statement's file name in
 * the current library-wide codepage, terminator included. The file is not
 * looked for.
 * @param handle the handle of an opened cue sheet
 * @param name_size receives the size in bytes
 * @param error receives an error object on failure; may be null
 * @return 1, 0 when the cue sheet has no CDTEXTFILE, or -1 on error. */
KOVRA_EXTERN int kovra_handle_get_cdtext_file_size(kovra_handle_t *handle, size_t *name_size,
                                                   kovra_error_t **error);

/* Writes the CDTEXTFILE statement's file name into name, terminated.
 * @param handle the handle of an opened cue sheet
 * @param name receives the name
 * @param name_size the bytes of name; at least the size of the name
 * @param error receives an error object on failure; may be null
 * @return 1, 0 when the cue sheet has no CDTEXTFILE, or -1 on error. */
KOVRA_EXTERN int kovra_handle_get_cdtext_file(kovra_handle_t *handle, char *name, size_t name_size,
                                              kovra_error_t **error);

/* As kovra_handle_get_cdtext_file_size, in UTF-16 characters.
 * @param handle the handle of an opened cue sheet
 * @param name_size receives the size in characters
 * @param error receives an error object on failure; may be null
 * @return 1, 0 when the cue sheet has no CDTEXTFILE, or -1 on error. */
KOVRA_EXTERN int kovra_handle_get_cdtext_file_size_wide(kovra_handle_t *handle, size_t *name_size,
                                                        kovra_error_t **error);

/* As kovra_handle_get_cdtext_file, as UTF-16.
 * @param handle the handle of an opened cue sheet
 * @param name receives the name
 * @param name_size the characters of name; at least the size of the name
 * @param error receives an error object on failure; may be null
 * @return 1, 0 when the cue sheet has no CDTEXTFILE, or -1 on error. */
KOVRA_EXTERN int kovra_handle_get_cdtext_file_wide(kovra_handle_t *handle, kovra_wide_char_t *name,
                                                   size_t name_size, kovra_error_t **error);

/* *isrc_size receives the size of the ISRC code of track track_index (12
 * characters), terminator included.
 * @param handle the handle of an opened cue sheet
 * @param track_index the track, from 0
 * @param isrc_size receives the size in bytes
 * @param error receives an error object on failure; may be null
 * @return 1, 0 when the track has no ISRC, or -1 on error. */
KOVRA_EXTERN int kovra_handle_get_track_isrc_size(kovra_handle_t *handle, int32_t track_index,
                                                  size_t *isrc_size, kovra_error_t **error);

/* Writes the ISRC code of track track_index into isrc, terminated.
 * @param handle the handle of an opened cue sheet
 * @param track_index the track, from 0
 * @param isrc receives the code
 * @param isrc_size the bytes of isrc; at least 13
 * @param error receives an error object on failure; may be null
 * @return 1, 0 when the track has no ISRC, or -1 on error. */
KOVRA_EXTERN int kovra_handle_get_track_isrc(kovra_handle_t *handle, int32_t track_index,
                                             char *isrc, size_t isrc_size, kovra_error_t **error);

/* *flags receives the KOVRA_TRACK_FLAG_* bits of the FLAGS statements of
 * track track_index (0 when it has none).
 * @param handle the handle of an opened cue sheet
 * @param track_index the track, from 0
 * @param flags receives the bits
 * @param error receives an error object on failure; may be null
 * @return 1, or -1 on error. */
KOVRA_EXTERN int kovra_handle_get_track_flags(kovra_handle_t *handle, int32_t track_index,
                                              uint32_t *flags, kovra_error_t **error);

/* *flags_size receives the size of the words of the FLAGS statements of
 * track track_index that are no KOVRA_TRACK_FLAG_*, in the order of the
 * sheet and separated by one blank, terminator included.
 * @param handle the handle of an opened cue sheet
 * @param track_index the track, from 0
 * @param flags_size receives the size in bytes
 * @param error receives an error object on failure; may be null
 * @return 1, 0 when the track has no such word, or -1 on error. */
KOVRA_EXTERN int kovra_handle_get_track_other_flags_size(kovra_handle_t *handle,
                                                         int32_t track_index, size_t *flags_size,
                                                         kovra_error_t **error);

/* Writes the words that kovra_handle_get_track_other_flags_size measures
 * into flags, terminated.
 * @param handle the handle of an opened cue sheet
 * @param track_index the track, from 0
 * @param flags receives the words
 * @param flags_size the bytes of flags; at least the size of the words
 * @param error receives an error object on failure; may be null
 * @return 1, 0 when the track has no such word, or -1 on error. */
KOVRA_EXTERN int kovra_handle_get_track_other_flags(kovra_handle_t *handle, int32_t track_index,
                                                    char *flags, size_t flags_size,
                                                    kovra_error_t **error);

/* *pregap_sectors and *postgap_sectors receive the lengths, in sectors, that
 * the PREGAP and POSTGAP statements of track track_index give (0 for one that
 * it lacks). These sectors are not stored in a data file and are no part of
 * the layout; the pregap of the layout, from INDEX 00 to INDEX 01, is
 * kovra_handle_get_track_pregap's.
 * @param handle the handle of an opened cue sheet
 * @param track_index the track, from 0
 * @param pregap_sectors receives the PREGAP length
 * @param postgap_sectors receives the POSTGAP length
 * @param error receives an error object on failure; may be null
 * @return 1, or -1 on error. */
KOVRA_EXTERN int kovra_handle_get_track_gaps(kovra_handle_t *handle, int32_t track_index,
                                             uint64_t *pregap_sectors, uint64_t *postgap_sectors,
                                             kovra_error_t **error);

/* *number_of_indexes receives the number of INDEX statements of track
 * track_index.
 * @param handle the handle of an opened cue sheet
 * @param track_index the track, from 0
 * @param number_of_indexes receives the number
 * @param error receives an error object on failure; may be null
 * @return 1, or -1 on error. */
KOVRA_EXTERN int kovra_handle_get_number_of_indexes(kovra_handle_t *handle, int32_t track_index,
                                                    int32_t *number_of_indexes,
                                                    kovra_error_t **error);

/* The INDEX statement at position index_position (from 0, in the order of
 * the sheet) of track track_index: *index_number receives its number (0 to
 * 99) and *sector its position mm:ss:ff as the sector (mm * 60 + ss) * 75 +
 * ff, as the sheet writes it (with several FILEs that may count from the
 * start of the FILE's own data file).
 * @param handle the handle of an opened cue sheet
 * @param track_index the track, from 0
 * @param index_position the INDEX statement, from 0
 * @param index_number receives the number
 * @param sector receives the position
 * @param error receives an error object on failure; may be null
 * @return 1, or -1 on error. */
KOVRA_EXTERN int kovra_handle_get_index(kovra_handle_t *handle, int32_t track_index,
                                        int32_t index_position, int32_t *index_number,
                                        uint64_t *sector, kovra_error_t **error);

/* *number_of_remarks receives the number of remarks of track track_index, or
 * of the disc for KOVRA_DISC_REMARKS.
 * @param handle the handle of an opened cue sheet
 * @param track_index the track, from 0, or KOVRA_DISC_REMARKS
 * @param number_of_remarks receives the number
 * @param error receives an error object on failure; may be null
 * @return 1, or -1 on error. */
KOVRA_EXTERN int kovra_handle_get_number_of_remarks(kovra_handle_t *handle, int32_t track_index,
                                                    int32_t *number_of_remarks,
                                                    kovra_error_t **error);

/* *name_size and *value_size receive the sizes of the name (1 for a remark
 * without one) and the value of remark remark_index (from 0, in the order of
 * the sheet) of track track_index or of the disc, in the current library-wide
 * codepage, terminators included.
 * @param handle the handle of an opened cue sheet
 * @param track_index the track, from 0, or KOVRA_DISC_REMARKS
 * @param remark_index the remark, from 0
 * @param name_size receives the size of the name in bytes
 * @param value_size receives the size of the value in bytes
 * @param error receives an error object on failure; may be null
 * @return 1, or -1 on error. */
KOVRA_EXTERN int kovra_handle_get_remark_size(kovra_handle_t *handle, int32_t track_index,
                                              int32_t remark_index, size_t *name_size,
                                              size_t *value_size, kovra_error_t **error);

/* Writes the name (empty for a remark without one) and the value of remark
 * remark_index of track track_index or of the disc into name and value,
 * terminated, in the current library-wide codepage.
 * @param handle the handle of an opened cue sheet
 * @param track_index the track, from 0, or KOVRA_DISC_REMARKS
 * @param remark_index the remark, from 0
 * @param name receives the name
 * @param name_size the bytes of name; at least the size of the name
 * @param value receives the value
 * @param value_size the bytes of value; at least the size of the value
 * @param error receives an error object on failure; may be null
 * @return 1, or -1 on error. */
KOVRA_EXTERN int kovra_handle_get_remark(kovra_handle_t *handle, int32_t track_index,
                                         int32_t remark_index, char *name, size_t name_size,
                                         char *value, size_t value_size, kovra_error_t **error);

/* As kovra_handle_get_remark_size, in UTF-16 characters.
 * @param handle the handle of an opened cue sheet
 * @param track_index the track, from 0, or KOVRA_DISC_REMARKS
 * @param remark_index the remark, from 0
 * @param name_size receives the size of the name in characters
 * @param value_size receives the size of the value in characters
 * @param error receives an error object on failure; may be null
 * @return 1, or -1 on error. */
KOVRA_EXTERN int kovra_handle_get_remark_size_wide(kovra_handle_t *handle, int32_t track_index,
                                                   int32_t remark_index, size_t *name_size,
                                                   size_t *value_size, kovra_error_t **error);

/* As kovra_handle_get_remark, as UTF-16.
 * @param handle the handle of an opened cue sheet
 * @param track_index the track, from 0, or KOVRA_DISC_REMARKS
 * @param remark_index the remark, from 0
 * @param name receives the name
 * @param name_size the characters of name; at least the size of the name
 * @param value receives the value
 * @param value_size the characters of value; at least the size of the value
 * @param error receives an error object on failure; may be null
 * @return 1, or -1 on error. */
KOVRA_EXTERN int kovra_handle_get_remark_wide(kovra_handle_t *handle, int32_t track_index,
                                              int32_t remark_index, kovra_wide_char_t *name,
                                              size_t name_size, kovra_wide_char_t *value,
                                              size_t value_size, kovra_error_t **error);

#ifdef __cplusplus
}
#endif

#endif
