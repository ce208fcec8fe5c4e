// SPDX-License-Identifier: MIT
// Split strings: a private copy of a string cut at every delimiter, with the
// start and size of each piece (segment). The narrow form holds bytes, the
// wide form UTF-16 characters; sizes count characters and include the
// terminator. Both forms share one implementation.
#pragma once

#include <cstddef>
#include <cstdint>

#include <kovra/types.h>

#include "tesk/tesk_error.h"

template <typename Character>
struct sklint_split_string {
    int32_t number_of_segments; // number of segments, 0 or more
    Character *string;          // private copy; its delimiters become terminators when split
    size_t string_size;         // size of string in characters, terminator included
    Character **segments;       // start of each segment inside string, or null
    size_t *segment_sizes;      // size of each segment, its terminator included
};

using sklint_narrow_split_string = sklint_split_string<char>;
using sklint_wide_split_string = sklint_split_string<kovra_wide_char_t>;

// Splits string (string_size characters, terminator included) at each
// delimiter into a new split string stored in *split_string, which must hold
// null. An empty string (size 0 or a first character 0) succeeds and leaves
// *split_string null. Returns 1 or -1.
int sklint_narrow_string_split(const char *string, size_t string_size, char delimiter,
                               sklint_narrow_split_string **split_string, tesk_error **error);
int sklint_wide_string_split(const kovra_wide_char_t *string, size_t string_size,
                             kovra_wide_char_t delimiter, sklint_wide_split_string **split_string,
                             tesk_error **error);

// Creates a split string holding a terminated copy of string (when given with
// a size above 0) and number_of_segments empty segments. Returns 1 or -1.
int sklint_narrow_split_string_initialize(sklint_narrow_split_string **split_string,
                                          const char *string, size_t string_size,
                                          int32_t number_of_segments, tesk_error **error);
int sklint_wide_split_string_initialize(sklint_wide_split_string **split_string,
                                        const kovra_wide_char_t *string, size_t string_size,
                                        int32_t number_of_segments, tesk_error **error);

// Frees the split string and sets *split_string to null; null is accepted.
int sklint_narrow_split_string_free(sklint_narrow_split_string **split_string, tesk_error **error);
int sklint_wide_split_string_free(sklint_wide_split_string **split_string, tesk_error **error);

// Hands out the private copy and its size; the split string keeps owning it.
int sklint_narrow_split_string_get_string(sklint_narrow_split_string *split_string, char **string,
                                          size_t *string_size, tesk_error **error);
int sklint_wide_split_string_get_string(sklint_wide_split_string *split_string,
                                        kovra_wide_char_t **string, size_t *string_size,
                                        tesk_error **error);

int sklint_narrow_split_string_get_number_of_segments(sklint_narrow_split_string *split_string,
                                                      int32_t *number_of_segments,
                                                      tesk_error **error);
int sklint_wide_split_string_get_number_of_segments(sklint_wide_split_string *split_string,
                                                    int32_t *number_of_segments,
                                                    tesk_error **error);

// A segment that was never set is null with size 0.
int sklint_narrow_split_string_get_segment_by_index(sklint_narrow_split_string *split_string,
                                                    int32_t segment_index, char **string_segment,
                                                    size_t *string_segment_size,
                                                    tesk_error **error);
int sklint_wide_split_string_get_segment_by_index(sklint_wide_split_string *split_string,
                                                  int32_t segment_index,
                                                  kovra_wide_char_t **string_segment,
                                                  size_t *string_segment_size, tesk_error **error);

// Sets one segment: a null segment with size 0 clears the entry; any other
// segment must lie inside the private copy. The copy itself is not changed.
int sklint_narrow_split_string_set_segment_by_index(sklint_narrow_split_string *split_string,
                                                    int32_t segment_index, char *string_segment,
                                                    size_t string_segment_size, tesk_error **error);
int sklint_wide_split_string_set_segment_by_index(sklint_wide_split_string *split_string,
                                                  int32_t segment_index,
                                                  kovra_wide_char_t *string_segment,
                                                  size_t string_segment_size, tesk_error **error);
