/* SPDX-License-Identifier: MIT */
/* The cue sheet grammar: which statements exist, what each one takes and in
 * which order they may come.
 *
 * Design notes:
 * - A cue sheet is a disc header, one required FILE statement, a second disc
 *   header, then the track blocks. A track block is its leading FILE, remark
 *   and empty-line statements, the TRACK statement, then four parts in order:
 *   the track header (CD-TEXT, FLAGS, ISRC, PREGAP), the INDEX statements and
 *   the track trailer (CD-TEXT, POSTGAP); remarks and empty lines may stand in
 *   every part. A statement that only an earlier part allows is an error once
 *   a later part has begun.
 * - Every list is left-recursive: each statement is reduced into its list as
 *   soon as it is complete, so the stack holds a few entries per open part,
 *   never one per line, and a sheet of any length parses in the stack that
 *   starts in the parser's frame. The shift/reduce conflicts that the shared
 *   remark, empty-line and CD-TEXT statements cause are resolved by
 *   shifting: such a statement belongs to the earliest part that can still
 *   take it.
 * - The error token is accepted in one place only, directly after the REM
 *   keyword of a remark that is none of the known forms: such a remark is
 *   skipped token by token, silently, up to its line end, which ends the
 *   recovery (yyerrok), so that an error in the statement after it is
 *   reported as any other. Every other syntax error prints one line on
 *   standard error and aborts the parse; the line
 *   shows the token with its control characters and the bytes that are not
 *   UTF-8 escaped as \xHH, so that a cue sheet cannot reach the terminal.
 * - The statements that the layout does not need are kept beside it, in the
 *   handle's sheet metadata; the remark skipped token by token is then read
 *   from the text between its REM keyword and its line end.
 * - The parser is pure: its stacks, lookahead and error count live in one
 *   call, and the rest of its state in the cue_parser_state record of the
 *   parse, so cue sheets can be parsed on several threads at once.
 */

%require "3.8"
%define api.pure full
%define api.prefix {cue_parser_}
%define api.value.type {cue_token_value}
%define parse.error simple
%expect 36

%parse-param {cue_parser_state *state}
%lex-param {cue_parser_state *state}

%code requires {
#include "kovra/cue/cue_token_value.h"

struct cue_parser_state;
}

%code provides {
// The parser's link to the scanner object of the parse: the next token.
int cue_parser_lex(cue_token_value *value, cue_parser_state *state);

// Prints message with the current token (control characters and bytes that
// are not UTF-8 escaped as \xHH) on standard error, unless the parse is
// inside a remark that is being skipped.
void cue_parser_error(cue_parser_state *state, const char *message);
}

%code {
#include "kovra/cue/cue_parser_metadata.h"
#include "kovra/cue/cue_parser_state.h"
#include "tesk/tesk_memory.h"

// The stacks start in the parser's frame and grow by doubling up to this
// many entries, in memory of the allocation layer.
#define YYINITDEPTH 200
#define YYMAXDEPTH 10000
#define YYMALLOC tesk_memory_allocate
#define YYFREE tesk_memory_free
}

%token CUE_END_OF_LINE
%token CUE_NUMBER CUE_CATALOG_NUMBER CUE_ISRC_CODE CUE_KEYWORD CUE_MSF CUE_STRING
%token CUE_CATALOG CUE_CDTEXTFILE CUE_FLAGS CUE_FILE CUE_INDEX CUE_ISRC CUE_POSTGAP
%token CUE_PREGAP CUE_REMARK CUE_TRACK
%token CUE_CDTEXT_ARRANGER CUE_CDTEXT_COMPOSER CUE_CDTEXT_DISC_ID CUE_CDTEXT_GENRE
%token CUE_CDTEXT_MESSAGE CUE_CDTEXT_PERFORMER CUE_CDTEXT_SIZE_INFO CUE_CDTEXT_SONGWRITER
%token CUE_CDTEXT_TITLE CUE_CDTEXT_TOC_INFO1 CUE_CDTEXT_TOC_INFO2 CUE_CDTEXT_UPC_EAN
%token CUE_LEAD_OUT CUE_ORIGINAL_MEDIA_TYPE CUE_RUN_OUT CUE_SESSION

%%

cue_sheet
    : cue_disc_header cue_file cue_disc_header cue_track_blocks
    ;

cue_disc_header
    : %empty
    | cue_disc_header cue_disc_header_statement
    ;

cue_disc_header_statement
    : cue_catalog
    | cue_cdtext_file
    | cue_cdtext
    | cue_remark
    | cue_empty_line
    ;

cue_track_blocks
    : %empty
    | cue_track_blocks cue_track_block
    ;

cue_track_block
    : cue_track_leading cue_track cue_track_header cue_track_indexes cue_track_trailer
    ;

cue_track_leading
    : %empty
    | cue_track_leading cue_track_leading_statement
    ;

cue_track_leading_statement
    : cue_file
    | cue_remark
    | cue_empty_line
    ;

cue_track_header
    : %empty
    | cue_track_header cue_track_header_statement
    ;

cue_track_header_statement
    : cue_cdtext
    | cue_flags
    | cue_isrc
    | cue_pregap
    | cue_remark
    | cue_empty_line
    ;

cue_track_indexes
    : %empty
    | cue_track_indexes cue_track_index_statement
    ;

cue_track_index_statement
    : cue_index
    | cue_remark
    | cue_empty_line
    ;

cue_track_trailer
    : %empty
    | cue_track_trailer cue_track_trailer_statement
    ;

cue_track_trailer_statement
    : cue_cdtext
    | cue_postgap
    | cue_remark
    | cue_empty_line
    ;

cue_remark
    : cue_lead_out
    | cue_original_media_type
    | cue_run_out
    | cue_session
    | cue_other_remark
    ;

cue_catalog
    : CUE_CATALOG CUE_CATALOG_NUMBER CUE_END_OF_LINE
        {
            if (cue_parser_state_keep_catalog(state, &$2) != 1) YYABORT;
        }
    ;

cue_cdtext
    : cue_cdtext_keyword CUE_STRING CUE_END_OF_LINE
        {
            if (cue_parser_state_keep_text(state, &$1, &$2) != 1) YYABORT;
        }
    ;

cue_cdtext_keyword
    : CUE_CDTEXT_ARRANGER
    | CUE_CDTEXT_COMPOSER
    | CUE_CDTEXT_DISC_ID
    | CUE_CDTEXT_GENRE
    | CUE_CDTEXT_MESSAGE
    | CUE_CDTEXT_PERFORMER
    | CUE_CDTEXT_SIZE_INFO
    | CUE_CDTEXT_SONGWRITER
    | CUE_CDTEXT_TITLE
    | CUE_CDTEXT_TOC_INFO1
    | CUE_CDTEXT_TOC_INFO2
    | CUE_CDTEXT_UPC_EAN
    ;

cue_cdtext_file
    : CUE_CDTEXTFILE CUE_STRING CUE_END_OF_LINE
        {
            if (cue_parser_state_keep_cdtext_file(state, &$2) != 1) YYABORT;
        }
    ;

cue_file
    : CUE_FILE CUE_STRING CUE_KEYWORD CUE_END_OF_LINE
        {
            if (cue_parser_state_apply_file(state, &$2, &$3) != 1) YYABORT;
        }
    ;

cue_flags
    : CUE_FLAGS cue_flag_keywords CUE_END_OF_LINE
    ;

cue_flag_keywords
    : %empty
    | cue_flag_keywords cue_flag_keyword
    ;

cue_flag_keyword
    : CUE_KEYWORD
        {
            if (cue_parser_state_keep_flag(state, &$1) != 1) YYABORT;
        }
    ;

cue_index
    : CUE_INDEX CUE_NUMBER CUE_MSF CUE_END_OF_LINE
        {
            if (cue_parser_state_apply_index(state, &$2, &$3) != 1 ||
                cue_parser_state_keep_index(state) != 1) {
                YYABORT;
            }
        }
    ;

cue_isrc
    : CUE_ISRC CUE_ISRC_CODE CUE_END_OF_LINE
        {
            if (cue_parser_state_keep_isrc(state, &$2) != 1) YYABORT;
        }
    ;

cue_postgap
    : CUE_POSTGAP CUE_MSF CUE_END_OF_LINE
        {
            if (cue_parser_state_keep_postgap(state, &$2) != 1) YYABORT;
        }
    ;

cue_pregap
    : CUE_PREGAP CUE_MSF CUE_END_OF_LINE
        {
            if (cue_parser_state_keep_pregap(state, &$2) != 1) YYABORT;
        }
    ;

cue_lead_out
    : CUE_LEAD_OUT CUE_MSF CUE_END_OF_LINE
        {
            if (cue_parser_state_apply_lead_out(state, &$2) != 1) YYABORT;
        }
    ;

cue_original_media_type
    : CUE_ORIGINAL_MEDIA_TYPE CUE_KEYWORD CUE_END_OF_LINE
    ;

cue_run_out
    : CUE_RUN_OUT CUE_MSF CUE_END_OF_LINE
        {
            if (cue_parser_state_apply_run_out(state, &$2) != 1) YYABORT;
        }
    ;

cue_session
    : CUE_SESSION CUE_NUMBER CUE_END_OF_LINE
        {
            if (cue_parser_state_apply_session(state, &$2) != 1) YYABORT;
        }
    ;

cue_other_remark
    : CUE_REMARK
        {
            state->suppress_error = 1;
        }
      error CUE_END_OF_LINE
        {
            state->suppress_error = 0;
            yyerrok;
            if (cue_parser_state_keep_remark(state, &$1) != 1) YYABORT;
        }
    ;

cue_track
    : CUE_TRACK CUE_NUMBER CUE_KEYWORD CUE_END_OF_LINE
        {
            if (cue_parser_state_apply_track(state, &$2, &$3) != 1 ||
                cue_parser_state_keep_track(state) != 1) {
                YYABORT;
            }
        }
    ;

cue_empty_line
    : CUE_END_OF_LINE
    ;

