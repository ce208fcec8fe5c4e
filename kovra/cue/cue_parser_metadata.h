// SPDX-License-Identifier: MIT
// The cue sheet actions that keep what a sheet says beyond its layout: its
// CD-TEXT, CATALOG, CDTEXTFILE, FLAGS, ISRC, PREGAP, POSTGAP, INDEX and remark
// statements, in the handle's sheet metadata record. They run beside the
// layout's actions and change nothing of the layout.
#pragma once

#include "kovra/cue/cue_token_value.h"

struct cue_parser_state;

// Each keeps its completed statement and returns 1, or -1 with the error set
// when memory runs out. A value that the library-wide codepage cannot decode
// is not kept. A sheet parsed again with a placement of its data files keeps
// nothing: its first parse did.
int cue_parser_state_keep_track(cue_parser_state *state);
// After cue_parser_state_apply_index: the index number and position that it read.
int cue_parser_state_keep_index(cue_parser_state *state);
int cue_parser_state_keep_text(cue_parser_state *state, const cue_token_value *keyword,
                               const cue_token_value *text);
int cue_parser_state_keep_catalog(cue_parser_state *state, const cue_token_value *number);
int cue_parser_state_keep_cdtext_file(cue_parser_state *state, const cue_token_value *name);
int cue_parser_state_keep_flag(cue_parser_state *state, const cue_token_value *keyword);
int cue_parser_state_keep_isrc(cue_parser_state *state, const cue_token_value *code);
int cue_parser_state_keep_pregap(cue_parser_state *state, const cue_token_value *length);
int cue_parser_state_keep_postgap(cue_parser_state *state, const cue_token_value *length);
// A remark that is none of the layout's, once its line end is the scanner's
// current token: remark is the value of its REM keyword with the blanks
// after it.
int cue_parser_state_keep_remark(cue_parser_state *state, const cue_token_value *remark);
